#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace runtime {

class MenuItem;

// Drives a window's real menu bar and its two toolbars from a tree of menu items: the items'
// properties are the only state, the Qt objects follow them.
class MenuBinder : public QObject {
    Q_OBJECT
public:
    static constexpr int kToolbarCount = 2;

    MenuBinder(MenuItem& root, QMainWindow& window);

    QMenu* menuFor(const MenuItem* item) const { return menus_.value(item); }
    QAction* actionFor(const MenuItem* item) const { return actions_.value(item); }
    QToolBar* toolbar(int barIndex) const;
    // The button actions of one toolbar in their shown order (spacers excluded).
    QList<QAction*> toolbarActions(int barIndex) const;
    // The menu item behind a toolbar action.
    MenuItem* itemForButton(const QAction* action) const;

    // Entries listed under a menu-bar position (counted from 1), e.g. the open sheets.
    using ListProvider = std::function<QList<QAction*>(int position)>;
    void setListProvider(ListProvider provider) { listProvider_ = std::move(provider); }

private:
    void buildMenu(MenuItem* item, QMenu* into);
    void updateMenuItem(MenuItem* item);
    void rebuildToolbars();
    QList<MenuItem*> buttonItems() const;

    MenuItem& root_;
    QMainWindow& window_;
    QHash<const MenuItem*, QMenu*> menus_;
    QHash<const MenuItem*, QAction*> actions_;
    QHash<const MenuItem*, QAction*> buttons_;
    QToolBar* toolbars_[kToolbarCount] = {};
    QHash<QMenu*, QList<QAction*>> listed_;
    ListProvider listProvider_;
    bool rebuildQueued_ = false;
};

}  // namespace runtime
