#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "sheet_fixture.h"

class WQuery;

// The program connected to a real data source through its connect dialog, with query sheets opened
// as the user opens them, and the test's own connection to read back what the database holds.
class QueryFixture {
public:
    explicit QueryFixture(const DataSourceCase& source = sqliteCase());

    // A new query sheet through the frame's shortcut (Ctrl+Shift+N), once it is connected.
    WQuery* open();
    // Waits until the sheet has connected and runs nothing.
    static bool settle(WQuery* sheet);
    // Runs the text as the user does with Ctrl+Shift+Enter (a script), typed in whole.
    static void run(WQuery* sheet, const QString& text);
    // Rows of a query on a connection of the test's own: values joined with "|", NULL as "<null>".
    QStringList query(const QString& select) const { return sheets.query(select); }
    void exec(const QStringList& statements) const { sheets.exec(statements); }
    ScriptedDialogs& dialogs() { return sheets.dialogs(); }
    const DataSourceCase& source() const { return sheets.source(); }

    SheetFixture sheets;
};

// A name for one test process's table, kept apart from those of the processes beside it.
QString uniqueTable(const char* base);
