#include "open_query.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>

#include "query/query_host.h"
#include "query/w_query.h"
#include "runtime/frame_window.h"
#include "runtime/list_box.h"

namespace querysheet {

WQuery* openQuerySheet(Program& program, std::optional<TableEntry> table, const CatalogScope& scope) {
    const QueryHost host(program);
    if (!host.frame()) return nullptr;
    QSet<int> taken;
    for (runtime::Window* sheet : host.frame()->sheets()) {
        if (!qobject_cast<WQuery*>(sheet)) continue;
        bool ok = false;
        const int n = sheet->title().mid(6).toInt(&ok);
        if (sheet->title().startsWith(QLatin1String("Query ")) && ok) taken.insert(n);
    }
    int number = 1;
    while (taken.contains(number)) ++number;
    std::optional<WQuery::TableToQuery> toQuery;
    if (table) toQuery = WQuery::TableToQuery{*table, scope};
    auto* sheet = new WQuery(program, number, toQuery);
    if (!host.openSheet(sheet)) {
        delete sheet;
        return nullptr;
    }
    host.afterSheetOpened();
    return sheet;
}

namespace {

// Shift+Enter on a table of the list queries it; Enter alone stays the picker's Open.
class QueryKey : public QObject {
public:
    QueryKey(QObject* parent, std::function<void()> query) : QObject(parent), query_(std::move(query)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
                query_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> query_;
};

}  // namespace

QAction* newQueryAction(Program& program) {
    const QueryHost host(program);
    runtime::FrameWindow* frame = host.frame();
    if (!frame) return nullptr;
    if (auto* existing = frame->findChild<QAction*>(QStringLiteral("query_new"))) return existing;
    auto* action = new QAction(QStringLiteral("New query"), frame);
    action->setObjectName(QStringLiteral("query_new"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    // The program opens it only while connected.
    QObject::connect(action, &QAction::triggered, frame, [&program] { QueryHost(program).openQuerySheet(); });
    frame->addAction(action);
    return action;
}

void addQueryCommands(runtime::ListBox& picked, Program& program) {
    runtime::ListBox* list = &picked;
    const auto queryThisTable = [&program, list] {
        const QString name = list->SelectedItem().trimmed();
        if (name.isEmpty()) return;
        QueryHost(program).openQuerySheet(name);
    };
    auto* queryTable = new QAction(QStringLiteral("Query this table"), list);
    queryTable->setObjectName(QStringLiteral("query_table"));
    queryTable->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return));
    // The key itself is caught on the list; the action shows it.
    queryTable->setShortcutContext(Qt::WidgetShortcut);
    queryTable->setShortcutVisibleInContextMenu(true);
    QObject::connect(queryTable, &QAction::triggered, list, queryThisTable);
    list->installEventFilter(new QueryKey(list, queryThisTable));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [&program, list, queryTable](const QPoint& pos) {
        QMenu menu(list);
        menu.setObjectName(QStringLiteral("query_picker_menu"));
        if (QAction* newQuery = newQueryAction(program)) menu.addAction(newQuery);
        queryTable->setEnabled(!list->SelectedItem().trimmed().isEmpty());
        menu.addAction(queryTable);
        menu.exec(list->viewport()->mapToGlobal(pos));
    });
    // The keyboard's menu keys open it too.
    auto* keys = new QAction(list);
    keys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    keys->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(keys, &QAction::triggered, list, [list] {
        const QRect current = list->visualItemRect(list->currentItem());
        emit list->customContextMenuRequested(current.isValid() ? current.center() : QPoint(10, 10));
    });
    list->addAction(keys);
}

}  // namespace querysheet
