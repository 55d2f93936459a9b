#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "qt_printers.h"
#include "scripted_dialogs.h"
#include "source.h"

namespace gridtest {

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
    // How open() puts the grid on the screen before it retrieves: not at all, shown, shown and
    // exposed, or shown as the active window.
    enum class Window { Hidden, Shown, Exposed, Active };
    // The grid resized to size (when given) and put on the screen as asked; fails the test when it
    // does not get there.
    void show(Window window, QSize size = QSize());
    // The start of most grid tests: define over select in style, show as asked, and Retrieve, which
    // must bring rows rows (-1: any number, but not fail); then, for a grid on the screen, the events
    // the retrieval left are handled.
    void open(const QString& select, const QString& style, long rows, Window window = Window::Hidden, QSize size = QSize());
    QString column(int row, int column) const { return grid->GetItem(row, column).value_or(QStringLiteral("<null>")); }

    static const QString kGrid;
    static const QString kForm;

    ScriptedDialogs dialogs;
    grid::Transaction sqlca;
    std::unique_ptr<grid::DataGrid> grid;
    QStringList tables;
};

}  // namespace gridtest
