#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "sheet_fixture.h"

class WQuery;

// The program connected to a real data source through its connect dialog, with query sheets opened
// as the user opens them; what the database holds is read back with query(source(), ...).
class QueryFixture {
public:
    explicit QueryFixture(const Source& source = sqlite());

    // A new query sheet through the frame's shortcut (Ctrl+Shift+N), once it is connected.
    WQuery* open();
    // Waits until the sheet has connected and runs nothing.
    static bool settle(WQuery* sheet);
    // Runs the text as the user does with Ctrl+Shift+Enter (a script), typed in whole.
    static void run(WQuery* sheet, const QString& text);
    ScriptedDialogs& dialogs() { return sheets.dialogs(); }
    const Source& source() const { return sheets.source(); }

    SheetFixture sheets;
};
