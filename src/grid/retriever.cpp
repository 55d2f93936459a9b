#include "retriever.h"

#include <langinfo.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "odbc/core/connection.h"
#include "odbc/core/statement.h"
#include "grid/memory_budget.h"
#include "grid/sql_text.h"
#include "grid/stay_on_cpu.h"
#include "odbc/core/text.h"

namespace grid {

namespace {

constexpr std::size_t kLongFirstBuffer = 256;
constexpr std::size_t kBoundCap = 64 * 1024;  // longer values are read in pieces

odbc::Result failure(const std::string& state, const std::string& text) {
    odbc::Result r;
    r.rc = SQL_ERROR;
    r.diagnostics.push_back({state, 0, text});
    return r;
}


// Where a driver's reported size can be trusted as an upper bound only roughly, the buffer starts at
// a size that holds the usual value and grows when values turn out longer.
std::size_t firstWidth(const ColumnDef& c, std::size_t textOverride) {
    switch (c.kind()) {
    case ValueKind::Integer: case ValueKind::Bit: case ValueKind::Float:
        return 40;
    case ValueKind::Decimal:
        return std::clamp<std::size_t>(c.size + 4, 40, 160);
    case ValueKind::Date: case ValueKind::Time: case ValueKind::Timestamp:
        return 40;
    case ValueKind::Binary:
        if (textOverride) return textOverride;
        return isLongSqlType(c.sqlType) || c.size == 0 ? kLongFirstBuffer : std::clamp<std::size_t>(c.size, 16, 8192);
    case ValueKind::Text:
        if (textOverride) return textOverride;
        if (isLongSqlType(c.sqlType) || c.size == 0 || c.size > 4000) return kLongFirstBuffer;
        return std::clamp<std::size_t>(c.size * 3 + 1, 16, 8192);
    }
    return kLongFirstBuffer;
}

}  // namespace

bool narrowIsUtf8() {
    const char* set = nl_langinfo(CODESET);
    return set && std::strcmp(set, "UTF-8") == 0;
}

Retriever::Retriever(odbc::Connection& connection, const GridDefinition& definition, const DriverTraits& traits,
                     Options options)
    : connection_(connection),
      select_(definition.select.toStdString()),
      columns_(definition.columns),
      traits_(traits),
      options_(options),
      spares_(options.blockBytes),
      limit_(MemoryBudget::limit()) {
    if (!definition.rowIdColumn.isEmpty()) {
        // The rowid rides after the columns: a cell of the store that no view asks for.
        const QString withRowId = selectWithColumn(definition.select, definition.rowIdColumn);
        select_ = withRowId.toStdString();
        ColumnDef rowId;
        rowId.name = definition.rowIdColumn;
        rowId.sqlType = SQL_BIGINT;
        columns_.push_back(rowId);
        hidden_ = 1;
    }
}

WriteMark readWriteMark(odbc::Connection& connection) {
    WriteMark mark;
    odbc::Statement statement(connection);
    std::optional<std::string> version, changes;
    if (!statement.execDirect("SELECT data_version, total_changes() FROM pragma_data_version").ok() || !statement.fetch().ok() ||
        !statement.getText(1, version).ok() || !statement.getText(2, changes).ok() || !version || !changes)
        return mark;
    statement.closeCursor();
    mark.dataVersion = std::atoll(version->c_str());
    mark.changes = std::atoll(changes->c_str());
    mark.session = connection.session();
    return mark;
}

odbc::Result readValue(odbc::Statement& statement, SQLUSMALLINT column, const ColumnDef& definition,
                       std::optional<std::string>& value) {
    if (definition.kind() == ValueKind::Binary) {
        std::optional<std::vector<unsigned char>> bytes;
        odbc::Result got = statement.getBinary(column, bytes);
        value.reset();
        if (bytes) value.emplace(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        return got;
    }
    // Read as the bound buffers are, so a long value keeps bytes a conversion would drop.
    const bool narrow = definition.kind() != ValueKind::Text || narrowIsUtf8();
    odbc::Result got = narrow ? statement.getChars(column, value) : statement.getText(column, value);
    // MariaDB gives a BIT as its raw byte, not as the digit.
    if (got.ok() && value && definition.kind() == ValueKind::Bit && value->size() == 1 && ((*value)[0] == 0 || (*value)[0] == 1))
        *value = (*value)[0] ? "1" : "0";
    return got;
}

Retriever::~Retriever() {
    stop();
    interrupt();
    join();
}

void Retriever::start(std::function<void()> notify) {
    setNotify(std::move(notify));
    thread_ = std::thread([this] { run(); });
}

bool Retriever::takeBlock(PackedBlock& block) {
    {
        std::lock_guard lock(mutex_);
        if (ready_.empty()) return false;
        block = std::move(ready_.front());
        ready_.pop_front();
        roomFreed_.notify_one();
    }
    // The taker waits for rows most of the time: it makes the worker's next chunks meanwhile, unless
    // the worker is stopping.
    if (!stop_) spares_.fill(limit_);
    return true;
}

bool Retriever::finished() {
    std::lock_guard lock(mutex_);
    return ended_ && ready_.empty();
}

bool Retriever::ended() {
    std::lock_guard lock(mutex_);
    return ended_;
}

void Retriever::stop() {
    stop_ = true;
    std::lock_guard lock(mutex_);
    roomFreed_.notify_all();
}

void Retriever::interrupt() {
    if (cancelling_.exchange(true)) return;
    if (canceller_.joinable()) canceller_.join();
    {
        std::lock_guard lock(statementMutex_);
        if (!statement_) {
            cancelling_ = false;
            return;
        }
    }
    canceller_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "grid cancel");
        {
            std::lock_guard lock(statementMutex_);
            if (statement_) statement_->cancel();
        }
        cancelling_ = false;
    });
}

void Retriever::join() {
    if (thread_.joinable()) thread_.join();
    if (canceller_.joinable()) canceller_.join();
}

void Retriever::setNotify(std::function<void()> notify) {
    // Waits out a notify running now, so the one replaced never runs after this returns.
    std::lock_guard lock(notifyMutex_);
    notify_ = std::move(notify);
}

// Only the worker writes the count: a plain store, no locked instruction per call.
void Retriever::enterCall() { calls_.store(calls_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
void Retriever::leaveCall() { calls_.store(calls_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

void Retriever::queue(std::vector<PackedBlock>& blocks) {
    for (PackedBlock& b : blocks) {
        if (b.rowStarts.empty()) continue;
        if (!marked_) b.mark = mark_;
        marked_ = true;
        ready_.push_back(std::move(b));
    }
}

void Retriever::publish(std::vector<PackedBlock>& blocks, bool last) {
    bool full = false;
    {
        std::unique_lock lock(mutex_);
        queue(blocks);
        if (last) ended_ = true;
        full = ready_.size() >= options_.maxQueuedBlocks;
    }
    blocks.clear();
    // Announced at the watcher's next look, unless the worker must wait or has ended. Told of every
    // row array, the GUI thread took each while a server worked on the next fetch, and the system
    // tends to run the two on one CPU: the server waited for the GUI, about a twentieth of the time.
    unannounced_.store(true, std::memory_order_release);
    if (!last && !full) return;
    announce();
    if (!last) {
        std::unique_lock lock(mutex_);
        roomFreed_.wait(lock, [&] { return ready_.size() < options_.maxQueuedBlocks || stop_; });
    }
}

void Retriever::announce() {
    if (!unannounced_.exchange(false, std::memory_order_acq_rel)) return;
    std::lock_guard lock(notifyMutex_);
    if (notify_) notify_();
}

void Retriever::wantRows() {
    rowsWanted_.store(true, std::memory_order_relaxed);
    announce();
}

void Retriever::run() {
    pthread_setname_np(pthread_self(), "grid retrieve");
    odbc::Statement statement(connection_);
    if (!statement.valid()) {
        error_ = statement.allocation();
        publish(handing_, true);
        return;
    }
    {
        std::lock_guard lock(statementMutex_);
        statement_ = &statement;
    }
    try {
        fetchAll(statement);
    } catch (const std::exception& e) {
        error_ = failure("HY001", std::string("The rows could not be kept: ") + e.what());
    }
    {
        std::lock_guard lock(statementMutex_);
        statement_ = nullptr;
    }
    statement.closeCursor();
    statement.free();
    spares_.close();
    handing_.clear();
    publish(handing_, true);
}

// What one fetch works with: the bound buffers, the row being written and the blocks it goes into.
struct Retriever::Fetch {
    struct Bound {
        SQLSMALLINT cType = SQL_C_CHAR;
        std::size_t width = 0;  // bytes per row, terminator included
        std::size_t terminator = 1;
        bool bit = false;  // MariaDB may give the raw byte
        std::vector<char> data;
        std::vector<SQLLEN> indicator;
        std::size_t longestCut = 0;
    };

    odbc::Statement& statement;
    std::size_t n;
    std::vector<Bound> bound;
    std::size_t rows = 1;  // per fetch
    SQLULEN fetched = 0;
    // Static cursor: a row of the array is fetched again alone to read its long values, and the
    // next array is fetched from its number.
    bool refetch = false;
    bool moved = false;       // a row was fetched alone since the array
    SQLULEN arrayFirst = 1;   // the number of the array's first row
    SQLULEN nextRow = 1;
    std::vector<SQLUSMALLINT> rowStatus;
    bool cutSeen = false;  // a value longer than its buffer since the last widening
    bool inPlace = false;  // no value needs changing on its way from its buffer to the row
    // What the usual row is packed from, apart from the rest: a byte written to a row may be any
    // object's, so values the loop reads through Bound would be read again after each.
    struct Packed {
        const char* data;
        const SQLLEN* indicator;
        std::size_t width;
        SQLULEN longest;  // the longest value the buffer holds whole
    };
    std::vector<Packed> packed;
    std::vector<CellRef> cells;
    std::vector<std::string> pieces;
    BlockWriter writer;
    StayOnCpu cpu;

    Fetch(odbc::Statement& s, std::size_t columns, std::size_t blockBytes, std::size_t limit, SpareChunks& spares)
        : statement(s), n(columns), bound(columns), packed(columns), cells(columns), pieces(columns),
          writer(blockBytes, limit, &spares) {}

    odbc::Result bind(std::size_t c) {
        Bound& b = bound[c];
        b.data.assign(rows * b.width, 0);
        b.indicator.assign(rows, 0);
        packed[c] = {b.data.data(), b.indicator.data(), b.width, static_cast<SQLULEN>(b.width - b.terminator)};
        return statement.bindColumn(static_cast<SQLUSMALLINT>(c + 1), b.cType, b.data.data(), static_cast<SQLLEN>(b.width),
                                    b.indicator.data());
    }
};

void Retriever::fetchAll(odbc::Statement& statement) {
    if (traits_.dbms == Dbms::SQLite) {
        // Before the rows are read: a commit by another connection in between only makes the save
        // compare what it could have skipped.
        enterCall();
        mark_ = readWriteMark(connection_);
        leaveCall();
    }
    bool staticCursor = false;
    if (!traits_.getDataInBlocks && traits_.refetchesRowOfStaticCursor) {
        // The driver may settle on another cursor type (01S02): only a static one is used so.
        SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
        staticCursor = statement.setAttribute(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC).ok() &&
                       statement.getAttribute(SQL_ATTR_CURSOR_TYPE, type).ok() && type == SQL_CURSOR_STATIC;
    }
    enterCall();
    odbc::Result r = statement.execDirect(select_);
    leaveCall();
    if (stop_) return;
    if (r.noData()) return;
    if (!r.ok()) {
        error_ = r;
        return;
    }
    SQLSMALLINT count = 0;
    statement.numResultCols(count);
    const std::size_t n = columns_.size();
    if (select_.empty() || static_cast<std::size_t>(count) != n) {
        error_ = failure("07009", "The SELECT now returns " + std::to_string(count - hidden_) + " columns where the grid has " +
                                      std::to_string(n - hidden_) + ".");
        return;
    }

    Mode mode = traits_.getDataInBlocks || staticCursor ? Mode::Arrays : traits_.getDataOnBound ? Mode::Single : Mode::Pieces;
    const SQLSMALLINT textType = narrowIsUtf8() ? SQL_C_CHAR : SQL_C_WCHAR;
    Fetch f(statement, n, options_.blockBytes, limit_, spares_);
    f.refetch = !traits_.getDataInBlocks && staticCursor;
    std::size_t rowWidth = 0;
    for (std::size_t c = 0; c < n; ++c) {
        Fetch::Bound& b = f.bound[c];
        const bool binary = columns_[c].kind() == ValueKind::Binary;
        b.cType = binary ? SQL_C_BINARY : columns_[c].kind() == ValueKind::Text ? textType : SQL_C_CHAR;
        b.terminator = binary ? 0 : b.cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 1;
        b.bit = columns_[c].kind() == ValueKind::Bit;
        b.width = firstWidth(columns_[c], options_.firstTextBuffer) * (b.cType == SQL_C_WCHAR ? 2 : 1);
        rowWidth += b.width + sizeof(SQLLEN);
    }
    f.inPlace = std::none_of(f.bound.begin(), f.bound.end(),
                             [](const Fetch::Bound& b) { return b.cType == SQL_C_WCHAR || b.bit; });
    if (mode == Mode::Arrays)
        f.rows = std::clamp<std::size_t>(options_.arrayBytes / std::max<std::size_t>(rowWidth, 1), 1, options_.maxArrayRows);
    f.rowStatus.assign(f.rows, SQL_ROW_SUCCESS);
    if (f.rows > 1 && !statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, f.rows).ok()) {
        f.rows = 1;
        f.refetch = false;
        mode = traits_.getDataOnBound ? Mode::Single : Mode::Pieces;
    }
    statement.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &f.fetched);
    statement.setAttributePointer(SQL_ATTR_ROW_STATUS_PTR, f.rowStatus.data());
    arrayRows_ = f.rows;
    if (mode != Mode::Pieces) {
        for (std::size_t c = 0; c < n; ++c) {
            if (!f.bind(c).ok()) {
                statement.unbindColumns();
                mode = Mode::Pieces;
                // SQLGetData reads the first row of an array only: the others would be lost.
                if (f.rows > 1 && statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, 1).ok()) f.rows = arrayRows_ = 1;
                break;
            }
        }
    }

    // Whichever way the fetch ends, the rows read so far go to the GUI with the end.
    struct HandOverAtExit {
        Retriever& r;
        BlockWriter& writer;
        ~HandOverAtExit() {
            try {
                std::vector<PackedBlock> last = writer.takeFull();
                if (writer.rows() > 0) last.push_back(writer.takeCurrent());
                std::lock_guard lock(r.mutex_);
                r.queue(last);
            } catch (const std::exception&) {
                // Out of memory for the hand-over itself: the rows already handed over stay.
            }
        }
    } handOver{*this, f.writer};
    switch (mode) {
    case Mode::Arrays: fetchArrays(f); break;
    case Mode::Single: fetchSingle(f); break;
    case Mode::Pieces: fetchPieces(f); break;
    }
}

bool Retriever::fetchNext(Fetch& f) {
    enterCall();
    odbc::Result r;
    if (f.moved) {
        r = f.statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, f.rows);
        if (r.ok()) r = f.statement.fetchScroll(SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(f.nextRow));
        f.moved = false;
    } else {
        r = f.statement.fetch();
    }
    leaveCall();
    if (r.noData()) return false;
    if (!r.ok()) {
        if (!stop_) error_ = r;
        return false;
    }
    f.arrayFirst = f.nextRow;
    f.nextRow += std::min<SQLULEN>(f.fetched, f.rows);
    f.cpu.fetched(std::min<SQLULEN>(f.fetched, f.rows));
    return true;
}

bool Retriever::fetchRowAlone(Fetch& f, std::size_t i) {
    enterCall();
    odbc::Result r = f.rows > 1 && !f.moved ? f.statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, 1) : odbc::Result{};
    f.moved = true;
    // Truncation (01004) is expected: the value is read whole next.
    if (r.ok()) r = f.statement.fetchScroll(SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(f.arrayFirst + i));
    leaveCall();
    if (!r.ok()) {
        error_ = r.noData() ? failure("HY000", "Row " + std::to_string(f.arrayFirst + i) + " could not be read again.") : r;
        return false;
    }
    return true;
}

// Row arrays into bound buffers; a value longer than its buffer is read whole at its row.
void Retriever::fetchArrays(Fetch& f) {
    while (!stop_ && fetchNext(f)) {
        const std::size_t got = std::min<std::size_t>(f.fetched, f.rows);
        for (std::size_t i = 0; i < got; ++i) {
            if (f.rowStatus[i] == SQL_ROW_NOROW || f.rowStatus[i] == SQL_ROW_DELETED) continue;
            if (f.rowStatus[i] == SQL_ROW_ERROR) {
                error_ = failure("HY000", "The driver could not read row " + std::to_string(i + 1) + " of a row array.");
                return;
            }
            if (!writeBoundRow(f, i)) return;
        }
        if (!widenBuffers(f)) return;
        // A whole row array goes at once: the next fetch may never return (a server that stopped
        // answering, a cancel given up on), and the rows of this one must not wait for it.
        handOverRead(f, f.rows > 1);
    }
}

// One row per fetch into bound buffers, for a driver that cannot read a value of a row array.
void Retriever::fetchSingle(Fetch& f) {
    while (!stop_ && fetchNext(f)) {
        if (!writeBoundRow(f, 0)) return;
        if (!widenBuffers(f)) return;
        handOverRead(f, false);
    }
}

// Nothing bound: every value read whole with SQLGetData.
void Retriever::fetchPieces(Fetch& f) {
    while (!stop_ && fetchNext(f)) {
        for (std::size_t c = 0; c < f.n; ++c) {
            if (!readWhole(f, c).ok()) return;
        }
        if (!f.writer.writeRow(f.cells.data(), f.n)) {
            stoppedAtLimit_ = true;
            return;
        }
        handOverRead(f, false);
    }
}

odbc::Result Retriever::readWhole(Fetch& f, std::size_t c) {
    // A driver call, watched as every call is for a stall.
    std::optional<std::string> text;
    enterCall();
    odbc::Result got = readValue(f.statement, static_cast<SQLUSMALLINT>(c + 1), columns_[c], text);
    leaveCall();
    if (!got.ok()) {
        error_ = got;
        return got;
    }
    f.cells[c].null = !text;
    if (text) f.pieces[c] = std::move(*text);
    f.cells[c].data = f.pieces[c].data();
    f.cells[c].length = f.pieces[c].size();
    return got;
}

bool Retriever::writeBoundRow(Fetch& f, std::size_t i) {
    if (f.inPlace && writePackedRow(f, i)) return true;
    if (stoppedAtLimit_) return false;
    bool positioned = f.rows == 1;
    for (std::size_t c = 0; c < f.n; ++c) {
        Fetch::Bound& b = f.bound[c];
        const SQLLEN length = b.indicator[i];
        if (length == SQL_NULL_DATA) {
            f.cells[c] = CellRef{};
            continue;
        }
        const bool cut = length == SQL_NO_TOTAL || length < 0 || static_cast<std::size_t>(length) + b.terminator > b.width;
        if (cut) {
            if (!positioned && f.refetch) {
                // The array's first row is the current one; any other is fetched alone.
                if (i > 0 && !fetchRowAlone(f, i)) return false;
                positioned = true;
            }
            if (!positioned) {
                enterCall();
                odbc::Result at = f.statement.setPosition(static_cast<SQLSETPOSIROW>(i + 1));
                leaveCall();
                if (!at.ok()) {
                    error_ = at;
                    return false;
                }
                positioned = true;
            }
            if (!readWhole(f, c).ok()) return false;
            const std::size_t need = length == SQL_NO_TOTAL || length < 0 ? b.width * 2 : static_cast<std::size_t>(length);
            b.longestCut = std::max(b.longestCut, need + b.terminator);
            f.cutSeen = true;
            continue;
        }
        const char* data = b.data.data() + i * b.width;
        if (b.cType == SQL_C_WCHAR) {
            f.pieces[c] = odbc::toUtf8(reinterpret_cast<const SQLWCHAR*>(data), static_cast<std::size_t>(length) / sizeof(SQLWCHAR));
            f.cells[c] = CellRef{f.pieces[c].data(), f.pieces[c].size(), false};
        } else if (b.bit && length == 1 && (data[0] == 0 || data[0] == 1)) {
            // MariaDB gives a BIT as its raw byte, not as the digit.
            f.cells[c] = CellRef{data[0] ? "1" : "0", 1, false};
        } else {
            f.cells[c] = CellRef{data, static_cast<std::size_t>(length), false};
        }
    }
    if (!f.writer.writeRow(f.cells.data(), f.n)) {
        stoppedAtLimit_ = true;
        return false;
    }
    return true;
}

// The usual row, every value whole in its buffer: packed from there, nothing between. False when a
// value is not whole (nothing written) or the row would pass the limit.
bool Retriever::writePackedRow(Fetch& f, std::size_t i) {
    const Fetch::Packed* const columns = f.packed.data();
    const std::size_t n = f.n;
    std::size_t need = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const SQLLEN length = columns[c].indicator[i];
        if (length == SQL_NULL_DATA) {
            ++need;
            continue;
        }
        // SQL_NO_TOTAL and any other negative length too, as unsigned.
        if (static_cast<SQLULEN>(length) > columns[c].longest) return false;
        need += BlockWriter::cellBytes(static_cast<std::size_t>(length));
    }
    char* p = f.writer.rowSpace(need);
    if (!p) {
        stoppedAtLimit_ = true;
        return false;
    }
    for (std::size_t c = 0; c < n; ++c) {
        const SQLLEN length = columns[c].indicator[i];
        p = length == SQL_NULL_DATA ? BlockWriter::putNull(p)
                                    : BlockWriter::putCell(p, columns[c].data + i * columns[c].width, static_cast<std::size_t>(length));
    }
    f.writer.rowWritten(need);
    return true;
}

bool Retriever::widenBuffers(Fetch& f) {
    // Values longer than their buffer cost a call each: widen the buffer for the next fetches.
    if (!f.cutSeen) return true;
    f.cutSeen = false;
    for (std::size_t c = 0; c < f.n; ++c) {
        Fetch::Bound& b = f.bound[c];
        if (b.longestCut > b.width && b.width < kBoundCap) {
            b.width = std::min(kBoundCap, std::max(b.longestCut + b.longestCut / 2, b.width * 2));
            if (!f.bind(c).ok()) {
                error_ = failure("HY001", "A column buffer could not be widened.");
                return false;
            }
        }
        b.longestCut = 0;
    }
    return true;
}

void Retriever::handOverRead(Fetch& f, bool wholeArray) {
    f.writer.takeFull(handing_);
    if (f.writer.rows() > 0 && (wholeArray || rowsWanted_.load(std::memory_order_relaxed))) {
        rowsWanted_.store(false, std::memory_order_relaxed);
        handing_.push_back(f.writer.takeCurrent());
    }
    if (!handing_.empty()) publish(handing_, false);
}

}  // namespace grid
