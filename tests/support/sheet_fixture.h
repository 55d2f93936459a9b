#pragma once

#include <QString>
#include <QStringList>

#include "app_fixture.h"
#include "source.h"

class WColumn;

// A SQLite table (id INTEGER PRIMARY KEY, label VARCHAR(20)) of the test data source holding rows
// 1..rows labelled "row N", made anew.
void makeNumberedSqliteTable(const QString& name, int rows);

// The program connected to a real data source through its connect dialog, ready to open table sheets
// from the picker as the user does.
class SheetFixture {
public:
    explicit SheetFixture(const Source& source = sqlite());

    AppState& state() { return app.state(); }
    MUtama& menu() { return app.menu(); }
    WUtama& frame() { return app.frame(); }
    ScriptedDialogs& dialogs() { return app.dialogs; }
    const Source& source() const { return source_; }

    // Opens the listed table in a sheet and waits for its first retrieval to end.
    WColumn* open(const QString& table, bool form = false);
    // Waits until the sheet's grid is idle (its first retrieval started and ended).
    static void settle(WColumn* sheet);

    AppFixture app;

private:
    const Source& source_;
};
