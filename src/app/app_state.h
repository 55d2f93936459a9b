#pragma once

#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

#include "app/odbc_functions.h"
#include "app/table_entry.h"
#include "grid/transaction.h"
#include "runtime/application_printer.h"

namespace runtime {
class Dialogs;
class Window;
}

class WAbout;
class WPrint;
class WConnect;
class WTable;

// The application's globals, held in one object that the application object owns and every window
// reaches through Program::state(). Tests build their own. Strings start empty, booleans false,
// handles absent.
struct AppState {
    explicit AppState(runtime::Dialogs& dialogs);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Screen size in pixels: index 0 the width, 1 the height, as a 16-bit value.
    int GetSystemMetrics(int index) const;

    runtime::Dialogs& dialogs;
    // Where the screen size comes from; tests give a fixed one.
    std::function<QSize()> screenSize;

    // henv, hdbc, hstmt and the fourteen ODBC calls of the catalog side.
    OdbcFunctions odbc;

    QString gs_dsn;
    QString gs_uid;
    QString gs_pwd;
    QString gs_sqlselect;
    // The table gs_sqlselect was built for: the only one its sheet may write to.
    TableEntry gs_sqltable;
    QString gs_style;
    bool gb_stop = false;
    bool gb_stat = false;
    QString gs_printer;
    QString gs_page;
    // The one printer that printer setup changes and every sheet's grid prints to.
    runtime::ApplicationPrinter printer;

    // The transaction object of every data grid.
    grid::Transaction SQLCA;

    // The open window of each class (null when none is open), each set by its own window as it
    // opens. Windows reach one another through Program, never through these.
    QPointer<WConnect> w_connect;
    QPointer<WTable> w_table;
    QPointer<WAbout> w_about;
    QPointer<WPrint> w_print;
    // Makes the sheet the table picker opens for a table (a table sheet, unless a test puts another);
    // the sheet reads gs_sqlselect and gs_style while it opens.
    std::function<runtime::Window*()> newTableSheet;
};
