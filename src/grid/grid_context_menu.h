#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QMenu;
class QWidget;

namespace grid {

class DataGrid;

// One command of the grid's context menu. The menu shows them in this order; a command's shortcut
// works while the focus is anywhere in its grid, whether or not the menu is open.
struct GridCommand {
    const char* name;      // the QAction's object name
    const char* caption;   // as the menu shows it
    const char* shortcut;  // portable key text ("Ctrl+Shift+0"), "" for none
    const char* does;      // one line for the README's table of grid commands
    void (*run)(DataGrid&);
    bool (*enabled)(const DataGrid&);
    bool separatorBefore = false;
    // It changes the rows: refused in a grid that cannot be changed, it says why there.
    bool changesRows = false;
};

// Every command of the menu, kept beside the grid's calls they run (data_grid_commands.cpp); a new
// one is one entry there.
const std::vector<GridCommand>& gridCommands();
// A command whose state refused it, as a shortcut can ask for one: one that changes the rows says
// why a grid that cannot be changed refused it.
void commandRefused(DataGrid& grid, const GridCommand& command);
// What opens the menu from the keyboard, besides the right mouse button.
const std::vector<QKeySequence>& gridMenuKeys();

// The context menu of a grid, built in one place for both view styles: the right mouse button on
// the rows, the Menu key and Shift+F10 open it at the current row.
class GridContextMenu : public QObject {
    Q_OBJECT
public:
    // owner is the grid's widget: it holds the actions, so their shortcuts work in the whole grid.
    GridContextMenu(DataGrid& grid, QWidget& owner);
    ~GridContextMenu() override;

    // Shows the menu for a new view of the grid.
    void attach(QAbstractItemView* view);
    // The menu with every command's state brought up to date, as it would pop up; not shown.
    QMenu* menu();
    QAction* action(const QString& name) const;
    // Pops the menu up at a global position.
    void popup(const QPoint& global);
    // At the current cell (or the view's corner), as the keyboard opens it.
    void popupAtCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    DataGrid& grid_;
    QPointer<QAbstractItemView> view_;
    std::unique_ptr<QMenu> menu_;
    std::vector<QAction*> actions_;
};

}  // namespace grid
