#include "menu_binder.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "menu_item.h"
#include "stock_pictures.h"

namespace runtime {

namespace {
// Width in pixels of one unit of toolbaritemspace.
constexpr int kSpacePixels = 10;
}  // namespace

MenuBinder::MenuBinder(MenuItem& root, QMainWindow& window) : QObject(&window), root_(root), window_(window) {
    QMenuBar* bar = window_.menuBar();
    int position = 0;
    for (MenuItem* top : root_.items()) {
        ++position;
        QMenu* menu = bar->addMenu(top->text());
        menu->setObjectName(top->name());
        menus_.insert(top, menu);
        actions_.insert(top, menu->menuAction());
        buildMenu(top, menu);
        // Sheets listed under this position are added each time the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, position] {
            for (QAction* old : listed_.take(menu)) {
                menu->removeAction(old);
                old->deleteLater();
            }
            if (!listProvider_)
                return;
            QList<QAction*> entries = listProvider_(position);
            if (entries.isEmpty())
                return;
            QAction* separator = menu->addSeparator();
            entries.prepend(separator);
            for (QAction* entry : entries) {
                if (entry == separator)
                    continue;
                // Owned by the menu, so entries listed at the last opening die with it.
                entry->setParent(menu);
                menu->addAction(entry);
            }
            listed_.insert(menu, entries);
        });
        updateMenuItem(top);
    }

    for (int i = 0; i < kToolbarCount; ++i) {
        auto* toolbar = new QToolBar(&window_);
        toolbar->setObjectName(QStringLiteral("toolbar%1").arg(i + 1));
        toolbar->setWindowTitle(tr("Toolbar %1").arg(i + 1));
        // The user may not move, float or hide the toolbars.
        toolbar->setMovable(false);
        toolbar->setFloatable(false);
        toolbar->toggleViewAction()->setEnabled(false);
        toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (i > 0)
            window_.addToolBarBreak(Qt::TopToolBarArea);
        window_.addToolBar(Qt::TopToolBarArea, toolbar);
        toolbars_[i] = toolbar;
    }

    connect(&root_, &MenuItem::menuChanged, this, [this](MenuItem* item) { updateMenuItem(item); });
    connect(&root_, &MenuItem::toolbarChanged, this, [this](MenuItem*) { rebuildToolbars(); });
    rebuildToolbars();
}

void MenuBinder::buildMenu(MenuItem* parent, QMenu* into) {
    for (MenuItem* item : parent->items()) {
        QAction* action = nullptr;
        if (item->isSeparator()) {
            action = into->addSeparator();
        } else if (!item->items().empty()) {
            QMenu* sub = into->addMenu(item->text());
            menus_.insert(item, sub);
            action = sub->menuAction();
            buildMenu(item, sub);
        } else {
            action = into->addAction(item->text());
            connect(action, &QAction::triggered, item, [item] { item->Clicked(); });
        }
        action->setObjectName(item->name());
        actions_.insert(item, action);
        updateMenuItem(item);
    }
}

void MenuBinder::updateMenuItem(MenuItem* item) {
    QAction* action = actions_.value(item);
    if (!action)
        return;
    if (!item->isSeparator())
        action->setText(item->text());
    // On the menu's action only: the same keys on the toolbar button too would make them ambiguous.
    if (!menus_.contains(item))
        action->setShortcuts(item->shortcuts());
    action->setVisible(item->visible());
    action->setEnabled(item->enabled());
    if (QMenu* menu = menus_.value(item)) {
        menu->setTitle(item->text());
        menu->setAccessibleName(item->plainText());
    }
}

QToolBar* MenuBinder::toolbar(int barIndex) const {
    return barIndex >= 1 && barIndex <= kToolbarCount ? toolbars_[barIndex - 1] : nullptr;
}

QList<MenuItem*> MenuBinder::buttonItems() const {
    QList<MenuItem*> all;
    std::function<void(MenuItem*)> walk = [&](MenuItem* item) {
        for (MenuItem* child : item->items()) {
            if (child->hasToolbarButton())
                all.append(child);
            walk(child);
        }
    };
    walk(&root_);
    return all;
}

QList<QAction*> MenuBinder::toolbarActions(int barIndex) const {
    QList<QAction*> shown;
    if (QToolBar* bar = toolbar(barIndex))
        for (QAction* action : bar->actions())
            if (itemForButton(action))
                shown.append(action);
    return shown;
}

MenuItem* MenuBinder::itemForButton(const QAction* action) const {
    for (auto it = buttons_.constBegin(); it != buttons_.constEnd(); ++it)
        if (it.value() == action)
            return const_cast<MenuItem*>(it.key());
    return nullptr;
}

void MenuBinder::rebuildToolbars() {
    QList<MenuItem*> items = buttonItems();
    // Buttons without an order keep menu order and come first; the numbered ones follow by number.
    std::stable_sort(items.begin(), items.end(), [](const MenuItem* a, const MenuItem* b) {
        const int oa = a->toolbaritemorder(), ob = b->toolbaritemorder();
        if ((oa == 0) != (ob == 0))
            return oa == 0;
        return oa < ob;
    });

    for (QToolBar* bar : toolbars_) {
        for (QAction* action : bar->actions()) {
            bar->removeAction(action);
            if (!itemForButton(action))
                action->deleteLater();  // spacers are rebuilt each time
        }
    }

    for (MenuItem* item : items) {
        QAction*& button = buttons_[item];
        if (!button) {
            button = new QAction(this);
            button->setObjectName(item->name() + QStringLiteral("_button"));
            connect(button, &QAction::triggered, item, [item] { item->Clicked(); });
        }
        button->setIcon(stockPicture(item->toolbaritemname()));
        button->setText(item->toolbaritemtext());
        button->setToolTip(item->toolbaritemtext());
        button->setEnabled(item->effectiveEnabled());
        if (!item->toolbaritemvisible())
            continue;
        QToolBar* bar = toolbar(item->toolbaritembarindex() == 2 ? 2 : 1);
        if (item->toolbaritemspace() > 0) {
            auto* gap = new QWidget(bar);
            gap->setFixedWidth(item->toolbaritemspace() * kSpacePixels);
            bar->addWidget(gap);
        }
        bar->addAction(button);
        if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
            tool->setAccessibleName(item->toolbaritemtext());
    }
    for (QToolBar* bar : toolbars_)
        bar->setVisible(!toolbarActions(bar == toolbars_[0] ? 1 : 2).isEmpty());
}

}  // namespace runtime
