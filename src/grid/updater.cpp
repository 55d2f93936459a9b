#include "updater.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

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

// Column buffers bound to a statement for a row array: what a read-back of many rows fetches at once.
struct BoundRows {
    struct Column {
        SQLSMALLINT cType = SQL_C_CHAR;
        std::size_t width = 0;  // bytes of one row's buffer, terminator included
        std::size_t terminator = 1;
        std::vector<char> data;
        std::vector<SQLLEN> indicator;
    };
    std::vector<Column> columns;
    std::vector<SQLUSMALLINT> status;
    SQLULEN fetched = 0;
};

// A statement of one shape, prepared once for every row of that shape. params never changes size,
// so the addresses the driver holds stay put.
struct Prepared {
    odbc::Statement statement;
    std::vector<Param> params;
    std::unique_ptr<BoundRows> bound;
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

// One condition of a WHERE clause: a column (past the table's columns: the rowid) and whether its
// value is NULL.
struct Condition {
    std::size_t column;
    bool null;
};

// What one statement does: the columns it sets, the conditions that find its row, and the columns it
// reads: a SELECT's, or those an INSERT or DELETE hands back (RETURNING).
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

// A prepared statement kept by its SQL, for the statements of the read-back, whose shape is a count.
struct Keyed {
    std::unordered_map<std::string, std::unique_ptr<Prepared>> statements;
};

// The parts of a row's identity as one key: each part's length, then its bytes.
void appendIdentityPart(std::string& key, bool present, std::string_view bytes) {
    if (!present) {
        key += '\xff';
        return;
    }
    key += std::to_string(bytes.size());
    key += ':';
    key += bytes;
}

void appendIdentityPart(std::string& key, const Value& v) { appendIdentityPart(key, v.has_value(), v ? std::string_view(*v) : std::string_view()); }

std::string identityKey(const std::vector<Value>& parts) {
    std::string key;
    for (const Value& v : parts) appendIdentityPart(key, v);
    return key;
}

class Writer {
public:
    Writer(odbc::Connection& connection, const odbc::IdentifierRules& rules, const DriverTraits& traits,
           const GridDefinition& d, unsigned timeout)
        : connection_(connection), d_(d), n_(d.columns.size()), timeout_(timeout), deadline_(timeout),
          dbms_(traits.dbms), insertReturning_(traits.insertReturning), exactText_(traits.exactTextCollation.toStdString()) {
        table_ = rules.qualified(d.updateCatalog.toStdString(), d.updateSchema.toStdString(), d.updateTable.toStdString());
        for (std::size_t c = 0; c < n_; ++c) {
            names_.push_back(rules.quoted(d.columns[c].name.toStdString()));
            if (d.keySource != KeySource::AllColumns && d.columns[c].key) key_.push_back(c);
        }
        isKey_.assign(n_, false);
        for (std::size_t c : key_) isKey_[c] = true;
        for (std::size_t c = 0; c < n_; ++c)
            if (identifiesRow(d.columns[c])) comparable_.push_back(c);
        // The definition admits only SQLite's own names here, never text to quote.
        rowIdName_ = !d.rowIdColumn.isEmpty() ? d.rowIdColumn.toStdString() : d.tableRowId.toStdString();
        names_.push_back(rowIdName_);
        names_.push_back("xmin");
        rowIdColumn_.sqlType = SQL_BIGINT;
        versionColumn_.sqlType = SQL_VARCHAR;
        inPlan_.resize(n_);
        heldBytes_.resize(n_);
        heldPresent_ = std::make_unique<bool[]>(n_ + 1);
        // SQLite locks the whole database for the transaction's first write anyway.
        forUpdate_ = dbms_ == Dbms::MariaDB || dbms_ == Dbms::PostgreSQL;
        versions_ = !d.rowVersion.isEmpty();
    }

    std::size_t rowIdIndex() const { return n_; }
    std::size_t versionIndex() const { return n_ + 1; }

    // SQLite only, asked right after the save's first write (which changed one row and holds the
    // database's write lock until the commit): true when no other connection has committed and this
    // one has written nothing else since the retrieval, so the comparisons the later WHERE clauses
    // would make cannot fail. A trigger's changes make it false, which costs only the shortcut.
    bool unchangedSince(const WriteMark& mark) {
        if (dbms_ != Dbms::SQLite || !mark.known() || mark.session != connection_.session()) return false;
        // An attached database has counters of its own.
        if (!d_.updateCatalog.isEmpty() || !d_.updateSchema.isEmpty()) return false;
        SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
        if (!connection_.getAttribute(SQL_ATTR_AUTOCOMMIT, autocommit).ok() || autocommit != SQL_AUTOCOMMIT_OFF) return false;
        const WriteMark now = readWriteMark(connection_);
        return now.known() && now.dataVersion == mark.dataVersion && now.changes == mark.changes + 1;
    }
    void trustUnchanged() { unchangedSinceRetrieval_ = true; }

    bool canFindRows() const { return !d_.rowIdColumn.isEmpty() || !key_.empty() || !comparable_.empty(); }

    // A value the server would not store as it is; false, with out filled, before anything is sent.
    // PostgreSQL's text holds no NUL (psqlODBC sends the text up to it), and the SQLite driver binds
    // text only up to it.
    bool storable(const RowBuffer& rows, UpdateOutcome& out) const {
        if (dbms_ != Dbms::PostgreSQL && dbms_ != Dbms::SQLite) return true;
        const QString server = dbms_ == Dbms::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite through its ODBC driver");
        std::string_view bytes;
        for (std::size_t index = 0; index < rows.rowCount(); ++index) {
            const RowBuffer::RowId id = rows.idAt(index);
            const RowStatus status = rows.status(id);
            if (status != RowStatus::DataModified && status != RowStatus::NewModified) continue;
            for (std::size_t c = 0; c < n_; ++c) {
                if (d_.columns[c].kind() != ValueKind::Text || !rows.modified(id, c) || !rows.value(id, c, bytes)) continue;
                if (bytes.find('\0') == std::string_view::npos) continue;
                out.ok = false;
                out.error = EngineError::plain(
                    QStringLiteral("Row %1 holds a NUL character (code 0) in %2, which %3 cannot store in text: "
                                   "nothing was saved. Take it out of the value and save again.")
                        .arg(index + 1)
                        .arg(d_.columns[c].name, server));
                return false;
            }
        }
        return true;
    }

    // Writes one row; false, with out filled, when it failed or did not touch exactly one row.
    bool write(Kind kind, const RowBuffer& rows, RowBuffer::RowId id, std::size_t index, UpdateOutcome& out) {
        if (kind == Kind::Insert) {
            plan_.clear('I');
            for (std::size_t c = 0; c < n_; ++c)
                if (rows.modified(id, c)) plan_.set.push_back(c);
            args_.clear();
            addSetArgs(rows, id);
            // The row as stored comes back with it: generated keys, defaults, the type's own form.
            if (insertReturning_) {
                for (std::size_t c = 0; c < n_; ++c) plan_.read.push_back(c);
                if (versions_) plan_.read.push_back(versionIndex());
            }
            if (!run(kind, rows, id, index, out)) return false;
            return recordInsert(rows, id, index, out);
        }
        plan_.clear(kind == Kind::Delete ? 'D' : 'U');
        args_.clear();
        if (kind == Kind::Update) {
            for (std::size_t c = 0; c < n_; ++c)
                if (rows.modified(id, c)) plan_.set.push_back(c);
            addSetArgs(rows, id);
        }
        const bool byRowId = findRow(rows, id, Values::Original);
        // The row must still hold what this session last saw: the values an update changes (so a
        // change someone else made to them since is not overwritten), or every value for a delete and
        // for a row a rowid only locates. A type "=" cannot compare exactly is read again instead.
        std::vector<std::size_t>& reread = reread_;
        reread.clear();
        if (!unchangedSinceRetrieval_) {
            auto check = [&](std::size_t c) {
                if (inPlan_[c]) return;
                if (exact(c))
                    addCondition(c, rows, id, Values::Original);
                else
                    reread.push_back(c);
            };
            if (kind == Kind::Delete || byRowId) {
                for (std::size_t c = 0; c < n_; ++c) check(c);
            } else {
                for (std::size_t c : plan_.set) check(c);
            }
        }
        if (!reread.empty()) {
            // The same conditions, so a row the statement would find is the row read.
            Plan write = plan_;
            std::vector<Arg> writeArgs = args_;
            plan_.op = 'S';
            plan_.set.clear();
            plan_.read = reread;
            plan_.lock = forUpdate_;
            args_.erase(args_.begin(), args_.begin() + static_cast<std::ptrdiff_t>(write.set.size()));
            bool same = false;
            if (!select(rows, id, Values::Original, same, kind, index, out)) return false;
            if (!same) return conflict(kind, index, 0, out);
            plan_ = std::move(write);
            args_ = std::move(writeArgs);
        }
        if (kind == Kind::Delete && versions_) plan_.read.push_back(versionIndex());
        if (!run(kind, rows, id, index, out)) return false;
        SavedRow& saved = out.saved[id];
        saved = SavedRow();
        saved.kind = kind == Kind::Delete ? SavedRow::Kind::Deleted : SavedRow::Kind::Updated;
        saved.lastEdit = rows.lastEditOf(id);
        // The rowid or key the row was found by is left in the buffer, where it stays until the
        // changes are accepted: identity is filled from there only when it is asked for.
        if (byRowId) {
            saved.by = SavedRow::By::RowId;
        } else if (!key_.empty()) {
            saved.by = SavedRow::By::Key;
            bool keyChanged = false;
            for (std::size_t c : key_) keyChanged = keyChanged || (kind == Kind::Update && rows.modified(id, c));
            if (keyChanged) {
                // A key typed anew is in the user's form, which the server may write in its own.
                for (std::size_t c : key_) saved.identity.push_back(rows.current(id, c));
                typedIdentity_.insert(id);
            }
        }
        if (kind == Kind::Delete && versions_ && !returned_.empty()) saved.version = returned_.back();
        return true;
    }

    // A row found by the rowid or key the buffer holds for it (not yet accepted as saved): that.
    void fillIdentity(const RowBuffer& rows, RowBuffer::RowId id, SavedRow& saved) const {
        if (!saved.identity.empty() || saved.by == SavedRow::By::Nothing) return;
        if (saved.by == SavedRow::By::RowId) {
            std::string_view bytes;
            if (rows.rowIdOf(id, bytes)) saved.identity = {std::string(bytes)};
            saved.rowId = saved.identity.empty() ? Value() : saved.identity[0];
            return;
        }
        for (std::size_t c : key_) saved.identity.push_back(rows.original(id, c));
    }

    // Reads back every row written, inside the transaction: what the database made of each.
    bool readBack(const RowBuffer& rows, UpdateOutcome& out) {
        std::vector<RowBuffer::RowId> byRowId, byKey, single;
        for (auto& [id, saved] : out.saved) {
            if (saved.kind == SavedRow::Kind::Deleted) continue;
            if (saved.by == SavedRow::By::RowId)
                byRowId.push_back(id);
            else if (saved.by == SavedRow::By::Key)
                (typedIdentity_.count(id) ? single : byKey).push_back(id);
            else if (saved.kind == SavedRow::Kind::Updated)
                single.push_back(id);
            // An insert into a table with neither key nor rowid keeps what it handed back, if anything:
            // its typed values alone might find an older twin.
        }
        // Rows that read the same columns go together.
        // An update that changed nothing but what it set, only into columns that store a value as it
        // was sent, leaves the row as the grid holds it.
        auto asSent = [&](RowBuffer::RowId id) {
            if (!d_.writtenOnly || out.saved[id].kind != SavedRow::Kind::Updated) return false;
            std::string_view bytes;
            SQLBIGINT number = 0;
            for (std::size_t c = 0; c < n_; ++c) {
                if (!rows.modified(id, c)) continue;
                const ColumnDef::Stored stored = d_.columns[c].stored;
                if (stored == ColumnDef::Stored::AsSent) continue;
                if (stored != ColumnDef::Stored::Integers || d_.columns[c].kind() != ValueKind::Integer) return false;
                if (rows.value(id, c, bytes) && !plainInteger(bytes, number)) return false;
            }
            return true;
        };
        for (auto* ids : {&byRowId, &byKey}) {
            ids->erase(std::remove_if(ids->begin(), ids->end(), asSent), ids->end());
            for (RowBuffer::RowId id : *ids) fillIdentity(rows, id, out.saved[id]);
        }
        for (RowBuffer::RowId id : single) fillIdentity(rows, id, out.saved[id]);
        for (bool rowIds : {true, false}) {
            std::map<std::vector<std::size_t>, std::vector<RowBuffer::RowId>> groups;
            std::vector<std::size_t> columns;
            std::vector<RowBuffer::RowId>* last = nullptr;
            std::vector<std::size_t> lastColumns;
            for (RowBuffer::RowId id : rowIds ? byRowId : byKey) {
                readBackColumns(rows, id, out.saved[id], columns);
                // Rows of one save mostly read the same columns.
                if (!last || columns != lastColumns) {
                    last = &groups[columns];
                    lastColumns = columns;
                }
                last->push_back(id);
            }
            for (const auto& [columns, ids] : groups)
                if (!readBatches(rows, ids, columns, rowIds, out, single)) return false;
        }
        for (RowBuffer::RowId id : single)
            if (!readOne(rows, id, out.saved[id], out)) return false;
        return true;
    }

    // Whether the database holds each change the last save sent before its COMMIT lost its answer.
    bool held(const RowBuffer& rows, const SaveRecord& sent, HeldOutcome& out) {
        std::unordered_set<RowBuffer::RowId> deleted(rows.deleted().begin(), rows.deleted().end());
        for (const auto& [id, kept] : sent) {
            SavedRow saved = kept;
            fillIdentity(rows, id, saved);
            if (saved.kind == SavedRow::Kind::Deleted ? !deleted.count(id) : rows.indexOf(id) >= rows.rowCount()) continue;
            ++out.kept;
            if (saved.by == SavedRow::By::Nothing) {
                out.unknowable.push_back(id);
                continue;
            }
            std::vector<Value> now;
            bool found = false;
            if (!selectByIdentity(saved, now, found, out)) return false;
            const bool sameVersion = versions_ && saved.version && found && now[versionIndex()] == saved.version;
            if (saved.kind == SavedRow::Kind::Deleted) {
                if (!found) {
                    out.held.push_back({id, true, {}, {}});
                } else if (versions_ && saved.version && !sameVersion) {
                    out.ok = false;
                    out.error = EngineError::plain(
                        QStringLiteral("A row the last save deleted was deleted and inserted again by someone else "
                                       "since: nothing was deleted. Retrieve the rows again to see them as they are now."));
                    return false;
                }
                continue;
            }
            if (!found) continue;
            bool isHeld = false;
            if (versions_ && saved.version) {
                isHeld = sameVersion;
            } else if (saved.readBack) {
                isHeld = true;
                for (std::size_t c = 0; c < n_ && isHeld; ++c) {
                    const auto differs = std::find_if(saved.differs.begin(), saved.differs.end(), [&](const auto& d) { return d.first == c; });
                    isHeld = now[c] == (differs != saved.differs.end() ? differs->second : rows.current(id, c));
                }
            } else {
                // Sent but not read back (each statement committed by itself): the values typed decide
                // whether the row, found by its key, holds them.
                isHeld = true;
                for (std::size_t c = 0; c < n_ && isHeld; ++c) {
                    if (!rows.modified(id, c)) continue;
                    const Value typed = rows.current(id, c);
                    isHeld = typed.has_value() == now[c].has_value() &&
                             (!typed || compareValues(d_.columns[c].kind(), *typed, *now[c]) == 0);
                }
            }
            if (isHeld) {
                now.resize(n_ + 2);
                HeldOutcome::Held h{id, false, std::vector<Value>(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(n_)), {}};
                if (!d_.rowIdColumn.isEmpty()) h.rowId = now[rowIdIndex()];
                h.typedSince = rows.lastEditOf(id) != kept.lastEdit;
                out.held.push_back(std::move(h));
            }
        }
        return true;
    }

private:
    enum class Values { Original, Current };

    // Whether "=" in the WHERE clause tells a change of the column exactly. MariaDB compares text by
    // its collation, which by default ignores case and trailing blanks: such a column is read back.
    // Where the server has a binary collation without padding, the WHERE clause compares such text
    // through it, beside the plain "=" that lets an index find the row.
    bool exact(std::size_t c) const {
        return identifiesRow(d_.columns[c]) && !(dbms_ == Dbms::MariaDB && d_.columns[c].kind() == ValueKind::Text && exactText_.empty());
    }
    bool twoConditions(std::size_t c) const {
        return !exactText_.empty() && c < n_ && d_.columns[c].kind() == ValueKind::Text;
    }

    const ColumnDef& column(std::size_t c) const {
        return c < n_ ? d_.columns[c] : c == rowIdIndex() ? rowIdColumn_ : versionColumn_;
    }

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
        if (present && twoConditions(c)) args_.push_back({c, true, bytes});
        inPlan_[c] = true;
    }

    // The conditions that find the row: its rowid, else its key, else every column that compares.
    // True when the rowid locates it.
    bool findRow(const RowBuffer& rows, RowBuffer::RowId id, Values values) {
        std::fill(inPlan_.begin(), inPlan_.end(), false);
        std::string_view bytes;
        if (!d_.rowIdColumn.isEmpty() && rows.rowIdOf(id, bytes)) {
            plan_.where.push_back({rowIdIndex(), false});
            args_.push_back({rowIdIndex(), true, bytes});
            return true;
        }
        for (std::size_t c : key_.empty() ? comparable_ : key_) addCondition(c, rows, id, values);
        return false;
    }

    // Runs the plan's SELECT; found tells whether a row came back whose read columns (if any) hold
    // the expected values (as retrieved or last saved).
    bool select(const RowBuffer& rows, RowBuffer::RowId id, Values values, bool& found, Kind kind, std::size_t index,
                UpdateOutcome& out) {
        found = false;
        Prepared* p = prepared(kind, out, index);
        if (!p) return false;
        if (!bindAll(*p, args_, kind, index, out)) return false;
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
            found = present == now.has_value() && (!present || *now == then);
        }
        p->statement.closeCursor();
        return true;
    }

    template <typename Out>
    bool bindAll(Prepared& p, const std::vector<Arg>& args, Kind kind, std::size_t index, Out& out) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            odbc::Result r = bind(p.statement, static_cast<SQLUSMALLINT>(i + 1), column(args[i].column), args[i], p.params[i]);
            if (!r.ok()) return failed(out, r, kind, index);
        }
        return true;
    }

    bool run(Kind kind, const RowBuffer& rows, RowBuffer::RowId id, std::size_t index, UpdateOutcome& out) {
        Prepared* p = prepared(kind, out, index);
        if (!p) return false;
        if (!bindAll(*p, args_, kind, index, out)) return false;
        ++out.statements;
        deadline_.enter(p->statement);
        odbc::Result r = p->statement.execute();
        deadline_.leave();
        if (!r.ok() && !r.noData()) return failed(out, r, kind, index);
        SQLLEN touched = -1;
        if (r.noData())
            touched = 0;
        else
            p->statement.rowCount(touched);
        returned_.clear();
        if (!plan_.read.empty() && !r.noData()) {
            r = readRow(p->statement, plan_.read, returned_);
            if (!r.ok() && !r.noData()) {
                p->statement.closeCursor();
                return failed(out, r, kind, index);
            }
            if (r.noData()) returned_.clear();
        }
        p->statement.closeCursor();
        // MariaDB counts the rows an UPDATE changed, not those it matched, unless the connection asks
        // for found rows: an update to the values the row holds changes none. Still there, the row
        // was found.
        if (touched == 0 && kind == Kind::Update && dbms_ == Dbms::MariaDB) {
            Plan write = plan_;
            std::vector<Arg> writeArgs = args_;
            plan_.op = 'S';
            plan_.read.clear();
            plan_.set.clear();
            args_.erase(args_.begin(), args_.begin() + static_cast<std::ptrdiff_t>(write.set.size()));
            bool found = false;
            const bool asked = select(rows, id, Values::Original, found, kind, index, out);
            plan_ = std::move(write);
            args_ = std::move(writeArgs);
            if (!asked) return false;
            if (found) touched = 1;
        }
        if (touched != 1) return conflict(kind, index, touched, out);
        return true;
    }

    // Fetches one row and reads the given columns of it.
    odbc::Result readRow(odbc::Statement& statement, const std::vector<std::size_t>& columns, std::vector<Value>& into) {
        odbc::Result r = statement.fetch();
        if (!r.ok()) return r;
        into.assign(columns.size(), std::nullopt);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            r = readValue(statement, static_cast<SQLUSMALLINT>(i + 1), column(columns[i]), into[i]);
            if (!r.ok()) return r;
        }
        return r;
    }

    // An inserted row's identity: the key or rowid the database gave it, or, without those, the key
    // the user typed.
    bool recordInsert(const RowBuffer& rows, RowBuffer::RowId id, std::size_t index, UpdateOutcome& out) {
        SavedRow& saved = out.saved[id];
        saved = SavedRow();
        saved.kind = SavedRow::Kind::Inserted;
        saved.lastEdit = rows.lastEditOf(id);
        if (returned_.size() >= n_) {
            saved.readBack = true;
            for (std::size_t c = 0; c < n_; ++c)
                if (returned_[c] != rows.current(id, c)) saved.differs.emplace_back(c, returned_[c]);
            if (versions_ && returned_.size() > n_) saved.version = returned_[n_];
        }
        // A key typed whole, each part stored as sent: the row is found by it as typed.
        const bool keyAsSent = !key_.empty() && std::all_of(key_.begin(), key_.end(), [&](std::size_t c) {
            std::string_view bytes;
            SQLBIGINT number = 0;
            if (!rows.modified(id, c) || !rows.value(id, c, bytes)) return false;
            const ColumnDef::Stored stored = d_.columns[c].stored;
            return stored == ColumnDef::Stored::AsSent ||
                   (stored == ColumnDef::Stored::Integers && d_.columns[c].kind() == ValueKind::Integer && plainInteger(bytes, number));
        });
        if (!saved.readBack && keyAsSent) {
            saved.by = SavedRow::By::Key;
            for (std::size_t c : key_) saved.identity.push_back(rows.current(id, c));
            return true;
        }
        if (!d_.tableRowId.isEmpty()) {
            // SQLite: the rowid this connection's insert took.
            if (!lastRowId_.valid()) {
                lastRowId_ = odbc::Statement(connection_);
                odbc::Result r = lastRowId_.allocation();
                if (r.ok()) r = lastRowId_.prepare("SELECT last_insert_rowid()");
                if (!r.ok()) {
                    lastRowId_ = odbc::Statement();
                    return failed(out, r, Kind::Insert, index);
                }
            }
            std::vector<Value> got;
            odbc::Result r = lastRowId_.execute();
            if (r.ok()) r = readRow(lastRowId_, {rowIdIndex()}, got);
            lastRowId_.closeCursor();
            if (!r.ok() || got.empty() || !got[0]) return failed(out, r, Kind::Insert, index);
            saved.by = SavedRow::By::RowId;
            saved.identity = {got[0]};
            saved.rowId = got[0];
            return true;
        }
        if (key_.empty()) return true;
        if (saved.readBack) {
            saved.by = SavedRow::By::Key;
            for (std::size_t c : key_) saved.identity.push_back(returned_[c]);
            return true;
        }
        if (std::all_of(key_.begin(), key_.end(), [&](std::size_t c) { return rows.modified(id, c); })) {
            saved.by = SavedRow::By::Key;
            for (std::size_t c : key_) saved.identity.push_back(rows.current(id, c));
            typedIdentity_.insert(id);
        }
        return true;
    }

    // The columns every read-back reads: the table's, then the rowid where the rows are found by it,
    // then PostgreSQL's row version.
    std::vector<std::size_t> readBackColumns() const {
        std::vector<std::size_t> columns;
        for (std::size_t c = 0; c < n_; ++c) columns.push_back(c);
        if (!rowIdName_.empty()) columns.push_back(rowIdIndex());
        if (versions_) columns.push_back(versionIndex());
        return columns;
    }

    // What a row's read-back reads: every column, or, for an update of a table where nothing but the
    // update changes a row, the columns it set and those that find it.
    void readBackColumns(const RowBuffer& rows, RowBuffer::RowId id, const SavedRow& saved, std::vector<std::size_t>& columns) const {
        columns.clear();
        const bool all = !d_.writtenOnly || saved.kind != SavedRow::Kind::Updated;
        for (std::size_t c = 0; c < n_; ++c)
            if (all || isKey_[c] || rows.modified(id, c)) columns.push_back(c);
        if (!rowIdName_.empty()) columns.push_back(rowIdIndex());
        if (versions_) columns.push_back(versionIndex());
    }

    std::string selectList(const std::vector<std::size_t>& columns) const {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + names_[columns[i]];
        return sql + " FROM " + table_ + " WHERE ";
    }

    std::string equals(std::size_t c) const {
        // A column declared COLLATE NOCASE would find the row with its case changed.
        const bool binary = dbms_ == Dbms::SQLite && c < n_ && d_.columns[c].kind() == ValueKind::Text;
        return names_[c] + (binary ? " = ? COLLATE BINARY" : " = ?");
    }

    // The rows found by their rowid or by a key the server gave, many to a statement; a row the
    // answer does not match (a key read in another form than it was kept) is read alone after.
    bool readBatches(const RowBuffer& rows, const std::vector<RowBuffer::RowId>& ids, const std::vector<std::size_t>& columns,
                     bool byRowId, UpdateOutcome& out, std::vector<RowBuffer::RowId>& single) {
        if (ids.empty()) return true;
        const std::vector<std::size_t> by = byRowId ? std::vector<std::size_t>{rowIdIndex()} : key_;
        const std::size_t batch = std::max<std::size_t>(1, std::min<std::size_t>(100, 1000 / by.size()));
        std::unordered_map<std::string, RowBuffer::RowId> wanted;
        std::vector<std::size_t> byAt;  // where each identity column stands among those read
        for (std::size_t c : by) byAt.push_back(static_cast<std::size_t>(std::find(columns.begin(), columns.end(), c) - columns.begin()));
        std::string key, scratch;
        std::vector<Arg> args;
        for (std::size_t from = 0; from < ids.size(); from += batch) {
            const std::size_t count = std::min(batch, ids.size() - from);
            std::string sql = selectList(columns);
            if (by.size() == 1) {
                const bool binary = dbms_ == Dbms::SQLite && by[0] < n_ && d_.columns[by[0]].kind() == ValueKind::Text;
                sql += names_[by[0]] + (binary ? " COLLATE BINARY IN (" : " IN (");
                for (std::size_t i = 0; i < count; ++i) sql += i ? ", ?" : "?";
                sql += ")";
            } else {
                for (std::size_t i = 0; i < count; ++i) {
                    sql += i ? " OR (" : "(";
                    for (std::size_t k = 0; k < by.size(); ++k) sql += (k ? " AND " : "") + equals(by[k]);
                    sql += ")";
                }
            }
            wanted.clear();
            args.clear();
            for (std::size_t i = from; i < from + count; ++i) {
                const SavedRow& saved = out.saved[ids[i]];
                wanted.emplace(identityKey(saved.identity), ids[i]);
                for (std::size_t k = 0; k < by.size(); ++k)
                    args.push_back({by[k], saved.identity[k].has_value(), saved.identity[k] ? std::string_view(*saved.identity[k]) : std::string_view()});
            }
            Prepared* p = preparedSql(sql, args.size(), out);
            if (!p || !bindAll(*p, args, Kind::Update, kReading, out)) return false;
            if (!p->bound && !bindRows(*p, columns, count, out)) return false;
            BoundRows& bound = *p->bound;
            deadline_.enter(p->statement);
            odbc::Result r = p->statement.execute();
            deadline_.leave();
            if (!r.ok() && !r.noData()) return failed(out, r, Kind::Update, kReading);
            while (r.ok()) {
                r = p->statement.fetch();
                if (!r.ok()) break;
                for (std::size_t i = 0; i < bound.fetched; ++i) {
                    // A value longer than its buffer, or a row the driver could not give: read alone.
                    if (bound.status[i] != SQL_ROW_SUCCESS && bound.status[i] != SQL_ROW_SUCCESS_WITH_INFO) continue;
                    key.clear();
                    bool whole = true;
                    for (std::size_t at : byAt) {
                        std::string_view bytes;
                        const int got = boundValue(bound, i, at, columns[at], bytes, scratch);
                        whole = whole && got >= 0;
                        appendIdentityPart(key, got > 0, bytes);
                    }
                    const auto match = whole ? wanted.find(key) : wanted.end();
                    if (match == wanted.end()) continue;
                    SavedRow& saved = out.saved[match->second];
                    saved.readBack = true;
                    saved.differs.clear();
                    rows.values(match->second, heldBytes_.data(), heldPresent_.get());
                    for (std::size_t at = 0; at < columns.size() && whole; ++at) {
                        std::string_view bytes;
                        const int got = boundValue(bound, i, at, columns[at], bytes, scratch);
                        whole = got >= 0;
                        if (whole) keepAgainst(saved, columns[at], got > 0, bytes);
                    }
                    if (!whole) {
                        saved.readBack = false;
                        saved.differs.clear();
                        continue;
                    }
                    wanted.erase(match);
                }
            }
            p->statement.closeCursor();
            if (!r.ok() && !r.noData()) return failed(out, r, Kind::Update, kReading);
            for (const auto& [key, id] : wanted) single.push_back(id);
        }
        return true;
    }

    // A row read alone: by the key as it was typed, or by the values of a table with neither key nor
    // rowid. Only a row that alone answers is taken.
    bool readOne(const RowBuffer& rows, RowBuffer::RowId id, SavedRow& saved, UpdateOutcome& out) {
        std::vector<std::size_t> columns;
        readBackColumns(rows, id, saved, columns);
        std::string sql = selectList(columns);
        std::vector<Arg> args;
        std::string_view bytes;
        bool first = true;
        auto where = [&](std::size_t c, const Value& v) {
            sql += first ? "" : " AND ";
            first = false;
            if (!v) {
                sql += names_[c] + " IS NULL";
                return;
            }
            sql += equals(c);
            args.push_back({c, true, *v});
        };
        std::vector<Value> typed;
        if (saved.by == SavedRow::By::RowId) {
            where(rowIdIndex(), saved.identity[0]);
        } else if (saved.by == SavedRow::By::Key) {
            for (std::size_t k = 0; k < key_.size(); ++k) where(key_[k], saved.identity[k]);
        } else {
            typed.reserve(comparable_.size());
            for (std::size_t c : comparable_) typed.push_back(rows.current(id, c));
            for (std::size_t i = 0; i < comparable_.size(); ++i) where(comparable_[i], typed[i]);
        }
        if (first) return true;
        Prepared* p = preparedSql(sql, args.size(), out);
        if (!p || !bindAll(*p, args, Kind::Update, kReading, out)) return false;
        deadline_.enter(p->statement);
        odbc::Result r = p->statement.execute();
        deadline_.leave();
        std::vector<Value> row, twin;
        if (r.ok()) r = readRow(p->statement, columns, row);
        const bool one = r.ok() && !readRow(p->statement, columns, twin).ok();
        p->statement.closeCursor();
        if (!r.ok() && !r.noData()) return failed(out, r, Kind::Update, kReading);
        if (one) {
            take(rows, id, saved, row, columns);
            if (saved.by == SavedRow::By::Key) {
                // row holds the columns read, in their order: a key column is found among them.
                saved.identity.clear();
                for (std::size_t c : key_)
                    saved.identity.push_back(row[static_cast<std::size_t>(std::find(columns.begin(), columns.end(), c) - columns.begin())]);
            }
        }
        return true;
    }

    // Buffers for rows of the read-back columns, bound column-wise with a row array: values are read
    // as readValue reads them (text narrow under a UTF-8 locale, wide otherwise; binary as bytes).
    bool bindRows(Prepared& p, const std::vector<std::size_t>& columns, std::size_t rows, UpdateOutcome& out) {
        auto bound = std::make_unique<BoundRows>();
        bound->columns.resize(columns.size());
        bound->status.resize(rows);
        const bool narrowText = narrowIsUtf8();
        odbc::Result r = p.statement.setAttribute(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
        if (r.ok()) r = p.statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, rows);
        if (r.ok()) r = p.statement.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &bound->fetched);
        if (r.ok()) r = p.statement.setAttributePointer(SQL_ATTR_ROW_STATUS_PTR, bound->status.data());
        for (std::size_t i = 0; i < columns.size() && r.ok(); ++i) {
            BoundRows::Column& b = bound->columns[i];
            const ValueKind kind = column(columns[i]).kind();
            if (kind == ValueKind::Binary) {
                b.cType = SQL_C_BINARY;
                b.terminator = 0;
                b.width = 256;
            } else if (kind == ValueKind::Text && !narrowText) {
                b.cType = SQL_C_WCHAR;
                b.terminator = sizeof(SQLWCHAR);
                b.width = 256 * sizeof(SQLWCHAR);
            } else {
                b.width = kind == ValueKind::Text ? 512 : 64;
            }
            b.data.resize(b.width * rows);
            b.indicator.resize(rows);
            r = p.statement.bindColumn(static_cast<SQLUSMALLINT>(i + 1), b.cType, b.data.data(), static_cast<SQLLEN>(b.width),
                                       b.indicator.data());
        }
        if (!r.ok()) return failed(out, r, Kind::Update, kReading);
        p.bound = std::move(bound);
        return true;
    }

    // Value at of row i of the fetched array, as readValue reads it: 1 with bytes (in scratch where
    // converted), 0 for NULL, -1 when it did not fit its buffer.
    int boundValue(const BoundRows& bound, std::size_t i, std::size_t at, std::size_t c, std::string_view& bytes,
                   std::string& scratch) const {
        const BoundRows::Column& b = bound.columns[at];
        const SQLLEN length = b.indicator[i];
        if (length == SQL_NULL_DATA) return 0;
        if (length < 0 || static_cast<std::size_t>(length) + b.terminator > b.width) return -1;
        const char* data = b.data.data() + i * b.width;
        bytes = std::string_view(data, static_cast<std::size_t>(length));
        if (b.cType == SQL_C_WCHAR) {
            std::u16string wide(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), u'\0');
            std::memcpy(wide.data(), data, static_cast<std::size_t>(length));
            scratch = odbc::toUtf8(wide);
            bytes = scratch;
        }
        // MariaDB gives a BIT as its raw byte, not as the digit.
        if (column(c).kind() == ValueKind::Bit && bytes.size() == 1 && (bytes[0] == 0 || bytes[0] == 1)) {
            scratch = bytes[0] ? "1" : "0";
            bytes = scratch;
        }
        return 1;
    }

    // The values read of a row: those that differ from what the save leaves in the grid are kept.
    void take(const RowBuffer& rows, RowBuffer::RowId id, SavedRow& saved, std::vector<Value>& row,
              const std::vector<std::size_t>& columns) {
        saved.readBack = true;
        saved.differs.clear();
        rows.values(id, heldBytes_.data(), heldPresent_.get());
        for (std::size_t i = 0; i < columns.size(); ++i)
            keepAgainst(saved, columns[i], row[i].has_value(), row[i] ? std::string_view(*row[i]) : std::string_view());
    }

    // Against the row's values as held in heldBytes_ and heldPresent_.
    void keepAgainst(SavedRow& saved, std::size_t c, bool present, std::string_view bytes) const {
        if (c < n_) {
            if (heldPresent_[c] != present || (present && heldBytes_[c] != bytes))
                saved.differs.emplace_back(c, present ? Value(std::string(bytes)) : Value());
        } else if (c == rowIdIndex() && !d_.rowIdColumn.isEmpty()) {
            saved.rowId = present ? Value(std::string(bytes)) : Value();
        } else if (c == versionIndex()) {
            saved.version = present ? Value(std::string(bytes)) : Value();
        }
    }

    // The row of a save as it is now; now holds the read-back columns at their indexes (the rowid
    // and the version past the table's).
    bool selectByIdentity(const SavedRow& saved, std::vector<Value>& now, bool& found, HeldOutcome& out) {
        const std::vector<std::size_t> columns = readBackColumns();
        std::string sql = selectList(columns);
        std::vector<Arg> args;
        const std::vector<std::size_t> by = saved.by == SavedRow::By::RowId ? std::vector<std::size_t>{rowIdIndex()} : key_;
        for (std::size_t k = 0; k < by.size() && k < saved.identity.size(); ++k) {
            sql += (k ? " AND " : "");
            if (!saved.identity[k]) {
                sql += names_[by[k]] + " IS NULL";
                continue;
            }
            sql += equals(by[k]);
            args.push_back({by[k], true, *saved.identity[k]});
        }
        Prepared* p = preparedSql(sql, args.size(), out);
        if (!p || !bindAll(*p, args, Kind::Update, kReading, out)) return false;
        deadline_.enter(p->statement);
        odbc::Result r = p->statement.execute();
        deadline_.leave();
        std::vector<Value> row;
        if (r.ok()) r = readRow(p->statement, columns, row);
        p->statement.closeCursor();
        if (!r.ok() && !r.noData()) return failed(out, r, Kind::Update, kReading);
        found = r.ok();
        now.assign(n_ + 2, std::nullopt);
        for (std::size_t i = 0; found && i < columns.size(); ++i) now[columns[i]] = row[i];
        return true;
    }

    Prepared* preparedSql(const std::string& sql, std::size_t params, UpdateOutcome& out) { return preparedSqlFor(sql, params, out); }
    Prepared* preparedSql(const std::string& sql, std::size_t params, HeldOutcome& out) { return preparedSqlFor(sql, params, out); }

    template <typename Out>
    Prepared* preparedSqlFor(const std::string& sql, std::size_t params, Out& out) {
        auto& slot = bySql_.statements[sql];
        if (!slot) {
            auto p = std::make_unique<Prepared>();
            p->statement = odbc::Statement(connection_);
            odbc::Result r = p->statement.allocation();
            if (p->statement.valid() && timeout_ > 0) p->statement.setAttribute(SQL_ATTR_QUERY_TIMEOUT, timeout_);
            if (p->statement.valid() && r.ok()) r = p->statement.prepare(sql);
            if (!r.ok()) {
                bySql_.statements.erase(sql);
                failed(out, r, Kind::Update, kReading);
                return nullptr;
            }
            p->params.resize(params);
            slot = std::move(p);
        }
        return slot.get();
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

    std::string returning() const {
        if (plan_.read.empty()) return {};
        std::string sql = " RETURNING ";
        for (std::size_t i = 0; i < plan_.read.size(); ++i) sql += (i ? ", " : "") + names_[plan_.read[i]];
        return sql;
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
            return "INSERT INTO " + table_ + " (" + names + ") VALUES (" + marks + ")" + returning();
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
            sql += w.null ? names_[w.column] + " IS NULL" : equals(w.column);
            if (!w.null && twoConditions(w.column))
                sql += " AND CONVERT(" + names_[w.column] + " USING utf8mb4) COLLATE " + exactText_ + " = ?";
        }
        if (plan_.lock) sql += " FOR UPDATE";
        if (plan_.op == 'D') sql += returning();
        return sql;
    }

    static QString describe(Kind kind, std::size_t index) {
        return kind == Kind::Delete ? QStringLiteral("A deleted row") : QStringLiteral("Row %1").arg(index + 1);
    }

    // For failed(): a statement that reads rows back, which no one row of the grid stands for.
    static constexpr std::size_t kReading = static_cast<std::size_t>(-1);

    template <typename Out>
    static bool failed(Out& out, const odbc::Result& r, Kind kind, std::size_t index) {
        out.ok = false;
        out.statementFailed = true;
        out.connectionLost = odbc::connectionLost(r);
        QString what;
        if (index != kReading)
            what = QStringLiteral("%1 could not be saved").arg(describe(kind, index));
        else if constexpr (std::is_same_v<Out, HeldOutcome>)
            what = QStringLiteral("What the database holds of the last save could not be read");
        else
            what = QStringLiteral("The rows the save wrote could not be read back");
        // The driver's records follow the message in every error box; only a refusal without any is
        // told here.
        out.error = EngineError::of(
            r.diagnostics.empty() ? QStringLiteral("%1:\n%2").arg(what, QString::fromStdString(r.message())) : what + '.', r);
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
    const Dbms dbms_;
    const bool insertReturning_;
    const std::string exactText_;
    std::string table_;
    std::vector<std::string> names_;  // quoted; then the rowid's and the row version's
    std::string rowIdName_;
    std::vector<std::size_t> key_;
    std::vector<bool> isKey_;
    std::vector<std::size_t> comparable_;
    ColumnDef rowIdColumn_;
    ColumnDef versionColumn_;
    bool unchangedSinceRetrieval_ = false;
    bool forUpdate_ = false;
    bool versions_ = false;
    // Rows whose identity is the key as the user typed it, not as the server writes it.
    std::unordered_set<RowBuffer::RowId> typedIdentity_;

    // Per row, kept to reuse their memory.
    Plan plan_;
    std::vector<bool> inPlan_;
    std::vector<std::size_t> reread_;
    std::vector<Arg> args_;
    std::string shape_;
    std::vector<Value> returned_;
    // One row's values as the buffer holds them, for comparing what was read back.
    std::vector<std::string_view> heldBytes_;
    std::unique_ptr<bool[]> heldPresent_;

    std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
    Prepared* last_ = nullptr;
    std::string lastShape_;
    Keyed bySql_;
    odbc::Statement lastRowId_;
};

}  // namespace

bool identifiesRow(const ColumnDef& column) { return column.comparable && column.kind() != ValueKind::Float; }

UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules, const DriverTraits& traits,
                           const GridDefinition& definition, const RowBuffer& rows, unsigned timeoutSeconds) {
    UpdateOutcome out;
    Writer w(connection, rules, traits, definition, timeoutSeconds);
    if (!w.canFindRows() && (!rows.deleted().empty() || std::any_of(rows.order().begin(), rows.order().end(), [&](auto id) {
                                 return rows.status(id) == RowStatus::DataModified;
                             }))) {
        out.ok = false;
        out.error = EngineError::plain(
            QStringLiteral("No column of these rows can tell one row from another, so no row can be changed or deleted."));
        return out;
    }
    if (!w.storable(rows, out)) return out;
    // Nobody else has written since the retrieval: after the first write holds the lock, the rest
    // need not compare (with the SQLite driver, which compiles each statement anew, a WHERE clause
    // twice as long costs half as much again).
    bool mayTrust = true;
    auto send = [&](Kind kind, RowBuffer::RowId id, std::size_t index) {
        if (mayTrust && out.statements == 1) {
            if (w.unchangedSince(rows.store().mark())) w.trustUnchanged();
            mayTrust = false;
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
    w.readBack(rows, out);
    return out;
}

HeldOutcome findHeld(odbc::Connection& connection, const odbc::IdentifierRules& rules, const DriverTraits& traits,
                     const GridDefinition& definition, const RowBuffer& rows, const SaveRecord& sent,
                     unsigned timeoutSeconds) {
    HeldOutcome out;
    Writer w(connection, rules, traits, definition, timeoutSeconds);
    w.held(rows, sent, out);
    return out;
}

QString heldText(std::size_t held, std::size_t kept) {
    if (held == 0) return {};
    if (kept == 1)
        return QStringLiteral("The database already held the kept change: the save whose commit lost the connection "
                              "had gone through. It was not sent again.");
    if (held == kept)
        return QStringLiteral("The database already held all %1 kept changes: the save whose commit lost the "
                              "connection had gone through. Nothing was sent again.").arg(kept);
    return QStringLiteral("The database already held %1 of the %2 kept changes: the save whose commit lost the "
                          "connection had gone through for them. They were not sent again; the others were.")
        .arg(held)
        .arg(kept);
}

}  // namespace grid
