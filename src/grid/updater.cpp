#include "updater.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <map>
#include <memory>

#include "odbc/core/connection.h"
#include "odbc/core/identifier_rules.h"
#include "odbc/core/statement.h"
#include "odbc/core/text.h"

namespace grid {

namespace {

// One parameter and the storage its bound pointer refers to until the statement has run.
struct Param {
    std::u16string wide;
    std::string narrow;
    SQLLEN indicator = 0;
};

class Writer {
public:
    Writer(odbc::Connection& connection, const odbc::IdentifierRules& rules, const GridDefinition& d)
        : connection_(connection), rules_(rules), d_(d) {
        table_ = rules.qualified(d.updateCatalog.toStdString(), d.updateSchema.toStdString(), d.updateTable.toStdString());
        for (std::size_t c = 0; c < d.columns.size(); ++c)
            if (d.keySource != KeySource::AllColumns && d.columns[c].key) where_.push_back(c);
        if (where_.empty())
            for (std::size_t c = 0; c < d.columns.size(); ++c)
                if (identifiesRow(d.columns[c])) where_.push_back(c);
    }

    // Runs sql with values; true when it touched exactly one row.
    bool run(const std::string& sql, const std::vector<std::pair<std::size_t, Value>>& values, UpdateOutcome& out,
             const QString& what) {
        auto& slot = cache_[sql];
        if (!slot) {
            slot = std::make_unique<odbc::Statement>(connection_);
            odbc::Result r = slot->valid() ? slot->prepare(sql) : slot->allocation();
            if (!r.ok()) {
                slot.reset();
                return failed(out, r, what);
            }
        }
        odbc::Statement& statement = *slot;
        statement.resetParameters();
        std::vector<Param> params(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            odbc::Result r = bind(statement, static_cast<SQLUSMALLINT>(i + 1), d_.columns[values[i].first], values[i].second,
                                  params[i]);
            if (!r.ok()) return failed(out, r, what);
        }
        ++out.statements;
        odbc::Result r = statement.execute();
        if (!r.ok() && !r.noData()) return failed(out, r, what);
        SQLLEN touched = -1;
        statement.rowCount(touched);
        statement.closeCursor();
        if (touched != 1) {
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

    // "WHERE a = ? AND b IS NULL" for the row's original values, and those values. An update also
    // compares the values it changes, so a change someone else made to them since the retrieval
    // makes it touch no row instead of overwriting theirs.
    std::string where(const RowBuffer& rows, RowBuffer::RowId id, std::vector<std::pair<std::size_t, Value>>& values,
                      bool withChanged = false) const {
        std::vector<std::size_t> columns = where_;
        if (withChanged)
            for (std::size_t c = 0; c < d_.columns.size(); ++c)
                if (rows.modified(id, c) && identifiesRow(d_.columns[c]) &&
                    std::find(columns.begin(), columns.end(), c) == columns.end())
                    columns.push_back(c);
        std::string sql = " WHERE ";
        bool first = true;
        for (std::size_t c : columns) {
            if (!first) sql += " AND ";
            first = false;
            const Value v = rows.original(id, c);
            sql += name(c);
            if (v) {
                sql += " = ?";
                values.emplace_back(c, v);
            } else {
                sql += " IS NULL";
            }
        }
        return sql;
    }

    bool canFindRows() const { return !where_.empty(); }
    std::string name(std::size_t c) const { return rules_.quoted(d_.columns[c].name.toStdString()); }
    const std::string& table() const { return table_; }

private:
    static bool failed(UpdateOutcome& out, const odbc::Result& r, const QString& what) {
        out.ok = false;
        out.error = r;
        out.message = QStringLiteral("%1 could not be saved:\n%2").arg(what, QString::fromStdString(r.message()));
        return false;
    }

    static odbc::Result bind(odbc::Statement& statement, SQLUSMALLINT number, const ColumnDef& column, const Value& value,
                             Param& p) {
        const ValueKind kind = column.kind();
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLPOINTER data = nullptr;
        SQLLEN bytes = 0;
        SQLULEN size = column.size;
        SQLSMALLINT decimals = static_cast<SQLSMALLINT>(column.decimals);
        if (kind == ValueKind::Text) {
            cType = SQL_C_WCHAR;
            p.wide = odbc::toUtf16(value.value_or(std::string()));
            data = p.wide.data();
            bytes = static_cast<SQLLEN>(p.wide.size() * sizeof(char16_t));
            size = std::max<SQLULEN>(p.wide.size(), 1);
        } else if (kind == ValueKind::Binary) {
            cType = SQL_C_BINARY;
            p.narrow = value.value_or(std::string());
            data = p.narrow.data();
            bytes = static_cast<SQLLEN>(p.narrow.size());
            size = std::max<SQLULEN>(p.narrow.size(), 1);
        } else {
            p.narrow = value.value_or(std::string());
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
        p.indicator = value ? bytes : SQL_NULL_DATA;
        return statement.bindParameter(number, SQL_PARAM_INPUT, cType, static_cast<SQLSMALLINT>(column.sqlType), size,
                                       decimals, data, bytes, &p.indicator);
    }

    odbc::Connection& connection_;
    const odbc::IdentifierRules& rules_;
    const GridDefinition& d_;
    std::string table_;
    std::vector<std::size_t> where_;
    std::map<std::string, std::unique_ptr<odbc::Statement>> cache_;
};

}  // namespace

bool identifiesRow(const ColumnDef& column) {
    return !isLongSqlType(column.sqlType) && column.kind() != ValueKind::Float;
}

UpdateOutcome writeChanges(odbc::Connection& connection, const odbc::IdentifierRules& rules,
                           const GridDefinition& definition, const RowBuffer& rows) {
    UpdateOutcome out;
    Writer w(connection, rules, definition);
    const std::size_t n = definition.columns.size();
    if (!w.canFindRows() && (!rows.deleted().empty() || std::any_of(rows.order().begin(), rows.order().end(), [&](auto id) {
                                 return rows.status(id) == RowStatus::DataModified;
                             }))) {
        out.ok = false;
        out.message = QStringLiteral("No column of these rows can tell one row from another, so no row can be changed or deleted.");
        return out;
    }
    for (RowBuffer::RowId id : rows.deleted()) {
        std::vector<std::pair<std::size_t, Value>> values;
        const std::string sql = "DELETE FROM " + w.table() + w.where(rows, id, values);
        if (!w.run(sql, values, out, QStringLiteral("A deleted row"))) return out;
    }
    for (std::size_t index = 0; index < rows.rowCount(); ++index) {
        const RowBuffer::RowId id = rows.idAt(index);
        const RowStatus status = rows.status(id);
        const QString what = QStringLiteral("Row %1").arg(index + 1);
        std::vector<std::pair<std::size_t, Value>> values;
        if (status == RowStatus::DataModified) {
            std::string sql = "UPDATE " + w.table() + " SET ";
            bool first = true;
            for (std::size_t c = 0; c < n; ++c) {
                if (!rows.modified(id, c)) continue;
                if (!first) sql += ", ";
                first = false;
                sql += w.name(c) + " = ?";
                values.emplace_back(c, rows.current(id, c));
            }
            sql += w.where(rows, id, values, true);
            if (!w.run(sql, values, out, what)) return out;
        } else if (status == RowStatus::NewModified) {
            std::string names, marks;
            for (std::size_t c = 0; c < n; ++c) {
                if (!rows.modified(id, c)) continue;
                if (!names.empty()) {
                    names += ", ";
                    marks += ", ";
                }
                names += w.name(c);
                marks += "?";
                values.emplace_back(c, rows.current(id, c));
            }
            const std::string sql = "INSERT INTO " + w.table() + " (" + names + ") VALUES (" + marks + ")";
            if (!w.run(sql, values, out, what)) return out;
        }
    }
    return out;
}

}  // namespace grid
