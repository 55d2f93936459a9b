#include "kolvantis.h"

#include <QPushButton>

#include "about/w_about.h"
#include "app/m_utama.h"
#include "odbc/w_connect.h"
#include "print/w_print.h"
#include "query/open_query.h"
#include "query/w_query.h"
#include "runtime/list_box.h"
#include "table/w_column.h"
#include "table/w_table.h"

Kolvantis::Kolvantis(runtime::Dialogs& dialogs) : state_(dialogs) {
    state_.newTableSheet = [this]() -> runtime::Window* { return new WColumn(*this); };
}

Kolvantis::~Kolvantis() { destroy(); }

void Kolvantis::create() { appname_ = QStringLiteral("kolvantis"); }

void Kolvantis::open(const QString&) {
    toolbarusercontrol_ = false;
    microhelpdefault_ = QStringLiteral("Marvolent");
    frame_ = std::make_unique<WUtama>(*this);
    querysheet::newQueryAction(*this);
    frame_->SetMicroHelp(microhelpdefault_);
    frame_->openStep();
    frame_->show();
}

void Kolvantis::destroy() {
    // frame() is null from here on, while the frame's sheets go with it.
    frame_.reset();
}

MUtama* Kolvantis::menu() { return frame_ ? &frame_->menu() : nullptr; }

void Kolvantis::openConnectDialog() { WConnect::open(*this); }

runtime::Window* Kolvantis::openTablePicker(const std::function<QList<TableEntry>()>& readTables) {
    WTable* picker = WTable::open(*this, readTables);
    // The query sheet's commands on the picker's list: its menu, and Shift+Enter on a table.
    if (picker)
        querysheet::addQueryCommands(*picker->lb_table, *this);
    return picker;
}

void Kolvantis::openPickedTable() {
    if (state_.w_table)
        state_.w_table->cb_open->click();
}

void Kolvantis::listTableAgain(const QString& name) {
    if (state_.w_table)
        state_.w_table->lb_table->AddItem(name);
}

void Kolvantis::openPrintDialog() { WPrint::open(*this); }

void Kolvantis::closePrintDialog() {
    if (state_.w_print)
        state_.w_print->close();
}

void Kolvantis::openAboutBox() { WAbout::open(*this); }

runtime::Window* Kolvantis::openQuerySheet(const QString& listedTable) {
    // The picker stands for the open connection; the sheet copies its login.
    if (!state_.w_table || !state_.SQLCA.connected())
        return nullptr;
    if (listedTable.isEmpty())
        return querysheet::openQuerySheet(*this);
    return querysheet::openQuerySheet(*this, state_.w_table->entryFor(listedTable), state_.w_table->scope());
}
