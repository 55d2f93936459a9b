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

// Columns the table's SQLColumns rows say take no NULL. The table argument is a search pattern, so
// rows of other tables it matches are passed over.
void markNotNull(odbc::Statement& statement, GridDefinition& d, const std::string& table) {
    while (statement.fetch().ok()) {
        std::optional<std::string> from, column, nullable;
        statement.getText(3, from);
        statement.getText(4, column);
        statement.getText(11, nullable);
        if (!from || *from != table || !column || !nullable || *nullable != std::to_string(SQL_NO_NULLS)) continue;
        const int at = d.columnIndex(QString::fromStdString(*column));
        if (at >= 0) d.columns[static_cast<std::size_t>(at)].nullable = SQL_NO_NULLS;
    }
    statement.closeCursor();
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

// The table's unique indexes, each with its columns in order, as SQLStatistics lists them.
std::vector<std::pair<std::string, std::vector<QString>>> uniqueIndexes(odbc::Statement& statement) {
    std::vector<std::pair<std::string, std::vector<QString>>> indexes;
    while (statement.fetch().ok()) {
        std::optional<std::string> nonUnique, index, type, column;
        statement.getText(4, nonUnique);
        statement.getText(6, index);
        statement.getText(7, type);
        statement.getText(9, column);
        if (!index || !column || !nonUnique || *nonUnique != "0" || (type && *type == std::to_string(SQL_TABLE_STAT)))
            continue;
        auto at = std::find_if(indexes.begin(), indexes.end(), [&](const auto& i) { return i.first == *index; });
        if (at == indexes.end()) at = indexes.insert(indexes.end(), {*index, {}});
        at->second.push_back(QString::fromStdString(*column));
    }
    statement.closeCursor();
    return indexes;
}

// A unique index whose columns the result holds and take no NULL; false when there is none. A
// nullable column admits any number of NULLs under a unique index, so such an index tells nothing
// of the rows holding one.
bool markUniqueIndex(GridDefinition& d, const std::vector<std::pair<std::string, std::vector<QString>>>& indexes,
                     const std::vector<std::string>& partial) {
    for (const auto& [index, names] : indexes) {
        if (std::find(partial.begin(), partial.end(), index) != partial.end()) continue;
        const bool usable = std::all_of(names.begin(), names.end(), [&](const QString& name) {
            const int at = d.columnIndex(name);
            return at >= 0 && d.columns[static_cast<std::size_t>(at)].nullable == SQL_NO_NULLS;
        });
        if (usable && markKey(d, names)) return true;
    }
    return false;
}

std::string pgQuoted(const std::string& part) {
    std::string out = "\"";
    for (char ch : part) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

std::string pgRelation(const CatalogName& name) {
    return (name.schema ? pgQuoted(*name.schema) + "." : std::string()) + pgQuoted(name.table);
}

// The first column of each row a query with text parameters returns.
std::vector<std::string> textQuery(odbc::Connection& connection, const std::string& sql, std::vector<std::string> args) {
    odbc::Statement statement(connection);
    std::vector<SQLLEN> lengths(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(args[i].size());
        if (!statement.bindParameter(static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                     std::max<SQLULEN>(args[i].size(), 1), 0, args[i].data(), lengths[i], &lengths[i])
                 .ok())
            return {};
    }
    std::vector<std::string> out;
    if (!statement.execDirect(sql).ok()) return out;
    for (const QString& value : namesFrom(statement, 1)) out.push_back(value.toStdString());
    return out;
}

// Whether the PostgreSQL relation's rows carry xmin: a table's do, a view's do not.
bool pgHasRowVersions(odbc::Connection& connection, const CatalogName& name) {
    const std::vector<std::string> kind =
        textQuery(connection, "SELECT relkind FROM pg_catalog.pg_class WHERE oid = pg_catalog.to_regclass(?)", {pgRelation(name)});
    return !kind.empty() && (kind[0] == "r" || kind[0] == "p");
}

// Whether an update of the table changes only the columns it sets: no trigger, rule, generated
// column or ON UPDATE default changes more. False where it cannot be told.
bool writesOnlyWhatIsSet(odbc::Connection& connection, Dbms dbms, const CatalogName& name) {
    std::vector<std::string> found;
    if (dbms == Dbms::SQLite) {
        // An attached database's catalog is its own: not looked into.
        if (name.catalog || name.schema) return false;
        found = textQuery(connection,
                          "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE) + "
                          "(SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3)) + "
                          "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE) * -1",
                          {name.table, name.table, name.table});
        return found.size() == 1 && found[0] == "-1";
    }
    if (dbms == Dbms::PostgreSQL) {
        found = textQuery(connection,
                          "SELECT (SELECT count(*) FROM pg_catalog.pg_trigger WHERE tgrelid = r AND NOT tgisinternal) + "
                          "(SELECT count(*) FROM pg_catalog.pg_rewrite WHERE ev_class = r) + "
                          "(SELECT count(*) FROM pg_catalog.pg_attribute WHERE attrelid = r AND attgenerated <> '' AND NOT attisdropped) "
                          "FROM (SELECT c.oid AS r FROM pg_catalog.pg_class c WHERE c.oid = pg_catalog.to_regclass(?) AND c.relkind = 'r') t",
                          {pgRelation(name)});
        return found.size() == 1 && found[0] == "0";
    }
    if (dbms == Dbms::MariaDB) {
        const std::string schema = name.catalog ? "?" : "DATABASE()";
        std::vector<std::string> args;
        auto both = [&] {
            if (name.catalog) args.push_back(*name.catalog);
            args.push_back(name.table);
        };
        both();
        both();
        both();
        found = textQuery(connection,
                          "SELECT (SELECT count(*) FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = " + schema +
                              " AND EVENT_OBJECT_TABLE = ?) + (SELECT count(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                              schema + " AND TABLE_NAME = ? AND (EXTRA LIKE '%GENERATED%' OR EXTRA LIKE '%on update%')) - "
                              "(SELECT count(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = " + schema +
                              " AND TABLE_NAME = ? AND TABLE_TYPE = 'BASE TABLE')",
                          args);
        return found.size() == 1 && found[0] == "-1";
    }
    return false;
}

// The unique indexes of the table that hold for only some rows (a WHERE clause) or over expressions,
// which the catalog lists like any other: neither identifies a row by its columns.
std::vector<std::string> partialIndexes(odbc::Connection& connection, Dbms dbms, const CatalogName& name) {
    std::string sql;
    std::vector<std::string> args;
    if (dbms == Dbms::SQLite) {
        sql = "SELECT il.name FROM pragma_index_list(?, ?) il WHERE il.\"unique\" AND (il.partial OR EXISTS "
              "(SELECT 1 FROM pragma_index_xinfo(il.name, ?) x WHERE x.key AND x.cid < 0))";
        const std::string schema = name.catalog.value_or(name.schema.value_or("main"));
        args = {name.table, schema, schema};
    } else if (dbms == Dbms::PostgreSQL) {
        sql = "SELECT ci.relname FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class ci ON ci.oid = i.indexrelid "
              "WHERE i.indrelid = pg_catalog.to_regclass(?) AND (i.indpred IS NOT NULL OR i.indexprs IS NOT NULL)";
        args = {pgRelation(name)};
    } else {
        return {};
    }
    return textQuery(connection, sql, args);
}

// The FROM table's name with every part in SQL's double quotes, for statements of SQLite's own.
QString quotedName(const FromTable& from) {
    QString qualified;
    for (const NamePart& part : from.parts) {
        if (!qualified.isEmpty()) qualified += QLatin1Char('.');
        qualified += QLatin1Char('"') + QString(part.text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    return qualified;
}

// SQLite's one exception to keeping any value: a lone INTEGER PRIMARY KEY of a table with a rowid
// is that rowid, and refuses anything but a whole number ("datatype mismatch"), so it is checked as
// it is typed.
void checkRowIdAlias(odbc::Connection& connection, const FromTable& from, GridDefinition& d,
                     const std::vector<std::string>& typeNames) {
    if (std::count_if(d.columns.begin(), d.columns.end(), [](const ColumnDef& c) { return c.key; }) != 1) return;
    const auto key = std::find_if(d.columns.begin(), d.columns.end(), [](const ColumnDef& c) { return c.key; });
    const std::size_t at = static_cast<std::size_t>(key - d.columns.begin());
    if (at >= typeNames.size() || QString::fromStdString(typeNames[at]).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0) return;
    const QString qualified = quotedName(from);
    // A WITHOUT ROWID table has no rowid to alias: its INTEGER key keeps text like any column.
    odbc::Statement probe(connection);
    const bool hasRowId = probe.prepare((QStringLiteral("SELECT rowid FROM ") + qualified).toStdString()).ok();
    probe.closeCursor();
    if (hasRowId) key->typeChecked = true;
}

// The name SQLite's rowid answers to in this table: rowid unless a column of the table takes that
// name, then _rowid_, then oid; empty for a view, a WITHOUT ROWID table or a table whose columns take
// all three.
QString sqliteRowId(odbc::Connection& connection, const FromTable& from, const CatalogName& name) {
    odbc::Statement tables(connection);
    bool table = false;
    if (tables.tables(name.catalog, name.schema, name.table, std::string("TABLE")).ok()) {
        while (tables.fetch().ok()) {
            std::optional<std::string> found;
            tables.getText(3, found);
            if (found && QString::fromStdString(*found).compare(QString::fromStdString(name.table), Qt::CaseInsensitive) == 0)
                table = true;
        }
        tables.closeCursor();
    }
    if (!table) return {};
    const QString qualified = quotedName(from);
    odbc::Statement all(connection);
    SQLSMALLINT count = 0;
    if (!all.prepare((QStringLiteral("SELECT * FROM ") + qualified).toStdString()).ok() || !all.numResultCols(count).ok())
        return {};
    std::vector<QString> columns;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        odbc::ColumnDescription description;
        if (all.describeColumn(i, description).ok()) columns.push_back(QString::fromStdString(description.name).toLower());
    }
    all.closeCursor();
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        if (std::find(columns.begin(), columns.end(), QLatin1String(candidate)) != columns.end()) continue;
        // A WITHOUT ROWID table answers to none of them.
        odbc::Statement probe(connection);
        const bool has = probe.prepare((QStringLiteral("SELECT %1 FROM ").arg(QLatin1String(candidate)) + qualified).toStdString()).ok();
        probe.closeCursor();
        return has ? QLatin1String(candidate) : QString();
    }
    return {};
}

// What SQLite stores of a value sent into a column of this declared type, by its affinity rules: a
// TEXT or BLOB column keeps any value as it is, an INTEGER column a whole number. A column without
// a declared type may be an expression, whose affinity is not told: unknown.
ColumnDef::Stored sqliteStored(const std::string& declared) {
    const QString type = QString::fromStdString(declared).toUpper();
    if (type.isEmpty()) return ColumnDef::Stored::Unknown;
    if (type.contains(QLatin1String("INT"))) return ColumnDef::Stored::Integers;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("BLOB")))
        return ColumnDef::Stored::AsSent;
    return ColumnDef::Stored::Unknown;
}

// Types the server has no exact "=" for: a change to them is checked by reading the row again.
// psqlODBC names the types it has no entry for (json, point, ...) "unknown"; reading those again is
// right whether they have one or not.
bool comparesWithEquals(const std::string& typeName) {
    QString type = QString::fromStdString(typeName).toLower();
    for (const char* name : {"unknown", "json", "xml", "point", "line", "lseg", "box", "path", "polygon", "circle"})
        if (type == QLatin1String(name)) return false;
    return true;
}

std::string typeName(odbc::Statement& statement, SQLUSMALLINT column) {
    std::string name;
    return statement.columnText(column, SQL_DESC_TYPE_NAME, name).ok() ? name : std::string();
}

}  // namespace

QString Transaction::SyntaxFromSQL(const QString& select, const QString& style, QString& error) {
    lastSyntaxError_.clear();
    auto giveUp = [&](const QString& why) {
        error = why;
        lastSyntaxError_ = why;
        return QString();
    };
    GridDefinition d;
    QString why;
    if (!parseStyle(style, d, why)) return giveUp(why);
    if (select.trimmed().isEmpty()) return giveUp(QStringLiteral("There is no SELECT statement to build the grid from."));
    if (!connectAgainIfLost())
        return giveUp(QStringLiteral("The connection to the server was lost, and connecting again failed: %1").arg(SQLErrText));
    if (!connected()) {
        refuse(QStringLiteral("08003"), QStringLiteral("The transaction object is not connected."));
        return giveUp(QStringLiteral("The transaction object is not connected: connect it before building a grid."));
    }
    const DriverTraits traits = this->traits();
    const bool sqlite = traits.dbms == Dbms::SQLite;
    ConnectionLoan loan(*this, ConnectionLoan::Use::Describe);
    if (!loan) {
        refuse(QStringLiteral("HY010"), loan.whyNot());
        return giveUp(loan.whyNot());
    }

    odbc::Statement statement(*connection_);
    odbc::Result r = statement.valid() ? statement.prepare(select.toStdString()) : statement.allocation();
    SQLSMALLINT count = 0;
    if (r.ok()) r = statement.numResultCols(count);
    if (!r.ok()) {
        report(r);
        statement.closeCursor();  // psqlODBC frees the failed description only here
        return giveUp(QStringLiteral("The database did not accept the SELECT statement: %1").arg(SQLErrText));
    }
    if (count <= 0) {
        refuse(QString(), QStringLiteral("The statement returns no columns."));
        return giveUp(QStringLiteral("The statement returns no columns: a grid is built from a SELECT."));
    }
    std::vector<std::string> typeNames;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        odbc::ColumnDescription description;
        r = statement.describeColumn(i, description);
        if (!r.ok()) {
            report(r);
            return giveUp(QStringLiteral("The columns of the SELECT statement could not be described: %1").arg(SQLErrText));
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
        typeNames.push_back(typeName(statement, i));
        c.comparable = comparesWithEquals(typeNames.back());
        if (sqlite) c.stored = sqliteStored(typeNames.back());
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
        // The SQLite driver describes a result column NOT NULL only for the key: the table's catalog
        // says it for the others, before a unique index over them is weighed.
        if (catalog.columns(name.catalog, name.schema, name.table, std::string("%")).ok()) markNotNull(catalog, d, name.table);
        const QString rowId = sqlite ? sqliteRowId(*connection_, *from, name) : QString();
        d.tableRowId = rowId;
        if (traits.dbms == Dbms::PostgreSQL && pgHasRowVersions(*connection_, name)) d.rowVersion = QStringLiteral("xmin");
        d.writtenOnly = writesOnlyWhatIsSet(*connection_, traits.dbms, name);
        bool keyed = catalog.primaryKeys(name.catalog, name.schema, name.table).ok() &&
                     markKey(d, namesFrom(catalog, 4));
        if (keyed) {
            d.keySource = KeySource::PrimaryKey;
            // A primary key takes no NULL, whatever the driver says of SQLite's rowid alias.
            for (ColumnDef& c : d.columns)
                if (c.key) c.nullable = SQL_NO_NULLS;
            if (sqlite) checkRowIdAlias(*connection_, *from, d, typeNames);
        } else {
            // Only a unique index tells rows apart: SQLSpecialColumns may answer with a non-unique one.
            if (catalog.statistics(name.catalog, name.schema, name.table, SQL_INDEX_UNIQUE, SQL_QUICK).ok()) {
                auto indexes = uniqueIndexes(catalog);
                keyed = !indexes.empty() && markUniqueIndex(d, indexes, partialIndexes(*connection_, traits.dbms, name));
            }
            if (!keyed && !rowId.isEmpty() && !selectWithColumn(select, rowId).isEmpty()) {
                d.rowIdColumn = rowId;
                keyed = true;
            }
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
