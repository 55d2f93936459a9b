#include "w_column.h"

#include <QEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QPainter>
#include <QStyle>
#include <QTableView>

#include <algorithm>

#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/program.h"
#include "grid/data_grid.h"
#include "runtime/dialogs.h"
#include "runtime/frame_window.h"
#include "table/table_catalog.h"

namespace {

constexpr int kGridX = 92, kGridY = 93, kGridWidth = 2428, kGridHeight = 925;
// The grid's gaps to the sheet's right and bottom edges, as designed.
constexpr int kGridSide = WColumn::kDesignedWidth - kGridX - kGridWidth;
constexpr int kGridBottom = WColumn::kDesignedHeight - kGridY - kGridHeight;
// Narrower than this, a sheet of one or two columns loses its title to its own buttons.
constexpr int kNarrowestWidth = 1400;

}  // namespace

WColumn::WColumn(Program& program) : program_(program), state_(program.state()) {
    setObjectName(QStringLiteral("w_column"));
    setWindowTitle(QStringLiteral("Untitled"));

    dw_1 = new grid::DataGrid(state_.dialogs, this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->move(runtime::unitsToPixelsX(kGridX), runtime::unitsToPixelsY(kGridY));
    dw_1->Resize(kGridWidth, kGridHeight);
    dw_1->setFocus();
    dw_1->setPrinter(&state_.printer);

    connect(dw_1, &grid::DataGrid::retrievestart, this, &WColumn::retrievestart);
    connect(dw_1, &grid::DataGrid::retrieverow, this, &WColumn::retrieverow);
    connect(dw_1, &grid::DataGrid::retrieveend, this, &WColumn::retrieveend);
    cancelWatch_.setInterval(100);
    connect(&cancelWatch_, &QTimer::timeout, this, &WColumn::stopIfAsked);
    connect(dw_1, &grid::DataGrid::clicked, this, &WColumn::clicked);
    connect(dw_1, &grid::DataGrid::itemchanged, this, &WColumn::itemchanged);
    connect(dw_1, &grid::DataGrid::changesundone, this, &WColumn::changesundone);
    // Rows deleted from the grid's menu mark the sheet as ue_delete does: Save sends them, closing asks.
    connect(dw_1, &grid::DataGrid::rowsdeleted, this, &WColumn::itemchanged);

    addUserEvent(QStringLiteral("ue_retrieve"), [this](const runtime::EventArgs&) { ue_retrieve(); });
    addUserEvent(QStringLiteral("ue_insert"), [this](const runtime::EventArgs&) { ue_insert(); });
    addUserEvent(QStringLiteral("ue_delete"), [this](const runtime::EventArgs&) { ue_delete(); });
    addUserEvent(QStringLiteral("ue_save"), [this](const runtime::EventArgs&) { ue_save(); });
    addUserEvent(QStringLiteral("ue_sort"), [this](const runtime::EventArgs&) { ue_sort(); });
    addUserEvent(QStringLiteral("ue_first"), [this](const runtime::EventArgs&) { ue_first(); });
    addUserEvent(QStringLiteral("ue_prev"), [this](const runtime::EventArgs&) { ue_prev(); });
    addUserEvent(QStringLiteral("ue_next"), [this](const runtime::EventArgs&) { ue_next(); });
    addUserEvent(QStringLiteral("ue_last"), [this](const runtime::EventArgs&) { ue_last(); });
    addUserEvent(QStringLiteral("ue_infoprt"), [this](const runtime::EventArgs&) { ue_infoprt(); });
    addUserEvent(QStringLiteral("ue_print"), [this](const runtime::EventArgs& args) { ue_print(args.stringArg()); });

    Move(833, 361);
    Resize(kDesignedWidth, kDesignedHeight);
}

WColumn::~WColumn() = default;

void WColumn::paintEvent(QPaintEvent*) {
    // Painted, not set in the palette: a palette of its own gives every sheet's widgets new style
    // cache keys, and the style's pixmap cache would keep each closed sheet's header and scroll bar
    // pictures.
    QPainter(this).fillRect(rect(), QColor(192, 192, 192));
}

void WColumn::openStep() {
    QString error, error2;
    const QString syntax = state_.SQLCA.SyntaxFromSQL(state_.gs_sqlselect, state_.gs_style, error);
    // The sheet is titled after the table the picker looked up, and writes to that one alone.
    dw_1->Create(writableOnlyAs(syntax, state_.gs_sqltable), error2);
    dw_1->SetTransObject(state_.SQLCA);
    // Said to the screen reader, not in a box: the grid refuses typing by itself.
    if (readOnly() && dw_1->view())
        dw_1->view()->setAccessibleDescription(QStringLiteral("Read-only"));
    explainReadOnly(syntax);
    fitToColumns();
    Timer(0.5);
}

bool WColumn::readOnly() const { return dw_1->definition() && !dw_1->definition()->updatable(); }

void WColumn::explainReadOnly(const QString& syntax) {
    if (!readOnly())
        return;
    QString error;
    const std::optional<grid::GridDefinition> built = grid::parseDefinition(syntax, error);
    if (!built)
        return;
    // The engine found a table to write to, and the picker took it away: the server does not update
    // the view. Without one, nothing told the rows apart.
    if (built->updatable() && state_.gs_sqltable.name.isEmpty())
        dw_1->setReadOnlyReason(QStringLiteral("Read-only: the database does not update this view, so no change to "
                                               "its rows could be saved."));
    else if (!built->updatable())
        dw_1->setReadOnlyReason(QStringLiteral("Read-only: nothing tells this table's rows apart (no primary key or "
                                               "unique index), so a change could not be saved to the one row meant."));
}

void WColumn::changeEvent(QEvent* event) {
    Window::changeEvent(event);
    // The picker titles the sheet "Table " and the table's name once it is open.
    if (event->type() == QEvent::WindowTitleChange && dw_1)
        dw_1->setTableName(title().startsWith(QLatin1String("Table ")) ? title().mid(6) : title());
}

int WColumn::heightForRows(int rows) const {
    const int line = dw_1->fontMetrics().height() + 6;
    int pixels = (rows + 1) * line + 2 * dw_1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                 dw_1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (auto* table = qobject_cast<QTableView*>(dw_1->view()))
        pixels = table->horizontalHeader()->sizeHint().height() + rows * table->verticalHeader()->defaultSectionSize() +
                 2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    return kGridY + runtime::pixelsToUnitsY(pixels) + 1 + kGridBottom;
}

int WColumn::widthForColumns() const {
    auto* table = qobject_cast<QTableView*>(dw_1->view());
    if (!table)
        return kDesignedWidth;
    // Room for a vertical scroll bar whether it shows or not: rows arrive after the sheet is sized.
    const int pixels = table->horizontalHeader()->length() + 2 * table->frameWidth() +
                       table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    return kGridX + runtime::pixelsToUnitsX(pixels) + 1 + kGridSide;
}

void WColumn::fitToColumns() {
    // A frame not shown yet has no laid-out client area to measure.
    if (!isSheet() || !frame() || !frame()->isVisible())
        return;
    const QSize area = frame()->mdiArea()->viewport()->size();
    QPoint at = sheetFrame()->pos();
    const int areaWidth = runtime::pixelsToUnitsX(area.width());
    const int areaHeight = runtime::pixelsToUnitsY(area.height());
    int width = std::max(widthForColumns(), kNarrowestWidth);
    // The room below the sheet's place, within reason: three quarters of the area at most, so the
    // sheets beneath stay in sight, and no more rows than kMostRowsAtOpen.
    const int roomBelow = areaHeight - runtime::pixelsToUnitsY(at.y());
    int height = std::max(kDesignedHeight, std::min({roomBelow, areaHeight * 3 / 4, heightForRows(kMostRowsAtOpen)}));
    // A sheet that would run past the area's edge moves back towards its left or top first, then
    // gives up what still does not fit.
    if (runtime::pixelsToUnitsX(at.x()) + width > areaWidth)
        at.setX(std::max(0, runtime::unitsToPixelsX(areaWidth - width)));
    if (runtime::pixelsToUnitsY(at.y()) + height > areaHeight)
        at.setY(std::max(0, runtime::unitsToPixelsY(areaHeight - height)));
    sheetFrame()->move(at);
    width = std::max(1, std::min(width, areaWidth - runtime::pixelsToUnitsX(at.x())));
    height = std::max(1, std::min(height, areaHeight - runtime::pixelsToUnitsY(at.y())));
    // The grid keeps its designed gaps, so the first resize measures them as they were meant.
    dw_1->Resize(std::max(0, width - kGridX - kGridSide), std::max(0, height - kGridY - kGridBottom));
    Resize(width, height);
}

void WColumn::timerStep() {
    Timer(0);
    state_.gb_stat = false;
    retrieveNow();
    if (closeAfterRetrieval_)
        return;
    ib_modified = false;
    il_nrow = dw_1->RowCount();
    il_row = il_nrow > 0 ? 1 : 0;
    TriggerEvent(QStringLiteral("activate"));
}

void WColumn::retrieveNow() {
    dw_1->Retrieve();
    cancelWatch_.stop();
    if (closeAfterRetrieval_) {
        // The close waits for the event loop: this step may still be on the stack of an outer loop.
        QTimer::singleShot(0, this, [this] {
            closeAfterRetrieval_ = false;
            Close();
        });
    }
}

void WColumn::ue_retrieve() {
    const QString judul = title();
    dw_1->AcceptText();
    if (ib_modified) {
        const int ret = state_.dialogs.messageBox({judul, QStringLiteral("Unsaved Changes !\n\nRetrieve anyway ?"),
                                                   runtime::MessageIcon::Question, runtime::MessageButtons::YesNo,
                                                   2});  // Enter must not throw the changes away
        if (ret != 1)
            return;
    }
    program_.menu()->m_table.m_retrieve->setToolbaritemtext(QStringLiteral("Cancel Retrieval"));
    retrieveNow();
    if (closeAfterRetrieval_)
        return;
    // Counted anew: a retrieval that finds no rows must not leave the count of the last one.
    il_nrow = dw_1->RowCount();
    il_row = il_nrow < 1 ? 0 : 1;
    ib_modified = false;
    TriggerEvent(QStringLiteral("activate"));
}

void WColumn::retrievestart() {
    MUtama& m = *program_.menu();
    m.setRetrieving(true);
    m.m_table.m_retrieve->setEnabled(true);
    brs = 0;
    state_.gb_stat = false;
    cancelWatch_.start();
}

void WColumn::retrieverow(long) {
    ++brs;
    // Once per row: the count is stored, its text made only when the line is painted or read.
    program_.frame()->SetMicroHelp(QStringLiteral("Click Cancel to stop retrieval, rows retrieved : "), brs);
    stopIfAsked();
    il_nrow = brs;
}

void WColumn::stopIfAsked() {
    if (!state_.gb_stop)
        return;
    state_.gb_stop = false;
    state_.gb_stat = true;
    cancelWatch_.stop();
    dw_1->DBCancel();
    program_.frame()->SetMicroHelp(QStringLiteral("Retrieval Canceled at row : ") + QString::number(brs));
    program_.menu()->m_table.m_retrieve->setToolbaritemtext(QStringLiteral("Retrieve Rows"));
}

void WColumn::retrieveend() {
    cancelWatch_.stop();
    // Stopped at the memory limit: reported as a cancel at that row.
    if (dw_1->stoppedAtMemoryLimit()) {
        state_.gb_stat = true;
        program_.frame()->SetMicroHelp(QStringLiteral("Retrieval Canceled at row : ") + QString::number(brs));
    }
    MUtama& m = *program_.menu();
    m.setRetrieving(false);
    m.m_table.m_retrieve->setToolbaritemtext(QStringLiteral("Retrieve Rows"));
    dw_1->SetColumn(1);
    // A cancel asked for after the last row belongs to this retrieval, not to the next one.
    state_.gb_stop = false;
}

void WColumn::activateStep() {
    MUtama& m = *program_.menu();
    for (runtime::MenuItem* item : {m.m_edit.m_insert, m.m_table.m_retrieve, m.m_table.m_sort, m.m_table.m_first,
                                    m.m_table.m_last, m.m_file.m_print})
        item->setEnabled(true);
    bool del = true, next = true, previous = true;
    if (il_row == 0) {
        del = next = previous = false;
        m.m_table.m_first->setEnabled(false);
        m.m_table.m_last->setEnabled(false);
        m.m_table.m_sort->setEnabled(false);
    } else if (il_row == 1 && il_nrow == 1) {
        next = previous = false;
    } else if (il_row == 1 && il_nrow > 1) {
        previous = false;
    } else if (il_row == il_nrow) {
        next = false;
    }
    m.m_edit.m_delete->setEnabled(del);
    m.m_table.m_next->setEnabled(next);
    m.m_table.m_previous->setEnabled(previous);
    m.m_table.m_save->setEnabled(ib_modified);
    if (!state_.gb_stat)
        program_.frame()->SetMicroHelp(QStringLiteral("Number of rows : ") + QString::number(il_nrow));
    else
        state_.gb_stat = false;
}

void WColumn::resizeStep(int, int, int) {
    if (!isSheet())
        return;
    const auto li_winwidth = static_cast<std::int16_t>(unitWidth());
    const auto li_winheight = static_cast<std::int16_t>(unitHeight());
    if (!ib_first && frame() && frame()->tiling()) {
        // The frame's Tile gives each sheet its share of the area: that share becomes the smallest
        // size the sheet keeps, and the grid fits it.
        ii_orwidth = li_winwidth;
        ii_orheight = li_winheight;
    } else if (ib_first) {
        ib_first = false;
        ii_orwidth = li_winwidth;
        ii_orheight = li_winheight;
        ii_dw_bottom = static_cast<std::int16_t>(ii_orheight - (kGridY + dw_1->unitHeight()));
        ii_dw_side = static_cast<std::int16_t>(ii_orwidth - (kGridX + dw_1->unitWidth()));
    } else if (li_winwidth < ii_orwidth || li_winheight < ii_orheight) {
        Resize(ii_orwidth, ii_orheight);
        return;
    }
    dw_1->Resize(std::max<std::int16_t>(0, static_cast<std::int16_t>(li_winwidth - kGridX - ii_dw_side)),
                 std::max<std::int16_t>(0, static_cast<std::int16_t>(li_winheight - kGridY - ii_dw_bottom)));
}

void WColumn::ue_insert() {
    dw_1->ScrollToRow(dw_1->InsertRow(0));
    dw_1->SetColumn(1);
}

void WColumn::ue_delete() {
    const long ll_row = dw_1->GetRow();
    // A current row the filter hides is no row the user chose: nothing happens, as without one.
    if (ll_row < 1 || !dw_1->rowShown(ll_row))
        return;
    // A read-only grid refuses: nothing is then left to save.
    if (dw_1->DeleteRow(ll_row) != 1)
        return;
    ib_modified = true;
    program_.menu()->m_table.m_save->setEnabled(true);
}

bool WColumn::ue_save() {
    dw_1->AcceptText();
    // Written, committed and counted as saved in one: a commit that fails leaves every change to be
    // sent again, and one whose answer was lost is asked about by the next save.
    const grid::SaveResult result = dw_1->engine().save(dw_1->askUnknowable());
    const bool saved = result.ok();
    if (saved) {
        if (!result.foundHeld.isEmpty())
            state_.dialogs.messageBox({QStringLiteral("Marvolent"), result.foundHeld});
        state_.dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Record Saved !")});
    } else {
        dw_1->reportSaveError(*result.error);
        state_.dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Could not save data")});
    }
    // A save that failed leaves every change in the grid, and the sheet still counts them as unsaved.
    ib_modified = !saved;
    il_nrow = dw_1->RowCount();
    il_row = il_nrow < 1 ? 0 : 1;
    TriggerEvent(QStringLiteral("activate"));
    return saved;
}

void WColumn::ue_sort() {
    dw_1->SetSort(std::nullopt);
    dw_1->Sort();
}

void WColumn::ue_first() {
    dw_1->ScrollToRow(1);
    il_row = 1;
    program_.menu()->m_table.m_next->setEnabled(true);
    program_.menu()->m_table.m_previous->setEnabled(false);
}

void WColumn::ue_last() {
    dw_1->ScrollToRow(il_nrow);
    il_row = il_nrow;
    program_.menu()->m_table.m_next->setEnabled(false);
    program_.menu()->m_table.m_previous->setEnabled(true);
}

void WColumn::ue_next() {
    dw_1->ScrollNextRow();
    ++il_row;
    if (il_row == il_nrow)
        program_.menu()->m_table.m_next->setEnabled(false);
    program_.menu()->m_table.m_previous->setEnabled(true);
}

void WColumn::ue_prev() {
    dw_1->ScrollPriorRow();
    --il_row;
    program_.menu()->m_table.m_next->setEnabled(true);
    if (il_row == 1)
        program_.menu()->m_table.m_previous->setEnabled(false);
}

void WColumn::ue_infoprt() {
    state_.gs_printer = dw_1->Describe(QStringLiteral("Grid.Printer"));
    state_.gs_page = dw_1->Describe(QStringLiteral("Evaluate('Page()', ") + QString::number(dw_1->GetRow()) + QLatin1Char(')'));
}

void WColumn::ue_print(const QString& szmodify) {
    const QString szreturn = dw_1->Modify(szmodify);
    if (!szreturn.isEmpty()) {
        // The dialog stays open so that the entries can be put right.
        state_.dialogs.messageBox({QStringLiteral("Grid Syntax Error"), szreturn});
        return;
    }
    program_.closePrintDialog();
    if (dw_1->Print(true) == -1)
        state_.dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Print Error"), runtime::MessageIcon::StopSign});
}

void WColumn::clicked(long row) {
    il_row = row;
    MUtama& m = *program_.menu();
    if (il_row == 1 && il_nrow > 1) {
        m.m_table.m_next->setEnabled(true);
        m.m_table.m_previous->setEnabled(false);
    }
    if (il_row == il_nrow && il_row > 1) {
        m.m_table.m_next->setEnabled(false);
        m.m_table.m_previous->setEnabled(true);
    }
    if (il_row > 1 && il_row < il_nrow) {
        m.m_table.m_next->setEnabled(true);
        m.m_table.m_previous->setEnabled(true);
    }
    program_.frame()->SetMicroHelp(QStringLiteral("Row number : ") + QString::number(il_row));
}

void WColumn::itemchanged() {
    ib_modified = true;
    // A cell editor still open when the frame is destroyed commits on its way out, after the menu.
    if (program_.menu())
        program_.menu()->m_table.m_save->setEnabled(true);
}

void WColumn::changesundone() {
    ib_modified = dw_1->hasChanges();
    if (program_.menu())
        program_.menu()->m_table.m_save->setEnabled(ib_modified);
}

int WColumn::closeQueryStep() {
    if (dw_1->isRetrieving()) {
        // Stop the retrieval first; the sheet closes once the grid has let go of it.
        closeAfterRetrieval_ = true;
        deferClose();
        dw_1->DBCancel();
        return 1;
    }
    closeAfterRetrieval_ = false;
    dw_1->AcceptText();
    if (!ib_modified)
        return 0;
    const QString judul = title();
    const int ret = state_.dialogs.messageBox({judul, QStringLiteral("Unsaved Changes !\n\nSave your changes before exiting ?"),
                                               runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel});
    if (ret == 1)
        return ue_save() ? 0 : 1;  // a failed save keeps the sheet open with its changes
    if (ret == 2)
        return 0;
    return 1;
}

void WColumn::closeStep() {
    const QString judul = title().mid(6);
    program_.listTableAgain(judul);
    runtime::FrameWindow& w_utama = *program_.frame();
    int li_count = 0;
    for (runtime::Window* sheet = w_utama.GetFirstSheet(); sheet; sheet = w_utama.GetNextSheet(sheet))
        ++li_count;
    if (li_count == 2) {
        program_.menu()->m_window.m_cascade->setEnabled(false);
        program_.menu()->m_window.m_tile->setEnabled(false);
    }
}
