#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

#include "odbc_test_env.h"

// The data sources the grid's tests run on, and SQL run on a connection of the test's own: what a
// test needs of the database beside the engine, with nothing of a screen.
namespace gridtest {

enum class Dbms { SQLite, PostgreSQL, MariaDB };

struct Source {
    const char* label;
    Dbms dbms;
    const char* dsn;
    testenv::Login (*login)();
};

inline void PrintTo(const Source& s, std::ostream* out) { *out << s.label; }

const Source& sqlite();
const Source& postgres();
const Source& mariadb();

// A name no other test process running beside this one uses: base plus the process id.
QString unique(const QString& base);

// DBParm for the source, as the connect dialog writes it.
QString dbparm(const Source& source);

// Runs each statement on a connection of its own (auto-commit on); a failure names the statement.
::testing::AssertionResult exec(const Source& source, const QStringList& statements);
// Runs one statement on a connection of its own that waits at most a moment for a lock (SQLite's
// busy timeout; the servers' lock waits are not shortened); false when it failed.
bool writesAtOnce(const Source& source, const QString& sql);
// The rows a query returns on a connection of its own, each row's values joined with "|", NULL as "<null>".
QStringList query(const Source& source, const QString& select);

}  // namespace gridtest
