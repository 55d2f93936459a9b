#include "query_host.h"

#include <optional>

#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "grid/transaction.h"
#include "print/w_print.h"
#include "table/w_table.h"

namespace query {

runtime::Dialogs& QueryHost::dialogs() const { return state_.dialogs; }

runtime::ApplicationPrinter& QueryHost::printer() const { return state_.printer; }

runtime::FrameWindow* QueryHost::frame() const { return state_.w_utama; }

void QueryHost::status(const QString& text) const {
    if (state_.w_utama) state_.w_utama->SetMicroHelp(text);
}

void QueryHost::status(const QString& lead, qint64 number) const {
    if (state_.w_utama) state_.w_utama->SetMicroHelp(lead, number);
}

void QueryHost::showRunning(bool running) const {
    if (!state_.m_utama) return;
    runtime::MenuItem* m_retrieve = state_.m_utama->m_table.m_retrieve;
    if (running) {
        m_retrieve->setToolbaritemname(QStringLiteral("RetrieveCancel!"));
        m_retrieve->setToolbaritemtext(QStringLiteral("Cancel Retrieval"));
        m_retrieve->setEnabled(true);
        state_.gb_stop = false;
    } else {
        m_retrieve->setToolbaritemname(QStringLiteral("Retrieve5!"));
        m_retrieve->setToolbaritemtext(QStringLiteral("Retrieve Rows"));
        // A cancel asked for after the end belongs to this run, not to the next one.
        state_.gb_stop = false;
    }
}

bool QueryHost::anotherRuns() const {
    return state_.m_utama && state_.m_utama->m_table.m_retrieve->toolbaritemname() == QLatin1String("RetrieveCancel!");
}

bool QueryHost::takeCancel() const {
    if (!state_.gb_stop) return false;
    state_.gb_stop = false;
    return true;
}

void QueryHost::keepStatus() const { state_.gb_stat = true; }

bool QueryHost::statusKept() const { return state_.gb_stat; }

void QueryHost::dropKeptStatus() const { state_.gb_stat = false; }

void QueryHost::showRowState(long row, long rows, bool modified) const {
    if (!state_.m_utama) return;
    MUtama& m = *state_.m_utama;
    for (runtime::MenuItem* item : {m.m_edit.m_insert, m.m_table.m_retrieve, m.m_table.m_sort, m.m_table.m_first,
                                    m.m_table.m_last, m.m_file.m_print})
        item->setEnabled(true);
    bool del = true, next = true, previous = true;
    if (row == 0) {
        del = next = previous = false;
        m.m_table.m_first->setEnabled(false);
        m.m_table.m_last->setEnabled(false);
        m.m_table.m_sort->setEnabled(false);
    } else if (row == 1 && rows == 1) {
        next = previous = false;
    } else if (row == 1 && rows > 1) {
        previous = false;
    } else if (row == rows) {
        next = false;
    }
    m.m_edit.m_delete->setEnabled(del);
    m.m_table.m_next->setEnabled(next);
    m.m_table.m_previous->setEnabled(previous);
    m.m_table.m_save->setEnabled(modified);
}

void QueryHost::enableSave(bool enabled) const {
    if (state_.m_utama) state_.m_utama->m_table.m_save->setEnabled(enabled);
}

void QueryHost::showMove(long row, long rows, bool first, bool last, bool forward) const {
    if (!state_.m_utama) return;
    MUtama& m = *state_.m_utama;
    if (first) {
        m.m_table.m_next->setEnabled(true);
        m.m_table.m_previous->setEnabled(false);
    } else if (last) {
        m.m_table.m_next->setEnabled(false);
        m.m_table.m_previous->setEnabled(true);
    } else if (forward) {
        if (row == rows) m.m_table.m_next->setEnabled(false);
        m.m_table.m_previous->setEnabled(true);
    } else {
        m.m_table.m_next->setEnabled(true);
        if (row == 1) m.m_table.m_previous->setEnabled(false);
    }
}

void QueryHost::showClicked(long row, long rows) const {
    if (!state_.m_utama) return;
    MUtama& m = *state_.m_utama;
    if (row == 1 && rows > 1) {
        m.m_table.m_next->setEnabled(true);
        m.m_table.m_previous->setEnabled(false);
    }
    if (row == rows && row > 1) {
        m.m_table.m_next->setEnabled(false);
        m.m_table.m_previous->setEnabled(true);
    }
    if (row > 1 && row < rows) {
        m.m_table.m_next->setEnabled(true);
        m.m_table.m_previous->setEnabled(true);
    }
    status(QStringLiteral("Row number : ") + QString::number(row));
}

void QueryHost::afterSheetOpened() const {
    if (!state_.m_utama) return;
    MUtama& m = *state_.m_utama;
    for (runtime::MenuItem* item : {m.m_window.m_cascade, m.m_window.m_tile, m.m_edit.m_insert, m.m_edit.m_delete,
                                    m.m_table.m_retrieve, m.m_table.m_sort, m.m_file.m_print})
        item->setEnabled(true);
}

void QueryHost::beforeSheetCloses() const {
    if (!state_.w_utama || !state_.m_utama) return;
    int count = 0;
    for (runtime::Window* sheet = state_.w_utama->GetFirstSheet(); sheet; sheet = state_.w_utama->GetNextSheet(sheet))
        ++count;
    if (count == 2) {
        state_.m_utama->m_window.m_cascade->setEnabled(false);
        state_.m_utama->m_window.m_tile->setEnabled(false);
    }
}

void QueryHost::setPrintInfo(const QString& printer, const QString& page) const {
    state_.gs_printer = printer;
    state_.gs_page = page;
}

void QueryHost::closePrintDialog() const {
    if (state_.w_print) state_.w_print->close();
}

void QueryHost::copyLogin(grid::Transaction& to) const {
    to.DBMS = state_.SQLCA.DBMS;
    to.DBParm = state_.SQLCA.DBParm;
    to.AutoCommit = false;
    to.UpdateTimeout = state_.SQLCA.UpdateTimeout;
}

bool QueryHost::connected() const { return state_.w_table && state_.SQLCA.connected(); }

bool QueryHost::openSheet(runtime::Window* sheet) const {
    return state_.w_utama && state_.w_utama->OpenSheet(sheet, 4, runtime::Arrangement::Layer) == 1;
}

}  // namespace query
