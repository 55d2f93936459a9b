#include "grid_context_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

namespace grid {

const std::vector<QKeySequence>& gridMenuKeys() {
    static const std::vector<QKeySequence> keys = {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)};
    return keys;
}

GridContextMenu::GridContextMenu(DataGrid& grid, QWidget& owner)
    : QObject(&owner), grid_(grid), menu_(std::make_unique<QMenu>(&owner)) {
    menu_->setObjectName(QStringLiteral("grid_context_menu"));
    for (const GridCommand& command : gridCommands()) {
        if (command.separatorBefore) menu_->addSeparator();
        auto* a = new QAction(QString::fromUtf8(command.caption), &owner);
        a->setObjectName(QString::fromLatin1(command.name));
        if (*command.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut), QKeySequence::PortableText));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // A shortcut can come when the command cannot run; the menu's state is only refreshed as it opens.
        connect(a, &QAction::triggered, this, [this, &command] {
            if (!command.enabled || command.enabled(grid_))
                command.run(grid_);
            else
                commandRefused(grid_, command);
        });
        owner.addAction(a);
        menu_->addAction(a);
        actions_.push_back(a);
    }
    auto* open = new QAction(&owner);
    open->setObjectName(QStringLiteral("grid_open_menu"));
    open->setShortcuts(QList<QKeySequence>(gridMenuKeys().begin(), gridMenuKeys().end()));
    open->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(open, &QAction::triggered, this, &GridContextMenu::popupAtCurrent);
    owner.addAction(open);
    // Shortcuts of commands a closed menu showed disabled work again; each checks its state itself.
    connect(menu_.get(), &QMenu::aboutToHide, this, [this] {
        for (QAction* a : actions_) a->setEnabled(true);
    });
}

GridContextMenu::~GridContextMenu() = default;

void GridContextMenu::attach(QAbstractItemView* view) {
    view_ = view;
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The right mouse button reaches the viewport, the keyboard's request the view.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

void GridContextMenu::refresh() {
    const auto& commands = gridCommands();
    for (std::size_t i = 0; i < commands.size(); ++i)
        actions_[i]->setEnabled(!commands[i].enabled || commands[i].enabled(grid_));
}

QMenu* GridContextMenu::menu() {
    refresh();
    return menu_.get();
}

QAction* GridContextMenu::action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

void GridContextMenu::popup(const QPoint& global) {
    refresh();
    menu_->popup(global);
}

void GridContextMenu::popupAtCurrent() {
    QAbstractItemView* view = view_;
    if (!view) return;
    QPoint at(4, 4);
    const QRect cell = view->visualRect(view->currentIndex());
    if (cell.isValid() && view->viewport()->rect().intersects(cell)) at = cell.bottomLeft();
    popup(view->viewport()->mapToGlobal(at));
}

bool GridContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        if (e->reason() == QContextMenuEvent::Keyboard) {
            popupAtCurrent();
        } else {
            // As in a spreadsheet: the menu is about the cell under the pointer, unless that cell is
            // part of the selection the user made.
            if (view_ && watched == view_->viewport()) {
                const QModelIndex under = view_->indexAt(e->pos());
                if (under.isValid() && under != view_->currentIndex() && !view_->selectionModel()->isSelected(under))
                    view_->setCurrentIndex(under);
            }
            popup(e->globalPos());
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace grid
