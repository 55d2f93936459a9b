#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/table_entry.h"

namespace odbc {
class Connection;
class IdentifierRules;
}  // namespace odbc

// Where bare names resolve on the connection: its current database (catalog) and schema.
struct CatalogScope {
    QString catalog;
    QString schema;

    bool isCurrent(const TableEntry& entry) const;
    // Reads the scope of a live connection; listed is what the catalog returned, used where the
    // driver names no current database or schema and every table shares one.
    static CatalogScope of(odbc::Connection& connection, const QList<TableEntry>& listed);
};

// The names the table list shows: the bare name where it names one table in the current scope,
// schema.name (or catalog.name) otherwise.
QStringList displayNames(const QList<TableEntry>& entries, const CatalogScope& scope);

// "SELECT c1,c2 FROM t": names as the driver returned them, quoted only where they are not plain,
// the table qualified only where it lies outside the current scope.
QString selectStatement(const QStringList& columns, const TableEntry& table, const CatalogScope& scope,
                        const odbc::IdentifierRules& rules);

// The table's name as a FROM clause names it: quoted only where it is not plain, qualified only
// where it lies outside the current scope.
QString fromName(const TableEntry& table, const CatalogScope& scope, const odbc::IdentifierRules& rules);

// A catalog-function pattern that matches exactly this name.
QString exactPattern(const QString& name, const QString& escape);

// True when the server says the rows of this object cannot be changed through it: a view it cannot
// update (on SQLite every view), a materialized view. False when it says
// they can, or says nothing.
bool serverSaysReadOnly(odbc::Connection& connection, const TableEntry& table);

// The grid definition text with its update target kept only when it is this table; any other
// target leaves the grid read-only.
QString writableOnlyAs(const QString& definition, const TableEntry& table);
