#pragma once

#include <QTimer>

#include <cstdint>

#include "runtime/window.h"

class Program;
struct AppState;

namespace grid {
class DataGrid;
}

// The table sheet: one table's rows in the data grid dw_1, retrieved half a second after it opens,
// edited, saved in the transaction, sorted, walked and closed. Several can be open at once; each keeps
// its own bookkeeping and sets the shared menu from it whenever it becomes active.
class WColumn : public runtime::Window {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 2661;
    static constexpr int kDesignedHeight = 1225;

    explicit WColumn(Program& program);
    ~WColumn() override;

    // The grid writes to no table: the server cannot update it, or its rows cannot be told apart.
    bool readOnly() const;

    void openStep() override;
    void activateStep() override;
    void resizeStep(int sizetype, int newWidth, int newHeight) override;
    void timerStep() override;
    int closeQueryStep() override;
    void closeStep() override;

    grid::DataGrid* dw_1 = nullptr;

    long il_row = 0;
    long il_nrow = 0;
    long brs = 0;
    bool ib_modified = false;
    std::int16_t ii_orwidth = 0;
    std::int16_t ii_orheight = 0;
    std::int16_t ii_dw_bottom = 0;
    std::int16_t ii_dw_side = 0;
    bool ib_first = true;

    // A new sheet shows at most this many rows: taller, it would mostly hide the other sheets.
    static constexpr int kMostRowsAtOpen = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ue_retrieve();
    void ue_insert();
    void ue_delete();
    // True when the changes were written and committed.
    bool ue_save();
    void ue_sort();
    void ue_first();
    void ue_prev();
    void ue_next();
    void ue_last();
    void ue_infoprt();
    void ue_print(const QString& szmodify);

    void retrievestart();
    void retrieverow(long row);
    void retrieveend();
    // The cancel step of a retrieval, when the user asked for it.
    void stopIfAsked();
    void clicked(long row);
    void itemchanged();
    // Changes taken back in the grid: unsaved is what the grid still holds.
    void changesundone();

    // The width (layout units) the sheet needs to show every column of the grid.
    int widthForColumns() const;
    // The height (layout units) of a sheet whose grid shows rows rows.
    int heightForRows(int rows) const;
    // Sizes a new sheet to its columns and to the room below it, never past the free part of the
    // frame's client area.
    void fitToColumns();
    // Why the grid cannot be changed, in words about this table, for the line the grid shows.
    void explainReadOnly(const QString& syntax);

    // Runs a retrieval, then any close asked for while it ran.
    void retrieveNow();

    Program& program_;
    AppState& state_;
    // A close asked for while the grid retrieved: the retrieval is cancelled and the close follows.
    bool closeAfterRetrieval_ = false;
    // Looks for the user's cancel while no row arrives (a server that stopped answering).
    QTimer cancelWatch_;
};
