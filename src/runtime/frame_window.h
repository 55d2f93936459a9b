#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

#include "layout_units.h"
#include "window.h"

class QMdiArea;
class QMdiSubWindow;

namespace runtime {

class MenuBinder;
class MenuItem;
class MicroHelp;

enum class Arrangement { Cascade, Tile, Layer };

// The MDI frame: a menu that doubles as two toolbars, the client area holding the sheets, and a
// status line. Its sheets are Windows; it keeps them in opening order.
class FrameWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget* parent = nullptr);
    ~FrameWindow() override;

    // Hands the frame its menu; the menu items then drive the menu bar and toolbars.
    void setMenu(MenuItem& root);
    MenuBinder* menuBinder() const { return binder_; }

    // Opens a window as a sheet and makes it active. Its title is listed under the menu-bar item at
    // menuPosition (counted from 1). Returns 1 on success, -1 on failure.
    int OpenSheet(Window* sheet, int menuPosition, Arrangement arrangement = Arrangement::Layer);
    Window* GetActiveSheet() const;
    Window* GetFirstSheet() const;
    Window* GetNextSheet(const Window* sheet) const;
    QList<Window*> sheets() const;
    void ArrangeSheets(Arrangement arrangement);
    // True while Tile sets the sheets' sizes: a sheet then takes the size it is given, even one
    // smaller than it would let the user make it.
    bool tiling() const { return tiling_; }
    void SetMicroHelp(const QString& text);
    // SetMicroHelp(lead + QString::number(number)), at the cost of storing the number.
    void SetMicroHelp(const QString& lead, qint64 number);
    QString microHelp() const;

    // Layout-unit geometry of the frame.
    int unitX() const;
    int unitY() const;
    int unitWidth() const;
    int unitHeight() const;
    void Move(int unitX, int unitY);
    void Resize(int unitWidth, int unitHeight);

    QMdiArea* mdiArea() const { return mdi_; }
    MicroHelp* microHelpLine() const { return microHelp_; }

    virtual void openStep() {}
    // Makes the sheet after (step 1) or before (step -1) the active one, in opening order and round,
    // the active sheet; the keyboard goes with it. The frame's Ctrl+Tab and Ctrl+Shift+Tab.
    void activateNeighbourSheet(int step);
    // Gives the keyboard to the control of the sheet that last had it, or to its first control.
    void focusSheet(Window* sheet);
    // Closes every sheet, last opened first; false when one refused, and then the frame stays open.
    bool closeSheets();
    // Closes the frame as close() does. lastStep runs once every sheet has closed, just before the
    // frame goes; a sheet that keeps the frame open for good drops it. A sheet that closes later on
    // (a retrieval still stopping) keeps it for the close that follows.
    bool closeWith(std::function<void()> lastStep);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void activated(QMdiSubWindow* sub);
    void focusMoved(QWidget* now);
    // After a dialog or message box the keyboard belongs to the active sheet, never to one it covers.
    void keepFocusIn(Window* sheet);
    Window* sheetHolding(QWidget* widget) const;
    void yieldMenuKeys(QMdiSubWindow* sub) const;
    void forget(Window* sheet);
    // Rows and columns of equal cells over the client area, one sheet to a cell, none beyond its edge.
    void tile();

    QMdiArea* mdi_;
    MicroHelp* microHelp_;
    MenuBinder* binder_ = nullptr;
    struct OpenSheetEntry {
        QPointer<Window> window;
        int menuPosition;
        QPointer<QWidget> lastFocus;
    };
    QList<OpenSheetEntry> open_;
    QPointer<Window> lastActive_;
    // The frame was asked to close while a sheet could not close yet; it tries again when that
    // sheet has closed, and gives up when a sheet refuses for good.
    bool closingSheets_ = false;
    bool tiling_ = false;
    bool closeWhenSheetCloses_ = false;
    std::function<void()> lastStep_;
    UnitGeometry units_;
};

}  // namespace runtime
