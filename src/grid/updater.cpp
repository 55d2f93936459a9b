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

class Writer {
public:
    Writer(odbc::Connection& connection, const odbc::IdentifierRules& rules, const GridDefinition& d, unsigned timeout)
        : connection_(connection), d_(d), timeout_(timeout), deadline_(timeout) {
        table_ = rules.qualified(d.updateCatalog.toStdString(), d.updateSchema.toStdString(), d.updateTable.toStdString());
        for (std::size_t c = 0; c < d.columns.size(); ++c) {
            names_.push_back(rules.quoted(d.columns[c].name.toStdString()));
            if (d.keySource != KeySource::AllColumns && d.columns[c].key) where_.push_back(c);
        }
        if (where_.empty())
            for (std::size_t c = 0; c < d.columns.size(); ++c)
                if (identifiesRow(d.columns[c])) where_.push_back(c);
        modified_.resize(d.columns.size());
        inWhere_.resize(d.columns.size());
    }

    bool canFindRows() const { return !where_.empty(); }

    // Writes one row; false, with out filled, when it failed or did not touch exactly one row.
    bool write(Kind kind, const RowBuffer& rows, RowBuffer::RowId id, std::size_t index, UpdateOutcome& out) {
        const std::size_t n = d_.columns.size();
        for (std::size_t c = 0; c < n; ++c) modified_[c] = kind != Kind::Delete && rows.modified(id, c);
        whereColumns(kind);
        args_.clear();
        // The shape: which columns are set and which of those compared are NULL (IS NULL, no marker).
        shape_.assign(1, static_cast<char>(kind));
        std::string_view bytes;
        for (std::size_t c = 0; c < n; ++c) {
            char flags = modified_[c] ? 1 : 0;
            if (modified_[c]) {
                const bool present = rows.value(id, c, bytes);
                args_.push_back({c, present, bytes});
            }
            shape_.push_back(flags);
        }
        if (kind != Kind::Insert) {
            for (std::size_t c : whereList_) {
                if (rows.original(id, c, bytes))
                    args_.push_back({c, true, bytes});
                else
                    shape_[1 + c] |= 2;
            }
        }
        Prepared* p = prepared(kind, out, index);
        if (!p) return false;
        for (std::size_t i = 0; i < args_.size(); ++i) {
            odbc::Result r = bind(p->statement, static_cast<SQLUSMALLINT>(i + 1), d_.columns[args_[i].column], args_[i],
                                  p->params[i]);
            if (!r.ok()) return failed(out, r, kind, index);
        }
        ++out.statements;
        deadline_.enter(p->statement);
        odbc::Result r = p->statement.execute();
        deadline_.leave();
        if (!r.ok() && !r.noData()) return failed(out, r, kind, index);
        SQLLEN touched = -1;
        p->statement.rowCount(touched);
        p->statement.closeCursor();
        if (touched != 1) {
            const QString what = describe(kind, index);
            out.ok = false;
            out.error = {};
            out.message = touched == 0
                              ? QStringLiteral("%1 was changed or deleted by someone else since it was retrieved: "
                                               "nothing was saved for it. Retrieve the rows again to see them as "
                                               "they are now.").arg(what)
                              : QStringLiteral("Saving %1 would have changed %2 rows in the table, not one: the row "
                                               "cannot be told apart from others by its values.")
                                    .arg(what.toLower()).arg(touched);
            return false;
        }
        return true;
    }

private:
    // A row is found by its key (or identifying) columns. An update also compares the values it
    // changes, so a change someone else made to them since the retrieval makes it touch no row
    // instead of overwriting theirs.
    void whereColumns(Kind kind) {
        whereList_.clear();
        if (kind == Kind::Insert) return;
        std::fill(inWhere_.begin(), inWhere_.end(), false);
        for (std::size_t c : where_) {
            whereList_.push_back(c);
            inWhere_[c] = true;
        }
        if (kind == Kind::Update)
            for (std::size_t c = 0; c < d_.columns.size(); ++c)
                if (modified_[c] && !inWhere_[c] && identifiesRow(d_.columns[c])) whereList_.push_back(c);
    }

    Prepared* prepared(Kind kind, UpdateOutcome& out, std::size_t index) {
        if (last_ && lastShape_ == shape_) return last_;
        auto& slot = cache_[shape_];
        if (!slot) {
            auto p = std::make_unique<Prepared>();
            p->statement = odbc::Statement(connection_);
            odbc::Result r = p->statement.allocation();
            // Before the prepare: a driver may build the limit into the statement it prepares. One
            // that does not keep it is stopped by the deadline.
            if (p->statement.valid() && timeout_ > 0) p->statement.setAttribute(SQL_ATTR_QUERY_TIMEOUT, timeout_);
            if (p->statement.valid() && r.ok()) r = p->statement.prepare(sql(kind));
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

    std::string sql(Kind kind) const {
        std::string sql;
        if (kind == Kind::Insert) {
            std::string names, marks;
            for (std::size_t c = 0; c < modified_.size(); ++c) {
                if (!modified_[c]) continue;
                if (!names.empty()) {
                    names += ", ";
                    marks += ", ";
                }
                names += names_[c];
                marks += "?";
            }
            return "INSERT INTO " + table_ + " (" + names + ") VALUES (" + marks + ")";
        }
        if (kind == Kind::Delete) {
            sql = "DELETE FROM " + table_;
        } else {
            sql = "UPDATE " + table_ + " SET ";
            bool first = true;
            for (std::size_t c = 0; c < modified_.size(); ++c) {
                if (!modified_[c]) continue;
                if (!first) sql += ", ";
                first = false;
                sql += names_[c] + " = ?";
            }
        }
        sql += " WHERE ";
        bool first = true;
        for (std::size_t c : whereList_) {
            if (!first) sql += " AND ";
            first = false;
            sql += names_[c];
            sql += (shape_[1 + c] & 2) ? " IS NULL" : " = ?";
        }
        return sql;
    }

    static QString describe(Kind kind, std::size_t index) {
        return kind == Kind::Delete ? QStringLiteral("A deleted row") : QStringLiteral("Row %1").arg(index + 1);
    }

    static bool failed(UpdateOutcome& out, const odbc::Result& r, Kind kind, std::size_t index) {
        out.ok = false;
        out.error = r;
        out.connectionLost = odbc::connectionLost(r);
        out.message = QStringLiteral("%1 could not be saved:\n%2").arg(describe(kind, index), QString::fromStdString(r.message()));
        return false;
    }

    static odbc::Result bind(odbc::Statement& statement, SQLUSMALLINT number, const ColumnDef& column, const Arg& value,
                             Param& p) {
        const ValueKind kind = column.kind();
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLPOINTER data = nullptr;
        SQLLEN bytes = 0;
        SQLULEN size = column.size;
        SQLSMALLINT decimals = static_cast<SQLSMALLINT>(column.decimals);
        if (kind == ValueKind::Text) {
            cType = SQL_C_WCHAR;
            p.wide = odbc::toUtf16(value.bytes);
            data = p.wide.data();
            bytes = static_cast<SQLLEN>(p.wide.size() * sizeof(char16_t));
            size = std::max<SQLULEN>(p.wide.size(), 1);
            // Bytes that are not UTF-8 (SQLite keeps any) would go as U+FFFD and no longer match the
            // stored value: they go as they were read.
            if (p.wide.find(u'\uFFFD') != std::u16string::npos && odbc::toUtf8(p.wide) != value.bytes) {
                cType = SQL_C_CHAR;
                p.narrow.assign(value.bytes);
                data = p.narrow.data();
                bytes = static_cast<SQLLEN>(p.narrow.size());
                size = std::max<SQLULEN>(p.narrow.size(), 1);
            }
        } else if (kind == ValueKind::Binary) {
            cType = SQL_C_BINARY;
            p.narrow.assign(value.bytes);
            data = p.narrow.data();
            bytes = static_cast<SQLLEN>(p.narrow.size());
            size = std::max<SQLULEN>(p.narrow.size(), 1);
        } else if (kind == ValueKind::Integer && value.present && plainInteger(value.bytes, p.integer)) {
            cType = SQL_C_SBIGINT;
            data = &p.integer;
            bytes = sizeof(SQLBIGINT);
            size = std::max<SQLULEN>(size, value.bytes.size());
        } else {
            p.narrow.assign(value.bytes);
            data = p.narrow.data();
            bytes = static_cast<SQLLEN>(p.narrow.size());
            size = std::max<SQLULEN>(size, p.narrow.size());
            if (kind == ValueKind::Timestamp || kind == ValueKind::Time) {
                // The fraction a value carries must survive the driver's conversion.
                const std::size_t dot = p.narrow.rfind('.');
                if (dot != std::string::npos)
                    decimals = std::max<SQLSMALLINT>(decimals, static_cast<SQLSMALLINT>(p.narrow.size() - dot - 1));
            }
        }
        p.indicator = value.present ? bytes : SQL_NULL_DATA;
        const auto sqlType = static_cast<SQLSMALLINT>(column.sqlType);
        if (p.bound && p.cType == cType && p.sqlType == sqlType && p.size == size && p.decimals == decimals &&
            p.data == data && p.bytes == bytes)
            return {};
        odbc::Result r = statement.bindParameter(number, SQL_PARAM_INPUT, cType, sqlType, size, decimals, data, bytes, &p.indicator);
        p.bound = r.ok();
        p.cType = cType;
        p.sqlType = sqlType;
        p.size = size;
        p.decimals = decimals;
        p.data = data;
        p.bytes = bytes;
        return r;
    }

    odbc::Connection& connection_;
    const GridDefinition& d_;
    unsigned timeout_;
    Deadline deadline_;
    std::string table_;
    std::vector<std::string> names_;
    std::vector<std::size_t> where_;

    // Per row, kept to reuse their memory.
    std::vector<bool> modified_;
    std::vector<bool> inWhere_;
    std::vector<std::size_t> whereList_;
    std::vector<Arg> args_;
    std::string shape_;

    std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
    Prepared* last_ = nullptr;
    std::string lastShape_;
};

}  // namespace

bool identifiesRow(const ColumnDef& column) {
    return !isLongSqlType(column.sqlType) && column.kind() != ValueKind::Float;
}

UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules,
                           const GridDefinition& definition, const RowBuffer& rows, unsigned timeoutSeconds,
                           bool outcomeUnknown) {
    (void)outcomeUnknown;
    UpdateOutcome out;
    Writer w(connection, rules, definition, timeoutSeconds);
    if (!w.canFindRows() && (!rows.deleted().empty() || std::any_of(rows.order().begin(), rows.order().end(), [&](auto id) {
                                 return rows.status(id) == RowStatus::DataModified;
                             }))) {
        out.ok = false;
        out.message = QStringLiteral("No column of these rows can tell one row from another, so no row can be changed or deleted.");
        return out;
    }
    for (RowBuffer::RowId id : rows.deleted())
        if (!w.write(Kind::Delete, rows, id, 0, out)) return out;
    for (std::size_t index = 0; index < rows.rowCount(); ++index) {
        const RowBuffer::RowId id = rows.idAt(index);
        const RowStatus status = rows.status(id);
        if (status == RowStatus::DataModified) {
            if (!w.write(Kind::Update, rows, id, index, out)) return out;
        } else if (status == RowStatus::NewModified) {
            if (!w.write(Kind::Insert, rows, id, index, out)) return out;
        }
    }
    return out;
}

}  // namespace grid
