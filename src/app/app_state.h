#pragma once

#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "grid/transaction.h"
#include "odbc/odbc_functions.h"
#include "runtime/application_printer.h"
#include "table/table_catalog.h"

namespace runtime {
class Dialogs;
class Window;
}

class WUtama;
class WAbout;
class WPrint;
class WConnect;
class WTable;
class MUtama;

// The application's globals, held in one object that every window is handed. Tests build their own.
// Strings start empty, booleans false, handles absent.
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

    // References to the open window of each class (null when none is open).
    QPointer<WUtama> w_utama;
    QPointer<WConnect> w_connect;
    QPointer<WTable> w_table;
    QPointer<WAbout> w_about;
    QPointer<WPrint> w_print;
    // Makes the sheet the table picker opens for a table; the sheet reads gs_sqlselect and gs_style
    // while it opens.
    std::function<runtime::Window*()> newTableSheet;

    // The frame's menu; owned by the frame.
    MUtama* m_utama = nullptr;
};
