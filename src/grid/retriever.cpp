#include "retriever.h"

#include <langinfo.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "odbc/core/connection.h"
#include "odbc/core/statement.h"
#include "grid/sql_text.h"
#include "odbc/core/text.h"

namespace grid {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kLongFirstBuffer = 256;
constexpr std::size_t kBoundCap = 64 * 1024;  // longer values are read in pieces

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

odbc::Result failure(const std::string& state, const std::string& text) {
    odbc::Result r;
    r.rc = SQL_ERROR;
    r.diagnostics.push_back({state, 0, text});
    return r;
}

// Narrow text is the locale's charset; the drivers give UTF-8 there only under a UTF-8 locale.
bool narrowIsUtf8() {
    const char* set = nl_langinfo(CODESET);
    return set && std::strcmp(set, "UTF-8") == 0;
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

Retriever::Retriever(odbc::Connection& connection, const GridDefinition& definition, const DriverTraits& traits,
                     Options options)
    : connection_(connection),
      select_(definition.select.toStdString()),
      columns_(definition.columns),
      traits_(traits),
      options_(options) {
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
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return false;
    block = std::move(ready_.front());
    ready_.pop_front();
    roomFreed_.notify_one();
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

bool Retriever::stalled(std::chrono::milliseconds longerThan) const {
    const long long started = callStartedAt_;
    return started != 0 && nowNs() - started > std::chrono::duration_cast<std::chrono::nanoseconds>(longerThan).count();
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

void Retriever::enterCall() { callStartedAt_ = nowNs(); }
void Retriever::leaveCall() { callStartedAt_ = 0; }

void Retriever::queue(std::vector<PackedBlock>& blocks) {
    for (PackedBlock& b : blocks) {
        if (b.rowStarts.empty()) continue;
        if (!marked_) b.mark = mark_;
        marked_ = true;
        ready_.push_back(std::move(b));
    }
}

void Retriever::publish(std::vector<PackedBlock> blocks, bool last) {
    {
        std::unique_lock lock(mutex_);
        queue(blocks);
        if (last) ended_ = true;
    }
    {
        std::lock_guard lock(notifyMutex_);
        if (notify_) notify_();
    }
    if (!last) {
        std::unique_lock lock(mutex_);
        roomFreed_.wait(lock, [&] { return ready_.size() < options_.maxQueuedBlocks || stop_; });
    }
}

void Retriever::run() {
    pthread_setname_np(pthread_self(), "grid retrieve");
    odbc::Statement statement(connection_);
    if (!statement.valid()) {
        error_ = statement.allocation();
        publish({}, true);
        return;
    }
    {
        std::lock_guard lock(statementMutex_);
        statement_ = &statement;
    }
    std::vector<PackedBlock> rest;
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
    publish({}, true);
}

void Retriever::fetchAll(odbc::Statement& statement) {
    if (traits_.dbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        // Before the rows are read: a commit by another connection in between only makes the save
        // compare what it could have skipped.
        enterCall();
        mark_ = readWriteMark(connection_);
        leaveCall();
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

    enum class Mode { Block, Single, Pieces };
    Mode mode = traits_.getDataInBlocks ? Mode::Block : traits_.getDataOnBound ? Mode::Single : Mode::Pieces;
    const SQLSMALLINT textType = narrowIsUtf8() ? SQL_C_CHAR : SQL_C_WCHAR;

    struct Bound {
        SQLSMALLINT cType = SQL_C_CHAR;
        std::size_t width = 0;  // bytes per row, terminator included
        std::size_t terminator = 1;
        std::vector<char> data;
        std::vector<SQLLEN> indicator;
        std::size_t longestCut = 0;
    };
    std::vector<Bound> bound(n);
    std::size_t rowWidth = 0;
    for (std::size_t c = 0; c < n; ++c) {
        Bound& b = bound[c];
        const bool binary = columns_[c].kind() == ValueKind::Binary;
        b.cType = binary ? SQL_C_BINARY : columns_[c].kind() == ValueKind::Text ? textType : SQL_C_CHAR;
        b.terminator = binary ? 0 : b.cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 1;
        b.width = firstWidth(columns_[c], options_.firstTextBuffer) * (b.cType == SQL_C_WCHAR ? 2 : 1);
        rowWidth += b.width + sizeof(SQLLEN);
    }

    std::size_t rows = 1;
    if (mode == Mode::Block)
        rows = std::clamp<std::size_t>(options_.arrayBytes / std::max<std::size_t>(rowWidth, 1), 1, options_.maxArrayRows);
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> rowStatus(rows, SQL_ROW_SUCCESS);
    if (rows > 1 && !statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, rows).ok()) {
        rows = 1;
        mode = traits_.getDataOnBound ? Mode::Single : Mode::Pieces;
    }
    statement.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    statement.setAttributePointer(SQL_ATTR_ROW_STATUS_PTR, rowStatus.data());
    arrayRows_ = rows;

    auto bind = [&](std::size_t c) {
        Bound& b = bound[c];
        b.data.assign(rows * b.width, 0);
        b.indicator.assign(rows, 0);
        return statement.bindColumn(static_cast<SQLUSMALLINT>(c + 1), b.cType, b.data.data(),
                                    static_cast<SQLLEN>(b.width), b.indicator.data());
    };
    if (mode != Mode::Pieces) {
        for (std::size_t c = 0; c < n; ++c) {
            if (!bind(c).ok()) {
                statement.unbindColumns();
                mode = Mode::Pieces;
                break;
            }
        }
    }

    BlockWriter writer(options_.blockBytes);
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
    } handOver{*this, writer};
    std::vector<CellRef> cells(n);
    std::vector<std::string> pieces(n);
    auto lastFlush = Clock::now();

    auto readCell = [&](std::size_t c) -> odbc::Result {
        std::optional<std::string> text;
        odbc::Result got = readValue(statement, static_cast<SQLUSMALLINT>(c + 1), columns_[c], text);
        cells[c].null = !text;
        if (text) pieces[c] = std::move(*text);
        cells[c].data = pieces[c].data();
        cells[c].length = pieces[c].size();
        return got;
    };
    // A driver call, watched as every call is for a stall.
    auto readWhole = [&](std::size_t c) -> odbc::Result {
        ++piecewise_;
        enterCall();
        odbc::Result got = readCell(c);
        leaveCall();
        return got;
    };

    while (!stop_) {
        enterCall();
        r = statement.fetch();
        leaveCall();
        if (r.noData()) break;
        if (!r.ok()) {
            if (!stop_) error_ = r;
            break;
        }
        const std::size_t got = mode == Mode::Block ? std::min<std::size_t>(fetched, rows) : 1;
        for (std::size_t i = 0; i < got; ++i) {
            if (mode == Mode::Block && (rowStatus[i] == SQL_ROW_NOROW || rowStatus[i] == SQL_ROW_DELETED)) continue;
            if (mode == Mode::Block && rowStatus[i] == SQL_ROW_ERROR) {
                error_ = failure("HY000", "The driver could not read row " + std::to_string(i + 1) + " of a row array.");
                return;
            }
            bool positioned = rows == 1;
            for (std::size_t c = 0; c < n; ++c) {
                if (mode == Mode::Pieces) {
                    odbc::Result piece = readWhole(c);
                    if (!piece.ok()) {
                        error_ = piece;
                        return;
                    }
                    continue;
                }
                Bound& b = bound[c];
                const SQLLEN length = b.indicator[i];
                if (length == SQL_NULL_DATA) {
                    cells[c] = CellRef{};
                    continue;
                }
                const bool cut = length == SQL_NO_TOTAL || length < 0 ||
                                 static_cast<std::size_t>(length) + b.terminator > b.width;
                if (cut) {
                    if (!positioned) {
                        enterCall();
                        odbc::Result at = odbc::Result::of(
                            SQLSetPos(statement.handle(), static_cast<SQLSETPOSIROW>(i + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
                            SQL_HANDLE_STMT, statement.handle());
                        leaveCall();
                        if (!at.ok()) {
                            error_ = at;
                            return;
                        }
                        positioned = true;
                    }
                    odbc::Result piece = readWhole(c);
                    if (!piece.ok()) {
                        error_ = piece;
                        return;
                    }
                    const std::size_t need = length == SQL_NO_TOTAL || length < 0 ? b.width * 2 : static_cast<std::size_t>(length);
                    b.longestCut = std::max(b.longestCut, need + b.terminator);
                    continue;
                }
                const char* data = b.data.data() + i * b.width;
                if (b.cType == SQL_C_WCHAR) {
                    pieces[c] = odbc::toUtf8(reinterpret_cast<const SQLWCHAR*>(data), static_cast<std::size_t>(length) / sizeof(SQLWCHAR));
                    cells[c] = CellRef{pieces[c].data(), pieces[c].size(), false};
                } else if (columns_[c].kind() == ValueKind::Bit && length == 1 && (data[0] == 0 || data[0] == 1)) {
                    // MariaDB gives a BIT as its raw byte, not as the digit.
                    cells[c] = CellRef{data[0] ? "1" : "0", 1, false};
                } else {
                    cells[c] = CellRef{data, static_cast<std::size_t>(length), false};
                }
            }
            writer.writeRow(cells.data(), n);
        }
        // Values longer than their buffer cost a call each: widen the buffer for the next arrays.
        for (std::size_t c = 0; c < n && mode != Mode::Pieces; ++c) {
            Bound& b = bound[c];
            if (b.longestCut > b.width && b.width < kBoundCap) {
                b.width = std::min(kBoundCap, std::max(b.longestCut + b.longestCut / 2, b.width * 2));
                if (!bind(c).ok()) {
                    error_ = failure("HY001", "A column buffer could not be widened.");
                    return;
                }
            }
            b.longestCut = 0;
        }
        std::vector<PackedBlock> ready = writer.takeFull();
        const auto now = Clock::now();
        // A whole row array goes at once: the next fetch may never return (a server that stopped
        // answering, a cancel given up on), and the rows of this one must not wait for it.
        const bool arrayRead = mode == Mode::Block && rows > 1;
        if ((arrayRead || now - lastFlush >= options_.flushAfter) && writer.rows() > 0) ready.push_back(writer.takeCurrent());
        if (!ready.empty()) {
            publish(std::move(ready), false);
            lastFlush = Clock::now();
        }
    }
}

}  // namespace grid
