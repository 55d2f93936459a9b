#include "query_host.h"

#include <optional>

#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/program.h"
#include "grid/transaction.h"
#include "runtime/frame_window.h"

namespace querysheet {

runtime::Dialogs& QueryHost::dialogs() const { return program_.state().dialogs; }

runtime::ApplicationPrinter& QueryHost::printer() const { return program_.state().printer; }

runtime::FrameWindow* QueryHost::frame() const { return program_.frame(); }

void QueryHost::status(const QString& text) const {
    if (runtime::FrameWindow* w_utama = program_.frame()) w_utama->SetMicroHelp(text);
}

void QueryHost::status(const QString& lead, qint64 number) const {
    if (runtime::FrameWindow* w_utama = program_.frame()) w_utama->SetMicroHelp(lead, number);
}

void QueryHost::showRunning(bool running) const {
    MUtama* m = program_.menu();
    if (!m) return;
    // The menu's own state: while it is set, Retrieve only asks for a cancel (gb_stop).
    m->setRetrieving(running);
    runtime::MenuItem* m_retrieve = m->m_table.m_retrieve;
    if (running) {
        m_retrieve->setToolbaritemtext(QStringLiteral("Cancel Retrieval"));
        m_retrieve->setEnabled(true);
    } else {
        m_retrieve->setToolbaritemtext(QStringLiteral("Retrieve Rows"));
    }
    // A cancel asked for before the start or after the end belongs to no run of this one.
    program_.state().gb_stop = false;
}

bool QueryHost::anotherRuns() const {
    const MUtama* m = program_.menu();
    return m && m->retrieving();
}

bool QueryHost::takeCancel() const {
    AppState& state = program_.state();
    if (!state.gb_stop) return false;
    state.gb_stop = false;
    return true;
}

void QueryHost::keepStatus() const { program_.state().gb_stat = true; }

bool QueryHost::statusKept() const { return program_.state().gb_stat; }

void QueryHost::dropKeptStatus() const { program_.state().gb_stat = false; }

void QueryHost::showRowState(long row, long rows, bool modified) const {
    if (!program_.menu()) return;
    MUtama& m = *program_.menu();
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
    if (MUtama* m = program_.menu()) m->m_table.m_save->setEnabled(enabled);
}

void QueryHost::showMove(long row, long rows, bool first, bool last, bool forward) const {
    if (!program_.menu()) return;
    MUtama& m = *program_.menu();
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
    if (!program_.menu()) return;
    MUtama& m = *program_.menu();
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
    if (!program_.menu()) return;
    MUtama& m = *program_.menu();
    for (runtime::MenuItem* item : {m.m_window.m_cascade, m.m_window.m_tile, m.m_edit.m_insert, m.m_edit.m_delete,
                                    m.m_table.m_retrieve, m.m_table.m_sort, m.m_file.m_print})
        item->setEnabled(true);
}

void QueryHost::beforeSheetCloses() const {
    runtime::FrameWindow* w_utama = program_.frame();
    MUtama* m = program_.menu();
    if (!w_utama || !m) return;
    int count = 0;
    for (runtime::Window* sheet = w_utama->GetFirstSheet(); sheet; sheet = w_utama->GetNextSheet(sheet))
        ++count;
    if (count == 2) {
        m->m_window.m_cascade->setEnabled(false);
        m->m_window.m_tile->setEnabled(false);
    }
}

void QueryHost::setPrintInfo(const QString& printer, const QString& page) const {
    AppState& state = program_.state();
    state.gs_printer = printer;
    state.gs_page = page;
}

void QueryHost::closePrintDialog() const { program_.closePrintDialog(); }

void QueryHost::copyLogin(grid::Transaction& to) const {
    const grid::Transaction& sqlca = program_.state().SQLCA;
    to.DBMS = sqlca.DBMS;
    to.DBParm = sqlca.DBParm;
    to.AutoCommit = false;
    to.UpdateTimeout = sqlca.UpdateTimeout;
}

bool QueryHost::openSheet(runtime::Window* sheet) const {
    runtime::FrameWindow* w_utama = program_.frame();
    return w_utama && w_utama->OpenSheet(sheet, 4, runtime::Arrangement::Layer) == 1;
}

void QueryHost::openQuerySheet(const QString& listedTable) const { program_.openQuerySheet(listedTable); }

}  // namespace querysheet
