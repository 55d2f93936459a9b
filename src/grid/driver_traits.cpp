#include "grid/driver_traits.h"

#include <cstdio>
#include <string>

#include "odbc/core/connection.h"

namespace grid {

namespace {

Dbms dbmsOfName(const QString& name) {
    if (name.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) return Dbms::SQLite;
    if (name.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) return Dbms::PostgreSQL;
    if (name.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) || name.contains(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return Dbms::MariaDB;
    return Dbms::Other;
}

QString dbmsNameOf(odbc::Connection& connection) {
    std::string name;
    return connection.getInfo(SQL_DBMS_NAME, name).ok() ? QString::fromStdString(name) : QString();
}

// "10.11.6-MariaDB-0+deb12u1" against 10.5; MySQL's versions (8.x) are of another line and never pass.
bool atLeastVersion(const std::string& version, int major, int minor) {
    int m = 0, n = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &m, &n) != 2) return false;
    return m > major || (m == major && n >= minor);
}

}  // namespace

Dbms dbmsOf(odbc::Connection& connection) { return dbmsOfName(dbmsNameOf(connection)); }

DriverTraits readDriverTraits(odbc::Connection& connection) {
    DriverTraits t;
    SQLUINTEGER extensions = 0;
    if (connection.getInfo(SQL_GETDATA_EXTENSIONS, extensions).ok()) {
        t.getDataOnBound = (extensions & SQL_GD_BOUND) != 0;
        t.getDataInBlocks = t.getDataOnBound && (extensions & SQL_GD_BLOCK) != 0;
    }
    SQLUINTEGER schemaUsage = 0;
    t.schemas = !connection.getInfo(SQL_SCHEMA_USAGE, schemaUsage).ok() || schemaUsage != 0;
    SQLUSMALLINT identifierCase = 0;
    if (connection.getInfo(SQL_IDENTIFIER_CASE, identifierCase).ok()) t.identifierCase = identifierCase;
    t.dbms = dbmsOf(connection);
    std::string version;
    connection.getInfo(SQL_DBMS_VER, version);
    t.insertReturning = t.dbms == Dbms::PostgreSQL || (t.dbms == Dbms::MariaDB && atLeastVersion(version, 10, 5));
    if (t.dbms == Dbms::MariaDB && atLeastVersion(version, 10, 2)) t.exactTextCollation = QStringLiteral("utf8mb4_nopad_bin");
    t.readsWholeResultInTransaction = t.dbms == Dbms::SQLite;
    // MariaDB Connector/ODBC 3.1 claims SQL_GD_BLOCK, but after SQLSetPos to a later row of the
    // array SQLGetData still reads the first row's value.
    if (t.dbms == Dbms::MariaDB) {
        t.getDataInBlocks = false;
        // It keeps the whole result on the client, so a static cursor costs nothing more.
        t.refetchesRowOfStaticCursor = t.getDataOnBound;
    }
    return t;
}

}  // namespace grid
