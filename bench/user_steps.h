// Steps the benchmarks take through the program's windows, as the user does.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/program.h"
#include "runtime/frame_window.h"
#include "grid/data_grid.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace bench {

// Runs the event loop until done() or limitMs, sleeping between events and looking again at least
// every 20 ms. processEvents with a time limit ignores WaitForMoreEvents: in a loop it would keep
// the GUI thread busy the whole time, a load beside the worker that the user's program never has.
template <typename Done>
inline void waitUntil(Done done, qint64 limitMs) {
    QTimer tick;
    tick.start(20);
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < limitMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// File > Connect with the data source chosen, the login typed and Connect pressed; true once the
// picker is open.
inline bool connectTo(Program& program, const QString& dsn, const QString& uid = QString(), const QString& pwd = QString()) {
    AppState& state = program.state();
    program.menu()->m_file.m_connect->Clicked();
    if (!state.w_connect) return false;
    const auto hits = state.w_connect->lb_dsn->findItems(dsn, Qt::MatchExactly);
    if (hits.isEmpty()) return false;
    state.w_connect->lb_dsn->setCurrentItem(hits.front());
    if (!uid.isEmpty()) state.w_connect->sle_uid->setText(uid);
    if (!pwd.isEmpty()) state.w_connect->sle_pwd->setText(pwd);
    state.w_connect->cb_connect->click();
    return state.w_table != nullptr;
}

// Opens the table from the picker and waits, at most limitMs, for the sheet's first retrieval.
inline WColumn* openSheet(Program& program, const QString& table, bool form, qint64 limitMs = 300000) {
    WTable* picker = program.state().w_table;
    const auto hits = picker->lb_table->findItems(table, Qt::MatchExactly);
    if (hits.isEmpty()) return nullptr;
    picker->lb_table->setCurrentItem(hits.front());
    (form ? picker->rb_form : picker->rb_grid)->setChecked(true);
    picker->cb_open->click();
    auto* sheet = qobject_cast<WColumn*>(program.frame()->GetActiveSheet());
    if (!sheet) return nullptr;
    waitUntil([&] { return !sheet->timerRunning() && !sheet->dw_1->isRetrieving(); }, limitMs);
    return sheet;
}

}  // namespace bench
