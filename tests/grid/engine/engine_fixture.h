#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "grid/grid_engine.h"
#include "grid/grid_model.h"
#include "grid/transaction.h"
#include "source.h"

namespace gridtest {

using grid::EngineError;

// A test of the engine alone on a connected transaction (auto-commit off): rows found by the value
// of their first column, never by position, and the table read on a connection of the test's own.
class EngineTest : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override;
    void TearDown() override;

    const Source& source() const { return GetParam(); }
    Dbms dbms() const { return source().dbms; }
    const char* pick(const char* sqliteText, const char* postgresText, const char* mariaText) const {
        return dbms() == Dbms::SQLite ? sqliteText : dbms() == Dbms::PostgreSQL ? postgresText : mariaText;
    }
    // Drops (if there) and creates a table; it is dropped again after the test.
    void createTable(const QString& name, const QString& columns, const QStringList& inserts = {});
    // A table of ids 1 to rows, each with the label "row <id>", a TEXT note and a float.
    QString createNumbered(const QString& base, int rows);
    // The engine's definition over select, on the transaction.
    void define(const QString& select);
    // retrieve() and the wait for its end, as a caller with an event loop has it; the rows, or -1
    // when the retrieval failed or was refused (error() then says why).
    long retrieve();
    const std::optional<EngineError>& error() const { return error_; }

    // The row whose first column holds key; 0 when none does.
    long rowOf(const QString& key) const;
    QString value(long row, int column) const { return model().item(row, column).value_or(QStringLiteral("<null>")); }
    // Typed into a cell, as the views hand the text over: checked and kept, or the test fails.
    void type(long row, int column, const QString& text);
    long insertRow();
    void deleteRow(long row);
    // Every row of the engine, "|"-joined, sorted; every row of the table, the same way.
    QStringList engineRows() const;
    QStringList table(const QString& t) const;
    QString count(const QString& t, const QString& where) const;

    // The server's number for this test's session, asked through its connection.
    QString sessionId();
    // The server ends that session (pg_terminate_backend, KILL), asked from a connection of the
    // test's own as an administrator or a restarted backend would; returns once the session is gone.
    ::testing::AssertionResult endSession(const QString& id);
    ::testing::AssertionResult endSession() { return endSession(sessionId()); }

    grid::GridModel& model() { return engine.model(); }
    const grid::GridModel& model() const { return engine.model(); }

    grid::Transaction sqlca;
    grid::GridEngine engine;
    QStringList tables;

private:
    std::optional<EngineError> error_;
};

}  // namespace gridtest
