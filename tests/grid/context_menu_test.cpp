// The grid's context menu in both styles: what opens it (the right button, the Menu key, Shift+F10),
// where its commands' shortcuts work, and the README's table of them kept with the commands.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "grid/grid_context_menu.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

class ContextMenu : public GridTest {
protected:
    void open(const QString& style) {
        const QString t = unique(QStringLiteral("g_menu"));
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20)"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'Ann')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'Bob')").arg(t)});
        define(QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(t), style);
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        ASSERT_EQ(grid->Retrieve(), 2);
        grid->SetRow(2);
        QApplication::processEvents();
    }
    static QMenu* openPopup() {
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static void closePopup() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QApplication::processEvents();
    }
};

TEST_P(ContextMenu, OpensFromTheMouseAndTheKeyboardInBothStyles) {
    enum class How { RightButton, MenuKey, ShiftF10 };
    struct Case {
        const QString* style;
        How how;
    };
    const Case cases[] = {{&kGrid, How::RightButton}, {&kGrid, How::MenuKey}, {&kGrid, How::ShiftF10},
                          {&kForm, How::RightButton}, {&kForm, How::MenuKey}, {&kForm, How::ShiftF10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.style == &kGrid ? "grid " : "form ") << static_cast<int>(c.how));
        open(*c.style);
        QAbstractItemView* view = grid->view();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
        // In the form style the focus sits in the current record's field.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && (focus == view || view->isAncestorOf(focus)));
        const QPoint at = view->viewport()->rect().center();
        switch (c.how) {
        case How::RightButton: {
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &e);
            break;
        }
        case How::MenuKey: QTest::keyClick(focus, Qt::Key_Menu); break;
        case How::ShiftF10: QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier); break;
        }
        QMenu* menu = openPopup();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QStringLiteral("grid_context_menu"));
        QStringList captions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) captions << a->text();
        EXPECT_TRUE(captions.contains(QStringLiteral("Export to CSV..."))) << captions.join(QLatin1Char('|')).toStdString();
        closePopup();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The right button makes the cell under the pointer current, so the menu's commands act on it; inside
// a selection it keeps the selection, which Copy and Delete selected rows act on.
TEST_P(ContextMenu, TheRightButtonMakesTheCellUnderThePointerCurrentOutsideTheSelection) {
    open(kGrid);
    QAbstractItemView* view = grid->view();
    ASSERT_EQ(grid->SetRow(1), 1);
    ASSERT_EQ(grid->SetColumn(1), 1);
    QApplication::processEvents();
    auto rightClick = [&](int row, int column) {
        const QPoint at = view->visualRect(view->model()->index(row - 1, column - 1)).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &e);
        ASSERT_NE(openPopup(), nullptr);
        closePopup();
    };
    rightClick(2, 2);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetColumn(), 2);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1) << "a click's selection: the cell alone";
    // Rows 1 and 2 selected whole, the current cell in row 2: a right-click in row 1 keeps both.
    view->selectionModel()->clearSelection();
    for (int r : {0, 1})
        view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid->SetRow(2), 1);
    QApplication::processEvents();
    const auto selected = view->selectionModel()->selectedIndexes().size();
    rightClick(1, 2);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), selected);
}

TEST_P(ContextMenu, ShowsEachCommandWithItsShortcutActiveWhileTheGridHasTheFocus) {
    open(kGrid);
    QMenu* menu = grid->contextMenu().menu();
    for (const grid::GridCommand& command : grid::gridCommands()) {
        QAction* a = grid->contextMenu().action(QString::fromLatin1(command.name));
        ASSERT_NE(a, nullptr) << command.name;
        EXPECT_TRUE(menu->actions().contains(a)) << command.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(command.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(command.shortcut), QKeySequence::PortableText)) << command.name;
        if (*command.shortcut) {
            EXPECT_EQ(a->shortcutContext(), Qt::WidgetWithChildrenShortcut) << command.name;
        }
        // The grid holds the action, so its shortcut works with the menu closed.
        EXPECT_TRUE(grid->actions().contains(a)) << command.name;
    }
}

TEST_P(ContextMenu, DisablesACommandThatCannotRunAndItsShortcutStaysSafe) {
    // Before a definition nothing can be exported; the command is shown but disabled.
    QAction* exportCsv = grid->contextMenu().action(QStringLiteral("grid_export_csv"));
    ASSERT_NE(exportCsv, nullptr);
    grid->contextMenu().menu();
    EXPECT_FALSE(exportCsv->isEnabled());
    // Triggered anyway (as a shortcut could), it asks nothing and writes nothing.
    exportCsv->setEnabled(true);
    exportCsv->trigger();
    EXPECT_TRUE(dialogs.shown().empty());
    open(kGrid);
    grid->contextMenu().menu();
    EXPECT_TRUE(exportCsv->isEnabled());
}

// Opened from a field being typed into, the menu's export takes the typed text, as leaving the field would.
TEST_P(ContextMenu, ExportFromAFieldBeingTypedIntoTakesWhatWasTyped) {
    for (const QString* style : {&kGrid, &kForm}) {
        SCOPED_TRACE(style == &kGrid ? "grid" : "form");
        open(*style);
        QLineEdit* field = nullptr;
        if (style == &kGrid) {
            const QModelIndex cell = grid->view()->model()->index(1, 1);
            grid->view()->setCurrentIndex(cell);
            grid->view()->edit(cell);
            field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        } else {
            QWidget* record = grid->view()->indexWidget(grid->view()->currentIndex());
            ASSERT_TRUE(record);
            field = record->findChild<QLineEdit*>(QStringLiteral("field_name"));
            if (field) field->setFocus();
        }
        ASSERT_TRUE(field);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Zed"));
        QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = openPopup();
        ASSERT_NE(menu, nullptr);
        QAction* exportCsv = grid->contextMenu().action(QStringLiteral("grid_export_csv"));
        ASSERT_TRUE(menu->actions().contains(exportCsv));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("typed.csv"));
        dialogs.answerSaveFile(path);
        menu->close();
        exportCsv->trigger();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << grid->errorText().toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("id,name\n1,Ann\n2,Zed\n"));
        EXPECT_EQ(grid->GetItemString(2, 2), QStringLiteral("Zed"));
        closePopup();
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ContextMenu, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

// The README's table of grid commands: one line per command, with its caption and its shortcut.
TEST(GridCommands, TheReadmeTableListsEveryCommandWithItsShortcut) {
    QFile readme(QStringLiteral(MARVOLENT_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("### Grid commands"));
    ASSERT_GE(at, 0);
    // The section's first table; the tables after it (keys, pictures) are not the command table.
    QStringList rows;
    bool inTable = false;
    for (const QString& line : text.mid(at).split(QLatin1Char('\n')).mid(1)) {
        if (line.startsWith(QLatin1String("#"))) break;
        if (line.startsWith(QLatin1String("| Command"))) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (!line.startsWith(QLatin1String("|"))) break;
        if (line.startsWith(QLatin1String("| "))) rows << line;
    }
    QStringList expected;
    for (const grid::GridCommand& c : grid::gridCommands()) {
        const QString keys = *c.shortcut ? QStringLiteral("`%1`").arg(QString::fromLatin1(c.shortcut)) : QStringLiteral("none");
        expected << QStringLiteral("| %1 | %2 | %3 |").arg(QString::fromUtf8(c.caption), keys, QString::fromUtf8(c.does));
    }
    QStringList keys;
    for (const QKeySequence& k : grid::gridMenuKeys()) keys << QStringLiteral("`%1`").arg(k.toString(QKeySequence::PortableText));
    expected << QStringLiteral("| (open this menu) | right mouse button, %1 | |").arg(keys.join(QStringLiteral(", ")));
    EXPECT_EQ(rows, expected) << "README:\n" << rows.join(QLatin1Char('\n')).toStdString() << "\nexpected:\n"
                              << expected.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace gridtest
