#include "table_catalog.h"

#include <QSet>

#include "grid/definition.h"
#include "grid/driver_traits.h"
#include "odbc/core/connection.h"
#include "odbc/core/identifier_rules.h"
#include "odbc/core/statement.h"

#include <vector>

bool CatalogScope::isCurrent(const TableEntry& entry) const {
    const bool catalogOk = entry.catalog.isEmpty() || catalog.isEmpty() || entry.catalog == catalog;
    const bool schemaOk = entry.schema.isEmpty() || schema.isEmpty() || entry.schema == schema;
    return catalogOk && schemaOk;
}

namespace {

QString shared(const QList<TableEntry>& listed, QString TableEntry::*part) {
    QSet<QString> values;
    for (const TableEntry& entry : listed)
        values.insert(entry.*part);
    return values.size() == 1 ? *values.begin() : QString();
}

}  // namespace

CatalogScope CatalogScope::of(odbc::Connection& connection, const QList<TableEntry>& listed) {
    CatalogScope scope;
    std::string text;
    // SQLite names its database by file path here while its catalog calls say "main" or nothing: a
    // value shared by every listed table is the current one whatever the driver calls it.
    scope.catalog = shared(listed, &TableEntry::catalog);
    if (scope.catalog.isEmpty() && connection.getInfo(SQL_DATABASE_NAME, text).ok())
        scope.catalog = QString::fromStdString(text);
    scope.schema = shared(listed, &TableEntry::schema);
    if (scope.schema.isEmpty() && grid::dbmsOf(connection) == grid::Dbms::PostgreSQL) {
        odbc::Statement statement(connection);
        std::optional<std::string> value;
        if (statement.valid() && statement.execDirect("SELECT current_schema()").ok() &&
            statement.fetch().ok() && statement.getText(1, value).ok() && value)
            scope.schema = QString::fromStdString(*value);
    }
    return scope;
}

QStringList displayNames(const QList<TableEntry>& entries, const CatalogScope& scope) {
    QHash<QString, int> bareCount;
    for (const TableEntry& entry : entries)
        if (scope.isCurrent(entry))
            ++bareCount[entry.name];
    QStringList names;
    for (const TableEntry& entry : entries) {
        if (scope.isCurrent(entry) && bareCount.value(entry.name) == 1) {
            names << entry.name;
        } else if (!entry.schema.isEmpty() && (entry.catalog.isEmpty() || entry.catalog == scope.catalog)) {
            names << entry.schema + '.' + entry.name;
        } else {
            QStringList parts;
            for (const QString& part : {entry.catalog, entry.schema, entry.name})
                if (!part.isEmpty())
                    parts << part;
            names << parts.join('.');
        }
    }
    return names;
}

QString fromName(const TableEntry& table, const CatalogScope& scope, const odbc::IdentifierRules& rules) {
    const bool otherCatalog = !table.catalog.isEmpty() && !scope.catalog.isEmpty() && table.catalog != scope.catalog;
    const bool otherSchema = !table.schema.isEmpty() && !scope.schema.isEmpty() && table.schema != scope.schema;
    return QString::fromStdString(
        rules.qualified(otherCatalog ? table.catalog.toStdString() : std::string(),
                        otherCatalog || otherSchema ? table.schema.toStdString() : std::string(),
                        table.name.toStdString()));
}

QString selectStatement(const QStringList& columns, const TableEntry& table, const CatalogScope& scope,
                        const odbc::IdentifierRules& rules) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted << QString::fromStdString(rules.quoted(column.toStdString()));
    return QStringLiteral("SELECT ") + quoted.join(',') + QStringLiteral(" FROM ") + fromName(table, scope, rules);
}

QString exactPattern(const QString& name, const QString& escape) {
    if (escape.isEmpty())
        return name;
    QString pattern;
    for (const QChar c : name) {
        if (c == '_' || c == '%' || QString(c) == escape)
            pattern += escape;
        pattern += c;
    }
    return pattern;
}

QString writableOnlyAs(const QString& definition, const TableEntry& table) {
    QString error;
    std::optional<grid::GridDefinition> d = grid::parseDefinition(definition, error);
    if (!d || !d->updatable())
        return definition;
    // A bare part names the current scope, where the table's own SELECT leaves its name bare too.
    const auto same = [](const QString& target, const QString& own) { return target.isEmpty() || target == own; };
    if (!table.name.isEmpty() && d->updateTable == table.name && same(d->updateSchema, table.schema) &&
        same(d->updateCatalog, table.catalog))
        return definition;
    d->updateTable.clear();
    d->updateSchema.clear();
    d->updateCatalog.clear();
    return d->toText();
}

namespace {

// Runs a query whose one value is 1 or 0, the names bound as parameters: they come from the catalog
// and may hold anything.
bool answersOne(odbc::Connection& connection, const char* sql, const std::vector<QString>& names) {
    odbc::Statement statement(connection);
    if (!statement.valid() || !statement.prepare(sql).ok())
        return false;
    std::vector<std::u16string> texts;
    texts.reserve(names.size());
    std::vector<SQLLEN> lengths(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        texts.push_back(names[i].toStdU16String());
        lengths[i] = static_cast<SQLLEN>(texts[i].size() * sizeof(char16_t));
        if (!statement
                 .bindParameter(static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                std::max<SQLULEN>(texts[i].size(), 1), 0, texts[i].data(), lengths[i], &lengths[i])
                 .ok())
            return false;
    }
    std::optional<std::string> value;
    const bool one = statement.execute().ok() && statement.fetch().ok() && statement.getText(1, value).ok() && value &&
                     *value == "1";
    statement.closeCursor();
    return one;
}

}  // namespace

bool serverSaysReadOnly(odbc::Connection& connection, const TableEntry& table) {
    if (table.name.isEmpty())
        return false;
    const grid::Dbms dbms = grid::dbmsOf(connection);
    if (dbms == grid::Dbms::SQLite) {
        // Even a view with INSTEAD OF triggers: SQLite counts no row changed through them, so no save
        // of its rows could ever be confirmed.
        return answersOne(connection,
                          "SELECT CASE WHEN EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ? "
                          "COLLATE NOCASE) THEN 1 ELSE 0 END",
                          {table.name});
    }
    if (dbms == grid::Dbms::PostgreSQL) {
        // A view with an INSTEAD OF trigger is updatable through it though the view itself is not.
        return answersOne(connection,
                          "SELECT CASE WHEN EXISTS (SELECT 1 FROM information_schema.views WHERE table_schema = "
                          "COALESCE(NULLIF(?, ''), current_schema()) AND table_name = ? AND is_updatable = 'NO' AND "
                          "is_trigger_updatable = 'NO') OR EXISTS (SELECT 1 FROM pg_catalog.pg_matviews WHERE "
                          "schemaname = COALESCE(NULLIF(?, ''), current_schema()) AND matviewname = ?) THEN 1 ELSE 0 END",
                          {table.schema, table.name, table.schema, table.name});
    }
    if (dbms == grid::Dbms::MariaDB) {
        // The database is the catalog here.
        const QString database = table.catalog.isEmpty() ? table.schema : table.catalog;
        return answersOne(connection,
                          "SELECT CASE WHEN EXISTS (SELECT 1 FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
                          "COALESCE(NULLIF(?, ''), DATABASE()) AND TABLE_NAME = ? AND IS_UPDATABLE = 'NO') THEN 1 "
                          "ELSE 0 END",
                          {database, table.name});
    }
    return false;
}
