#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "grid/definition.h"
#include "grid/sql_text.h"
#include "grid/transaction.h"
#include "grid/updater.h"
#include "odbc/core/connection.h"
#include "odbc/core/statement.h"

namespace grid {

namespace {

// Catalog, schema and table of the FROM name, each as the catalog functions want it: a quoted part
// exactly, a plain one folded as the server folds names it stores.
struct CatalogName {
    std::optional<std::string> catalog, schema;
    std::string table;
};

QString folded(const NamePart& part, int identifierCase) {
    if (part.quoted) return part.text;
    if (identifierCase == SQL_IC_LOWER) return part.text.toLower();
    if (identifierCase == SQL_IC_UPPER) return part.text.toUpper();
    return part.text;
}

CatalogName catalogName(const FromTable& from, const DriverTraits& traits) {
    CatalogName out;
    const auto& p = from.parts;
    auto text = [&](std::size_t i) { return folded(p[i], traits.identifierCase).toStdString(); };
    out.table = text(p.size() - 1);
    if (p.size() == 3) {
        out.catalog = text(0);
        out.schema = text(1);
    } else if (p.size() == 2) {
        (traits.schemas ? out.schema : out.catalog) = text(0);
    }
    return out;
}

// Names from one column of a catalog result set, in order.
std::vector<QString> namesFrom(odbc::Statement& statement, SQLUSMALLINT column, SQLUSMALLINT pseudoColumn = 0) {
    std::vector<QString> names;
    while (statement.fetch().ok()) {
        if (pseudoColumn) {
            std::optional<std::string> pseudo;
            statement.getText(pseudoColumn, pseudo);
            if (pseudo && *pseudo == std::to_string(SQL_PC_PSEUDO)) continue;
        }
        std::optional<std::string> name;
        if (statement.getText(column, name).ok() && name) names.push_back(QString::fromStdString(*name));
    }
    statement.closeCursor();
    return names;
}

// Marks the named columns as the key; false (and nothing marked) unless every one is in the result.
bool markKey(GridDefinition& d, const std::vector<QString>& names) {
    if (names.empty()) return false;
    std::vector<int> found;
    for (const QString& name : names) {
        const int at = d.columnIndex(name);
        if (at < 0) return false;
        found.push_back(at);
    }
    for (int at : found) d.columns[static_cast<std::size_t>(at)].key = true;
    return true;
}

}  // namespace

QString Transaction::SyntaxFromSQL(const QString& select, const QString& style, QString& error) {
    lastSyntaxError_.clear();
    auto refuse = [&](const QString& why) {
        error = why;
        lastSyntaxError_ = why;
        return QString();
    };
    GridDefinition d;
    QString why;
    if (!parseStyle(style, d, why)) return refuse(why);
    if (select.trimmed().isEmpty()) return refuse(QStringLiteral("There is no SELECT statement to build the grid from."));
    if (lost_ && !busy() && Reconnect() != 0)
        return refuse(QStringLiteral("The connection to the server was lost, and connecting again failed: %1").arg(SQLErrText));
    if (!connected()) {
        fail(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return refuse(QStringLiteral("The transaction object is not connected: connect it before building a grid."));
    }
    const DriverTraits traits = this->traits();
    const bool sqlite = traits.dbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
    if (!acquire(why)) {
        fail(QStringLiteral("HY010"), why);
        return refuse(why);
    }
    struct Loan {
        Transaction& t;
        ~Loan() {
            t.release();
            t.endReadTransaction();
        }
    } loan{*this};

    odbc::Statement statement(*connection_);
    odbc::Result r = statement.valid() ? statement.prepare(select.toStdString()) : statement.allocation();
    SQLSMALLINT count = 0;
    if (r.ok()) r = statement.numResultCols(count);
    if (!r.ok()) {
        report(r);
        statement.closeCursor();  // psqlODBC frees the failed description only here
        return refuse(QStringLiteral("The database did not accept the SELECT statement: %1").arg(SQLErrText));
    }
    if (count <= 0) {
        fail(QString(), QStringLiteral("The statement returns no columns."));
        return refuse(QStringLiteral("The statement returns no columns: a grid is built from a SELECT."));
    }
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        odbc::ColumnDescription description;
        r = statement.describeColumn(i, description);
        if (!r.ok()) {
            report(r);
            return refuse(QStringLiteral("The columns of the SELECT statement could not be described: %1").arg(SQLErrText));
        }
        ColumnDef c;
        c.name = QString::fromStdString(description.name);
        if (c.name.isEmpty()) c.name = QStringLiteral("column%1").arg(i);
        c.sqlType = description.sqlType;
        c.size = description.columnSize;
        c.decimals = description.decimalDigits;
        c.nullable = description.nullable;
        // SQLite keeps any value under any declared type, and a STRICT table's refusal names the
        // column and the value better than a check here could.
        c.typeChecked = !sqlite;
        d.columns.push_back(c);
    }
    statement.closeCursor();  // psqlODBC frees the description only here, not in SQLFreeHandle
    statement.free();
    d.select = select;

    if (const std::optional<FromTable> from = singleTableOf(select)) {
        const CatalogName name = catalogName(*from, traits);
        d.updateCatalog = QString::fromStdString(name.catalog.value_or(std::string()));
        d.updateSchema = QString::fromStdString(name.schema.value_or(std::string()));
        d.updateTable = QString::fromStdString(name.table);
        odbc::Statement catalog(*connection_);
        bool keyed = catalog.primaryKeys(name.catalog, name.schema, name.table).ok() &&
                     markKey(d, namesFrom(catalog, 4));
        if (keyed) {
            d.keySource = KeySource::PrimaryKey;
        } else {
            keyed = catalog.specialColumns(SQL_BEST_ROWID, name.catalog, name.schema, name.table, SQL_SCOPE_CURROW,
                                           SQL_NULLABLE)
                        .ok() &&
                    markKey(d, namesFrom(catalog, 2, 8));
            d.keySource = keyed ? KeySource::RowId : KeySource::AllColumns;
        }
        if (!keyed && std::none_of(d.columns.begin(), d.columns.end(), identifiesRow)) {
            // Nothing could tell one row from another: read-only.
            d.updateTable.clear();
            d.updateSchema.clear();
            d.updateCatalog.clear();
        }
    }
    succeed();
    return d.toText();
}

QString SyntaxFromSQL(Transaction& transaction, const QString& select, const QString& style, QString& error) {
    return transaction.SyntaxFromSQL(select, style, error);
}

}  // namespace grid
