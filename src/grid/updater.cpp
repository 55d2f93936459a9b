#include "updater.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string_view>
#include <unordered_map>

#include "grid/retriever.h"
#include "odbc/core/connection.h"
#include "odbc/core/connection_lost.h"
#include "odbc/core/identifier_rules.h"
#include "odbc/core/statement.h"
#include "odbc/core/text.h"

namespace grid {

namespace {

// One parameter marker: the storage its bound pointer refers to, and the binding last made for it,
// so that a row whose values bind the same way only refills the buffers.
struct Param {
    std::u16string wide;
    std::string narrow;
    SQLBIGINT integer = 0;
    SQLLEN indicator = 0;

    bool bound = false;
    SQLSMALLINT cType = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT decimals = 0;
    SQLPOINTER data = nullptr;
    SQLLEN bytes = 0;
};

// A statement of one shape, prepared once for every row of that shape. params never changes size,
// so the addresses the driver holds stay put.
struct Prepared {
    odbc::Statement statement;
    std::vector<Param> params;
};

// A value to send: its column and, unless NULL, its bytes (which live in the row buffer).
struct Arg {
    std::size_t column;
    bool present;
    std::string_view bytes;
};

// Whole numbers in their plain form go to the driver as numbers: less for the driver to convert
// than text, and nothing of the value is lost. Any other text stays text.
bool plainInteger(std::string_view text, SQLBIGINT& value) {
    if (text.empty() || text.size() > 20 || text.front() == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    const bool negative = text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    return !digits.empty() && (digits.front() != '0' || digits.size() == 1) && !(negative && value == 0);
}

enum class Kind : char { Delete = 'D', Update = 'U', Insert = 'I' };

// Cancels a statement whose execution runs a second past its query timeout, for drivers that take
// SQL_ATTR_QUERY_TIMEOUT without keeping it (MariaDB's waits out the server's lock wait timeout).
// The watcher looks on its own every tenth of a second: waking it for every statement would cost a
// save of many small rows more than the statements themselves.
class Deadline {
public:
    explicit Deadline(unsigned seconds) : limit_(std::chrono::seconds(seconds) + std::chrono::seconds(1)) {
        if (seconds > 0) thread_ = std::thread([this] { watch(); });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    void enter(odbc::Statement& statement) {
        if (!thread_.joinable()) return;
        std::lock_guard lock(mutex_);
        current_ = &statement;
        startedAt_ = std::chrono::steady_clock::now();
    }
    // Waits for a cancel under way, so the statement outlives it.
    void leave() {
        if (!thread_.joinable()) return;
        std::lock_guard lock(mutex_);
        current_ = nullptr;
    }

private:
    void watch() {
        constexpr auto kTick = std::chrono::milliseconds(100);
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kTick, [&] { return quit_; })) {
            if (current_ && std::chrono::steady_clock::now() - startedAt_ >= limit_) {
                current_->cancel();
                current_ = nullptr;
            }
        }
    }

    const std::chrono::steady_clock::duration limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    odbc::Statement* current_ = nullptr;
    std::chrono::steady_clock::time_point startedAt_;
    bool quit_ = false;
    std::thread thread_;
};

// One condition of a WHERE clause: a column (the row count's index stands for the rowid) and whether
// its value is NULL.
struct Condition {
    std::size_t column;
    bool null;
};

// What one statement does: the columns it sets, the conditions that find its row, and for a SELECT
// the columns it reads back.
struct Plan {
    char op = 0;  // 'D'elete, 'U'pdate, 'I'nsert, 'S'elect
    bool lock = false;
    std::vector<std::size_t> set;
    std::vector<Condition> where;
    std::vector<std::size_t> read;

    void clear(char o) {
        op = o;
        lock = false;
        set.clear();
        where.clear();
        read.clear();
    }
};

class Writer {
public:
    Writer(odbc::Connection& connection, const odbc::IdentifierRules& rules, const GridDefinition& d, unsigned timeout)
        : connection_(connection), d_(d), n_(d.columns.size()), timeout_(timeout), deadline_(timeout) {
        table_ = rules.qualified(d.updateCatalog.toStdString(), d.updateSchema.toStdString(), d.updateTable.toStdString());
        for (std::size_t c = 0; c < n_; ++c) {
            names_.push_back(rules.quoted(d.columns[c].name.toStdString()));
            if (d.keySource != KeySource::AllColumns && d.columns[c].key) key_.push_back(c);
        }
        for (std::size_t c = 0; c < n_; ++c)
            if (identifiesRow(d.columns[c])) comparable_.push_back(c);
        // The definition admits only SQLite's own names here, never text to quote.
        names_.push_back(d.rowIdColumn.toStdString());
        rowIdColumn_.sqlType = SQL_BIGINT;
        inPlan_.resize(n_);
        std::string name;
        connection.getInfo(SQL_DBMS_NAME, name);
        const QString dbms = QString::fromStdString(name);
        sqlite_ = dbms.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
        mariadb_ = dbms.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) || dbms.contains(QLatin1String("MySQL"), Qt::CaseInsensitive);
        // SQLite locks the whole database for the transaction's first write anyway.
        forUpdate_ = mariadb_ || dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    }

    // SQLite only, asked right after the save's first write (which changed one row and holds the
    // database's write lock until the commit): true when no other connection has committed and this
    // one has written nothing else since the retrieval, so the comparisons the later WHERE clauses
    // would make cannot fail. A trigger's changes make it false, which costs only the shortcut.
    bool unchangedSince(const WriteMark& mark) {
        if (!sqlite_ || !mark.known() || mark.session != connection_.session()) return false;
        // An attached database has counters of its own.
        if (!d_.updateCatalog.isEmpty() || !d_.updateSchema.isEmpty()) return false;
        SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
        if (!connection_.getAttribute(SQL_ATTR_AUTOCOMMIT, autocommit).ok() || autocommit != SQL_AUTOCOMMIT_OFF) return false;
        const WriteMark now = readWriteMark(connection_);
        return now.known() && now.dataVersion == mark.dataVersion && now.changes == mark.changes + 1;
    }
    void trustUnchanged() { unchangedSinceRetrieval_ = true; }

    bool canFindRows() const { return !d_.rowIdColumn.isEmpty() || !key_.empty() || !comparable_.empty(); }

    // Writes one row; false, with out filled, when it failed or did not touch exactly one row.
    bool write(Kind kind, const RowBuffer& rows, RowBuffer::RowId id, std::size_t index, UpdateOutcome& out) {
        if (kind == Kind::Insert) {
            plan_.clear('I');
            for (std::size_t c = 0; c < n_; ++c)
                if (rows.modified(id, c)) plan_.set.push_back(c);
            args_.clear();
            addSetArgs(rows, id);
            return run(kind, rows, id, index, out);
        }
        plan_.clear(kind == Kind::Delete ? 'D' : 'U');
        args_.clear();
        if (kind == Kind::Update) {
            for (std::size_t c = 0; c < n_; ++c)
                if (rows.modified(id, c)) plan_.set.push_back(c);
            addSetArgs(rows, id);
        }
        findRow(rows, id, Values::Original);
        // The values it changes must still be the retrieved ones, so a change someone else made to
        // them since is not overwritten. A type "=" cannot compare exactly is read again instead.
        std::vector<std::size_t>& reread = reread_;
        reread.clear();
        if (kind == Kind::Update && !unchangedSinceRetrieval_) {
            for (std::size_t c : plan_.set) {
                if (!exact(c))
                    reread.push_back(c);
                else if (!inPlan_[c])
                    addCondition(c, rows, id, Values::Original);
            }
        }
        if (!reread.empty()) {
            // The same conditions, so a row the UPDATE would find is the row read.
            Plan update = plan_;
            std::vector<Arg> updateArgs = args_;
            plan_.op = 'S';
            plan_.set.clear();
            plan_.read = reread;
            plan_.lock = forUpdate_;
            args_.erase(args_.begin(), args_.begin() + static_cast<std::ptrdiff_t>(update.set.size()));
            bool same = false;
            if (!select(rows, id, Values::Original, same, kind, index, out)) return false;
            if (!same) return conflict(kind, index, 0, out);
            plan_ = std::move(update);
            args_ = std::move(updateArgs);
        }
        return run(kind, rows, id, index, out);
    }

    // Whether the database already holds this change (the last save's commit went through).
    bool holds(Kind kind, const RowBuffer& rows, RowBuffer::RowId id, std::size_t index, UpdateOutcome& out, bool& held) {
        held = false;
        plan_.clear('S');
        args_.clear();
        std::fill(inPlan_.begin(), inPlan_.end(), false);
        if (kind == Kind::Delete) {
            findRow(rows, id, Values::Original);
            bool found = false;
            if (!select(rows, id, Values::Original, found, kind, index, out)) return false;
            held = !found;
            return true;
        }
        if (kind == Kind::Update) {
            findRow(rows, id, Values::Current);
        } else {
            const bool keyTyped = !key_.empty() && std::all_of(key_.begin(), key_.end(), [&](std::size_t c) { return rows.modified(id, c); });
            if (keyTyped)
                for (std::size_t c : key_) addCondition(c, rows, id, Values::Current);
        }
        for (std::size_t c = 0; c < n_; ++c) {
            if (!rows.modified(id, c)) continue;
            // "=" narrows the search where it can, the values read back decide.
            if (identifiesRow(d_.columns[c]) && !inPlan_[c]) addCondition(c, rows, id, Values::Current);
            if (!exact(c)) plan_.read.push_back(c);
        }
        if (plan_.where.empty()) return true;
        return select(rows, id, Values::Current, held, kind, index, out);
    }

private:
    enum class Values { Original, Current };

    // Whether "=" in the WHERE clause tells a change of the column exactly. MariaDB compares text by
    // its collation, which by default ignores case and trailing blanks: such a column is read back.
    bool exact(std::size_t c) const {
        return identifiesRow(d_.columns[c]) && !(mariadb_ && d_.columns[c].kind() == ValueKind::Text);
    }

    const ColumnDef& column(std::size_t c) const { return c < n_ ? d_.columns[c] : rowIdColumn_; }

    void addSetArgs(const RowBuffer& rows, RowBuffer::RowId id) {
        std::string_view bytes;
        for (std::size_t c : plan_.set) {
            const bool present = rows.value(id, c, bytes);
            args_.push_back({c, present, bytes});
        }
    }

    void addCondition(std::size_t c, const RowBuffer& rows, RowBuffer::RowId id, Values values) {
        std::string_view bytes;
        const bool present = values == Values::Original ? rows.original(id, c, bytes) : rows.value(id, c, bytes);
        plan_.where.push_back({c, !present});
        if (present) args_.push_back({c, true, bytes});
        inPlan_[c] = true;
    }

    // The conditions that find the row: its rowid, else its key, else every column that compares.
    void findRow(const RowBuffer& rows, RowBuffer::RowId id, Values values) {
        std::fill(inPlan_.begin(), inPlan_.end(), false);
        std::string_view bytes;
        if (!d_.rowIdColumn.isEmpty() && !rows.isInserted(id) && rows.store().cell(id, n_, bytes)) {
            plan_.where.push_back({n_, false});
            args_.push_back({n_, true, bytes});
            return;
        }
        for (std::size_t c : key_.empty() ? comparable_ : key_) addCondition(c, rows, id, values);
    }

    // Runs the plan's SELECT; found tells whether a row came back whose read columns hold the
    // expected values (as retrieved, or as the buffer holds them now).
    bool select(const RowBuffer& rows, RowBuffer::RowId id, Values values, bool& found, Kind kind, std::size_t index,
                UpdateOutcome& out) {
        found = false;
        Prepared* p = prepared(kind, out, index);
        if (!p) return false;
        if (!bindAll(*p, kind, index, out)) return false;
        deadline_.enter(p->statement);
        odbc::Result r = p->statement.execute();
        if (r.ok()) r = p->statement.fetch();
        deadline_.leave();
        if (!r.ok()) {
            p->statement.closeCursor();
            return r.noData() ? true : failed(out, r, kind, index);
        }
        found = true;
        std::optional<std::string> now;
        std::string_view then;
        for (std::size_t i = 0; i < plan_.read.size() && found; ++i) {
            const std::size_t c = plan_.read[i];
            r = readValue(p->statement, static_cast<SQLUSMALLINT>(i + 1), d_.columns[c], now);
            if (!r.ok()) {
                p->statement.closeCursor();
                return failed(out, r, kind, index);
            }
            const bool present = values == Values::Original ? rows.original(id, c, then) : rows.value(id, c, then);
            if (present != now.has_value())
                found = false;
            else if (present)
                // The retrieved bytes must come back as they were; a value typed since is compared as
                // the number or date it is, since the server writes it in its own form.
                found = values == Values::Original ? *now == then : compareValues(d_.columns[c].kind(), *now, then) == 0;
        }
        p->statement.closeCursor();
        return true;
    }

    bool bindAll(Prepared& p, Kind kind, std::size_t index, UpdateOutcome& out) {
        for (std::size_t i = 0; i < args_.size(); ++i) {
            odbc::Result r = bind(p.statement, static_cast<SQLUSMALLINT>(i + 1), column(args_[i].column), args_[i], p.params[i]);
            if (!r.ok()) return failed(out, r, kind, index);
        }
        return true;
    }

    bool run(Kind kind, const RowBuffer&, RowBuffer::RowId, std::size_t index, UpdateOutcome& out) {
        Prepared* p = prepared(kind, out, index);
        if (!p) return false;
        if (!bindAll(*p, kind, index, out)) return false;
        ++out.statements;
        deadline_.enter(p->statement);
        odbc::Result r = p->statement.execute();
        deadline_.leave();
        if (!r.ok() && !r.noData()) return failed(out, r, kind, index);
        SQLLEN touched = -1;
        p->statement.rowCount(touched);
        p->statement.closeCursor();
        if (touched != 1) return conflict(kind, index, touched, out);
        return true;
    }

    static bool conflict(Kind kind, std::size_t index, SQLLEN touched, UpdateOutcome& out) {
        const QString what = describe(kind, index);
        out.ok = false;
        out.statementFailed = false;
        out.error = EngineError::plain(touched == 0
                          ? QStringLiteral("%1 was changed or deleted by someone else since it was retrieved: "
                                           "nothing was saved for it. Retrieve the rows again to see them as "
                                           "they are now.").arg(what)
                          : QStringLiteral("Saving %1 would have changed %2 rows in the table, not one: the row "
                                           "cannot be told apart from others by its values.")
                                .arg(what.toLower()).arg(touched));
        return false;
    }

    // The plan's shape: what a prepared statement depends on, values aside.
    void shapeOfPlan() {
        shape_.clear();
        shape_.push_back(plan_.op);
        shape_.push_back(plan_.lock ? 'L' : '-');
        auto number = [&](std::size_t c) {
            shape_.push_back(static_cast<char>(c & 0xff));
            shape_.push_back(static_cast<char>(c >> 8));
        };
        for (std::size_t c : plan_.set) number(c);
        shape_.push_back('|');
        for (const Condition& w : plan_.where) {
            number(w.column);
            shape_.push_back(w.null ? 'N' : '=');
        }
        shape_.push_back('|');
        for (std::size_t c : plan_.read) number(c);
    }

    Prepared* prepared(Kind kind, UpdateOutcome& out, std::size_t index) {
        shapeOfPlan();
        if (last_ && lastShape_ == shape_) return last_;
        auto& slot = cache_[shape_];
        if (!slot) {
            auto p = std::make_unique<Prepared>();
            p->statement = odbc::Statement(connection_);
            odbc::Result r = p->statement.allocation();
            // Before the prepare: a driver may build the limit into the statement it prepares. One
            // that does not keep it is stopped by the deadline.
            if (p->statement.valid() && timeout_ > 0) p->statement.setAttribute(SQL_ATTR_QUERY_TIMEOUT, timeout_);
            if (p->statement.valid() && r.ok()) r = p->statement.prepare(sql());
            if (!r.ok()) {
                cache_.erase(shape_);
                last_ = nullptr;
                failed(out, r, kind, index);
                return nullptr;
            }
            p->params.resize(args_.size());
            slot = std::move(p);
        }
        last_ = slot.get();
        lastShape_ = shape_;
        return last_;
    }

    std::string sql() const {
        std::string sql;
        if (plan_.op == 'I') {
            std::string names, marks;
            for (std::size_t c : plan_.set) {
                if (!names.empty()) {
                    names += ", ";
                    marks += ", ";
                }
                names += names_[c];
                marks += "?";
            }
            return "INSERT INTO " + table_ + " (" + names + ") VALUES (" + marks + ")";
        }
        if (plan_.op == 'D') {
            sql = "DELETE FROM " + table_;
        } else if (plan_.op == 'S') {
            sql = "SELECT ";
            for (std::size_t c : plan_.read) sql += (c == plan_.read.front() ? "" : ", ") + names_[c];
            if (plan_.read.empty()) sql += "1";
            sql += " FROM " + table_;
        } else {
            sql = "UPDATE " + table_ + " SET ";
            bool first = true;
            for (std::size_t c : plan_.set) {
                if (!first) sql += ", ";
                first = false;
                sql += names_[c] + " = ?";
            }
        }
        sql += " WHERE ";
        bool first = true;
        for (const Condition& w : plan_.where) {
            if (!first) sql += " AND ";
            first = false;
            sql += names_[w.column];
            // A column declared COLLATE NOCASE would find the row with its case changed.
            const bool binary = sqlite_ && w.column < n_ && d_.columns[w.column].kind() == ValueKind::Text;
            sql += w.null ? " IS NULL" : binary ? " = ? COLLATE BINARY" : " = ?";
        }
        if (plan_.lock) sql += " FOR UPDATE";
        return sql;
    }

    static QString describe(Kind kind, std::size_t index) {
        return kind == Kind::Delete ? QStringLiteral("A deleted row") : QStringLiteral("Row %1").arg(index + 1);
    }

    static bool failed(UpdateOutcome& out, const odbc::Result& r, Kind kind, std::size_t index) {
        out.ok = false;
        out.statementFailed = true;
        out.connectionLost = odbc::connectionLost(r);
        // The driver's records follow the message in every error box; only a refusal without any is
        // told here.
        out.error = EngineError::of(
            r.diagnostics.empty()
                ? QStringLiteral("%1 could not be saved:\n%2").arg(describe(kind, index), QString::fromStdString(r.message()))
                : QStringLiteral("%1 could not be saved.").arg(describe(kind, index)),
            r);
        return false;
    }

    // Copies bytes into a buffer that keeps its address and size while values fit, so that a row
    // whose values are no longer than the last one's needs no new binding.
    template <typename String>
    static void keep(String& buffer, const typename String::value_type* data, std::size_t length) {
        if (buffer.capacity() < length) buffer.reserve(std::max<std::size_t>(length, 2 * buffer.capacity()));
        buffer.assign(data, length);
    }

    static bool ascii(std::string_view bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    static odbc::Result bind(odbc::Statement& statement, SQLUSMALLINT number, const ColumnDef& column, const Arg& value,
                             Param& p) {
        const ValueKind kind = column.kind();
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLPOINTER data = nullptr;
        SQLLEN length = 0;    // of this value
        SQLLEN capacity = 0;  // of the buffer bound
        SQLULEN size = column.size;
        SQLSMALLINT decimals = static_cast<SQLSMALLINT>(column.decimals);
        auto narrow = [&](std::string_view bytes) {
            keep(p.narrow, bytes.data(), bytes.size());
            data = p.narrow.data();
            length = static_cast<SQLLEN>(p.narrow.size());
            capacity = static_cast<SQLLEN>(p.narrow.capacity());
        };
        if (kind == ValueKind::Text || kind == ValueKind::Binary) {
            // ASCII reads the same in every narrow charset: it goes as it is, with no conversion on
            // either side. Other text goes as UTF-16, unless its bytes are not UTF-8 (SQLite keeps
            // any): those would go as U+FFFD and no longer match the stored value, so they go as
            // they were read.
            if (kind == ValueKind::Binary) {
                cType = SQL_C_BINARY;
                narrow(value.bytes);
            } else if (ascii(value.bytes)) {
                narrow(value.bytes);
            } else {
                const std::u16string wide = odbc::toUtf16(value.bytes);
                if (wide.find(u'\uFFFD') != std::u16string::npos && odbc::toUtf8(wide) != value.bytes) {
                    narrow(value.bytes);
                } else {
                    cType = SQL_C_WCHAR;
                    keep(p.wide, wide.data(), wide.size());
                    data = p.wide.data();
                    length = static_cast<SQLLEN>(p.wide.size() * sizeof(char16_t));
                    capacity = static_cast<SQLLEN>(p.wide.capacity() * sizeof(char16_t));
                }
            }
            size = std::max<SQLULEN>(static_cast<SQLULEN>(capacity) / (cType == SQL_C_WCHAR ? sizeof(char16_t) : 1), 1);
        } else if (kind == ValueKind::Integer && value.present && plainInteger(value.bytes, p.integer)) {
            cType = SQL_C_SBIGINT;
            data = &p.integer;
            length = capacity = sizeof(SQLBIGINT);
            size = std::max<SQLULEN>(size, 20);
        } else {
            narrow(value.bytes);
            size = std::max<SQLULEN>(size, static_cast<SQLULEN>(capacity));
            if (kind == ValueKind::Timestamp || kind == ValueKind::Time) {
                // The fraction a value carries must survive the driver's conversion.
                const std::size_t dot = p.narrow.rfind('.');
                if (dot != std::string::npos)
                    decimals = std::max<SQLSMALLINT>(decimals, static_cast<SQLSMALLINT>(p.narrow.size() - dot - 1));
            }
        }
        p.indicator = value.present ? length : SQL_NULL_DATA;
        const auto sqlType = static_cast<SQLSMALLINT>(column.sqlType);
        if (p.bound && p.cType == cType && p.sqlType == sqlType && p.size == size && p.decimals == decimals &&
            p.data == data && p.bytes == capacity)
            return {};
        odbc::Result r = statement.bindParameter(number, SQL_PARAM_INPUT, cType, sqlType, size, decimals, data, capacity, &p.indicator);
        p.bound = r.ok();
        p.cType = cType;
        p.sqlType = sqlType;
        p.size = size;
        p.decimals = decimals;
        p.data = data;
        p.bytes = capacity;
        return r;
    }

    odbc::Connection& connection_;
    const GridDefinition& d_;
    const std::size_t n_;
    unsigned timeout_;
    Deadline deadline_;
    std::string table_;
    std::vector<std::string> names_;  // quoted; the rowid's last
    std::vector<std::size_t> key_;
    std::vector<std::size_t> comparable_;
    ColumnDef rowIdColumn_;
    bool sqlite_ = false;
    bool mariadb_ = false;
    bool unchangedSinceRetrieval_ = false;
    bool forUpdate_ = false;

    // Per row, kept to reuse their memory.
    Plan plan_;
    std::vector<bool> inPlan_;
    std::vector<std::size_t> reread_;
    std::vector<Arg> args_;
    std::string shape_;

    std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
    Prepared* last_ = nullptr;
    std::string lastShape_;
};

}  // namespace

bool identifiesRow(const ColumnDef& column) { return column.comparable && column.kind() != ValueKind::Float; }

UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules,
                           const GridDefinition& definition, const RowBuffer& rows, unsigned timeoutSeconds,
                           bool outcomeUnknown) {
    UpdateOutcome out;
    Writer w(connection, rules, definition, timeoutSeconds);
    if (!w.canFindRows() && (!rows.deleted().empty() || std::any_of(rows.order().begin(), rows.order().end(), [&](auto id) {
                                 return rows.status(id) == RowStatus::DataModified;
                             }))) {
        out.ok = false;
        out.error = EngineError::plain(
            QStringLiteral("No column of these rows can tell one row from another, so no row can be changed or deleted."));
        return out;
    }
    std::size_t kept = 0;
    // Nobody else has written since the retrieval: after the first write holds the lock, the rest
    // need not compare (with the SQLite driver, which compiles each statement anew, a WHERE clause
    // twice as long costs half as much again).
    bool mayTrust = !outcomeUnknown;
    // Sends one change unless the commit whose outcome is unknown had already written it.
    auto send = [&](Kind kind, RowBuffer::RowId id, std::size_t index) {
        ++kept;
        if (mayTrust && out.statements == 1) {
            if (w.unchangedSince(rows.store().mark())) w.trustUnchanged();
            mayTrust = false;
        }
        if (outcomeUnknown) {
            bool held = false;
            if (!w.holds(kind, rows, id, index, out, held)) return false;
            if (held) {
                ++out.alreadyHeld;
                return true;
            }
        }
        return w.write(kind, rows, id, index, out);
    };
    for (RowBuffer::RowId id : rows.deleted())
        if (!send(Kind::Delete, id, 0)) return out;
    for (std::size_t index = 0; index < rows.rowCount(); ++index) {
        const RowBuffer::RowId id = rows.idAt(index);
        const RowStatus status = rows.status(id);
        if (status == RowStatus::DataModified) {
            if (!send(Kind::Update, id, index)) return out;
        } else if (status == RowStatus::NewModified) {
            if (!send(Kind::Insert, id, index)) return out;
        }
    }
    if (out.alreadyHeld > 0) {
        out.found = kept == 1
                        ? QStringLiteral("The database already held the kept change: the save whose commit lost the "
                                         "connection had gone through. It was not sent again.")
                    : out.alreadyHeld == kept
                        ? QStringLiteral("The database already held all %1 kept changes: the save whose commit lost "
                                         "the connection had gone through. Nothing was sent again.").arg(kept)
                        : QStringLiteral("The database already held %1 of the %2 kept changes: the save whose commit "
                                         "lost the connection had gone through for them. They were not sent again; "
                                         "the others were.").arg(out.alreadyHeld).arg(kept);
    }
    return out;
}

}  // namespace grid
