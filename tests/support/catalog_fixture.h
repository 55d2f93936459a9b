#pragma once

#include <QString>

#include <functional>
#include <string>

#include "odbc_test_env.h"

// One real data source of the catalog tests: its DSN, login and how its server names things.
struct DataSourceCase {
    const char* label;
    const char* dsn;
    std::function<testenv::Login()> login;
    // What the picker's title shows after "@": the database the server reports.
    std::function<QString()> database;
};

inline std::string PrintToString(const DataSourceCase& c) { return c.label; }
inline void PrintTo(const DataSourceCase& c, std::ostream* os) { *os << c.label; }

const DataSourceCase& sqliteCase();
const DataSourceCase& postgresCase();
const DataSourceCase& mariaDbCase();

// A suffix that keeps one test process's objects apart from those of the processes running beside it.
QString uniqueSuffix();

// Runs one statement on the data source; true when the server accepted it.
bool runsOn(const DataSourceCase& source, const QString& sql, std::string* error = nullptr);
