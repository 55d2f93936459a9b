#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc_test_env.h"
#include "qt_printers.h"
#include "scripted_dialogs.h"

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

// A test with a connected transaction (auto-commit off), scripted dialogs and a grid over it.
class GridTest : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override;
    void TearDown() override;

    const Source& source() const { return GetParam(); }
    // Drops (if there) and creates a table; it is dropped again after the test.
    void createTable(const QString& name, const QString& columns, const QStringList& inserts = {});
    // A table of ids 1 to rows with a label column of NULLs, made as createTable does; its name,
    // base plus the process id.
    QString createNumberedTable(const QString& base, int rows);
    // For MariaDB: a table whose text takes every Unicode character.
    QString tableOptions() const;
    // SyntaxFromSQL and Create on grid in the given style; fails the test when either fails.
    void define(const QString& select, const QString& style = kGrid);
    QString column(int row, int column) const { return grid->GetItem(row, column).value_or(QStringLiteral("<null>")); }

    static const QString kGrid;
    static const QString kForm;

    ScriptedDialogs dialogs;
    grid::Transaction sqlca;
    std::unique_ptr<grid::DataGrid> grid;
    QStringList tables;
};

}  // namespace gridtest
