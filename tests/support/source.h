#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "odbc_test_env.h"

// The tests' one vocabulary for a data source, and for SQL run on a connection of the test's own
// beside the program.

enum class Dbms { SQLite, PostgreSQL, MariaDB };

// A data source a test reaches: its kind of database, its DSN and its login. The three shared ones
// are sqlite(), postgres() and mariadb(); a data source a test makes for itself (a DSN it adds, a
// server of its own, another login) is a Source as well.
struct Source {
    const char* label;
    Dbms dbms;
    const char* dsn;  // must outlive the Source
    std::function<testenv::Login()> login;
    // The database the server reports for the connection (the table picker's title names it after
    // "@"); empty where a test does not say.
    std::function<QString()> database = [] { return QString(); };
};

inline std::string PrintToString(const Source& source) { return source.label; }
inline void PrintTo(const Source& source, std::ostream* out) { *out << source.label; }

// The private odbc.ini's SQLite file, and the PostgreSQL and MariaDB servers scripts/servers runs.
// The servers' logins come from the environment (eval "$(scripts/servers env)").
const Source& sqlite();
const Source& postgres();
const Source& mariadb();

// DBParm for the source, as the connect dialog writes it.
QString dbparm(const Source& source);

// How long a statement run beside the program waits for a lock the program holds.
enum class LockWait {
    AsTheServerDoes,
    // On SQLite a moment (its busy timeout cut to 50 ms); the servers wait as they do.
    AMoment,
};

// Runs each statement in order on a connection of the test's own, auto-commit on, reading whatever
// rows one returns. A failure names the statement and the driver's records; the statements after it
// do not run.
::testing::AssertionResult exec(const Source& source, const QStringList& statements,
                                LockWait wait = LockWait::AsTheServerDoes);

// The rows a query returns on a connection of the test's own, each row's values joined with "|",
// NULL as "<null>". When it cannot run: a test failure, and no rows.
QStringList query(const Source& source, const QString& select);

// A suffix (the process id) that keeps one test process's objects apart from those of the processes
// running beside it; unique(base) is base, "_" and the suffix.
QString uniqueSuffix();
QString unique(const QString& base);
