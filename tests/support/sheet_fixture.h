#pragma once

#include <QString>
#include <QStringList>

#include "app_fixture.h"
#include "catalog_fixture.h"

class WColumn;

// A SQLite table (id INTEGER PRIMARY KEY, label VARCHAR(20)) of the test data source holding rows
// 1..rows labelled "row N", made anew.
void makeNumberedSqliteTable(const QString& name, int rows);

// The program connected to a real data source through its connect dialog, ready to open table sheets
// from the picker as the user does.
class SheetFixture {
public:
    explicit SheetFixture(const DataSourceCase& source = sqliteCase());

    AppState& state() { return app.state(); }
    MUtama& menu() { return app.menu(); }
    WUtama& frame() { return app.frame(); }
    ScriptedDialogs& dialogs() { return app.dialogs; }
    const DataSourceCase& source() const { return source_; }

    // Opens the listed table in a sheet and waits for its first retrieval to end.
    WColumn* open(const QString& table, bool form = false);
    // Waits until the sheet's grid is idle (its first retrieval started and ended).
    static void settle(WColumn* sheet);
    // The rows of a query on a connection of its own, values joined with "|", NULL as "<null>".
    QStringList query(const QString& select) const;
    void exec(const QStringList& statements) const;

    AppFixture app;

private:
    const DataSourceCase& source_;
};
