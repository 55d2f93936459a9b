// The grid's context menu in both styles: what opens it (the right button, the Menu key, Shift+F10),
// what it lists, each command doing its work chosen from it or by its keys, and the README's table
// of them kept with the commands.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "grid/find_bar.h"
#include "grid/grid_context_menu.h"
#include "grid/value_viewer.h"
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

// The menu as the user sees it: each command's caption with the keys shown beside it, in order.
TEST_P(ContextMenu, ListsEveryCommandWithTheKeysItShowsInBothStyles) {
    const QStringList expected{
        "Export to CSV...", "-", "Copy  Ctrl+C", "Copy with headers  Ctrl+Shift+C", "Paste  Ctrl+V", "Delete selected rows",
        "-", "Undo  Ctrl+Z", "Revert row", "Revert all", "-", "Find...  Ctrl+F", "Find next  F3", "Find previous  Shift+F3",
        "Filter...  Ctrl+Shift+F", "Filter by this value", "Filter out this value", "Set to NULL  Ctrl+Shift+0", "-",
        "Save value to file...", "Load value from file...", "-", "View value...  Shift+F2", "Go to row...  Ctrl+G"};
    for (const QString* style : {&kGrid, &kForm}) {
        SCOPED_TRACE(style == &kGrid ? "grid" : "form");
        open(*style);
        grid->view()->setFocus();
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && grid->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = openPopup();
        ASSERT_NE(menu, nullptr);
        QStringList shown;
        for (QAction* a : menu->actions()) {
            if (!a->isVisible()) continue;
            const QString keys = a->shortcut().toString(QKeySequence::PortableText);
            shown << (a->isSeparator() ? QStringLiteral("-") : keys.isEmpty() ? a->text() : a->text() + QStringLiteral("  ") + keys);
        }
        EXPECT_EQ(shown, expected);
        closePopup();
    }
}

// Each command chosen from the menu (opened from the keyboard, the command clicked) and, where it
// has keys, by its keys with the menu closed, the focus in the grid: either way it does its work on
// a table of names and pictures.
class MenuCommands : public ContextMenu {
public:
    // For the cases' steps.
    using GridTest::dialogs;
    using GridTest::grid;

    void openPictures() {
        const QString t = unique(QStringLiteral("g_commands"));
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20), pic BLOB"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'Ann', X'0102')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (2, 'Bob', X'00FF10')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'Ann', NULL)").arg(t)});
        define(QStringLiteral("SELECT id, name, pic FROM %1 ORDER BY id").arg(t));
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        ASSERT_EQ(grid->Retrieve(), 3);
        QApplication::processEvents();
    }
    void at(long row, int column) {
        ASSERT_EQ(grid->SetRow(row), 1);
        ASSERT_EQ(grid->SetColumn(column), 1);
        grid->view()->setFocus();
        QApplication::processEvents();
    }
    QString name(long row) const { return grid->GetItem(row, 2).value_or(QStringLiteral("<null>")); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

struct CommandCase {
    const char* caption;  // as the menu shows it
    QKeySequence keys;    // none for a command without
    long row;             // the current cell when it is chosen
    int column;
    std::function<void(MenuCommands&)> prepare;
    std::function<void(MenuCommands&)> check;
};

TEST_P(MenuCommands, EachDoesItsWorkChosenFromTheMenuOrByItsKeys) {
    using G = MenuCommands;
    const QByteArray loaded("\x07\x00\x08", 3);
    const auto setName = [](G& g, long row, const char* text) { ASSERT_TRUE(g.grid->acceptUserText(row, 2, QString::fromLatin1(text))); };
    const auto findText = [](G& g, const char* text) {
        g.grid->showFindBar(false);
        auto* field = g.grid->findBar()->findChild<QLineEdit*>(QStringLiteral("find_text"));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(text));
    };
    const CommandCase cases[] = {
        {"Export to CSV...", {}, 2, 2, [](G& g) { g.dialogs.answerSaveFile(g.file("rows.csv")); },
         [](G& g) {
             QFile csv(g.file("rows.csv"));
             ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
             EXPECT_EQ(csv.readAll(), QByteArray("id,name,pic\n1,Ann,\\x0102\n2,Bob,\\x00ff10\n3,Ann,\n"));
         }},
        {"Copy", QKeySequence(Qt::CTRL | Qt::Key_C), 2, 2, nullptr,
         [](G&) { EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Bob")); }},
        {"Copy with headers", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 2, 2, nullptr,
         [](G&) { EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("name\nBob")); }},
        {"Paste", QKeySequence(Qt::CTRL | Qt::Key_V), 2, 2, [](G&) { QGuiApplication::clipboard()->setText(QStringLiteral("Zed")); },
         [](G& g) {
             EXPECT_EQ(g.name(2), "Zed");
             EXPECT_TRUE(g.grid->GetItemModified(2, 2));
         }},
        {"Delete selected rows", {}, 2, 2, nullptr,
         [](G& g) {
             ASSERT_EQ(g.grid->RowCount(), 2);
             EXPECT_EQ(g.grid->GetItem(1, 1), "1");
             EXPECT_EQ(g.grid->GetItem(2, 1), "3");
             EXPECT_TRUE(g.grid->hasChanges());
         }},
        {"Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), 2, 2, [setName](G& g) { setName(g, 2, "Zed"); },
         [](G& g) {
             EXPECT_EQ(g.name(2), "Bob");
             EXPECT_FALSE(g.grid->hasChanges());
         }},
        {"Revert row", {}, 2, 2, [setName](G& g) { setName(g, 1, "Amy"); setName(g, 2, "Zed"); },
         [](G& g) {
             EXPECT_EQ(g.name(2), "Bob");
             EXPECT_EQ(g.name(1), "Amy") << "another row keeps its change";
         }},
        {"Revert all", {}, 2, 2, [setName](G& g) { setName(g, 1, "Amy"); setName(g, 2, "Zed"); },
         [](G& g) {
             EXPECT_EQ(g.name(1), "Ann");
             EXPECT_EQ(g.name(2), "Bob");
             EXPECT_FALSE(g.grid->hasChanges());
         }},
        {"Find...", QKeySequence(Qt::CTRL | Qt::Key_F), 2, 2, nullptr,
         [](G& g) {
             EXPECT_TRUE(g.grid->findBar()->isVisible());
             EXPECT_EQ(QApplication::focusWidget()->objectName(), "find_text");
         }},
        {"Find next", QKeySequence(Qt::Key_F3), 1, 2, [findText](G& g) { findText(g, "Ann"); },
         [](G& g) { EXPECT_EQ(g.grid->GetRow(), 3); }},
        {"Find previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), 3, 2, [findText](G& g) { findText(g, "Ann"); },
         [](G& g) { EXPECT_EQ(g.grid->GetRow(), 1); }},
        {"Filter...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), 2, 2, nullptr,
         [](G& g) {
             EXPECT_TRUE(g.grid->findBar()->isVisible());
             EXPECT_EQ(QApplication::focusWidget()->objectName(), "filter_text");
         }},
        {"Filter by this value", {}, 1, 2, nullptr,
         [](G& g) {
             EXPECT_TRUE(g.grid->rowShown(1));
             EXPECT_FALSE(g.grid->rowShown(2));
             EXPECT_TRUE(g.grid->rowShown(3));
         }},
        {"Filter out this value", {}, 1, 2, nullptr,
         [](G& g) {
             EXPECT_FALSE(g.grid->rowShown(1));
             EXPECT_TRUE(g.grid->rowShown(2));
             EXPECT_FALSE(g.grid->rowShown(3));
         }},
        {"Set to NULL", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0), 2, 2, nullptr,
         [](G& g) {
             EXPECT_EQ(g.grid->GetItem(2, 2), std::nullopt);
             EXPECT_TRUE(g.grid->GetItemModified(2, 2));
         }},
        {"Save value to file...", {}, 2, 3, [](G& g) { g.dialogs.answerSaveFile(g.file("pic.bin")); },
         [](G& g) {
             QFile bytes(g.file("pic.bin"));
             ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
             EXPECT_EQ(bytes.readAll(), QByteArray("\x00\xff\x10", 3));
         }},
        {"Load value from file...", {}, 3, 3,
         [loaded](G& g) {
             QFile bytes(g.file("load.bin"));
             ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
             bytes.write(loaded);
             bytes.close();
             g.dialogs.answerOpenFile(g.file("load.bin"));
         },
         [loaded](G& g) { EXPECT_EQ(g.grid->GetItem(3, 3), QString::fromLatin1(loaded.toHex(' '))); }},
        {"View value...", QKeySequence(Qt::SHIFT | Qt::Key_F2), 2, 2,
         [](G& g) {
             g.dialogs.whenModal([](QDialog& d) {
                 auto* viewer = qobject_cast<grid::ValueViewer*>(&d);
                 EXPECT_NE(viewer, nullptr);
                 if (viewer) {
                     EXPECT_EQ(viewer->typed(), "Bob");
                 }
                 return 0;
             });
         },
         [](G& g) {
             ASSERT_EQ(g.dialogs.shown().size(), 1u);
             EXPECT_EQ(g.dialogs.shown()[0].objectName, "w_value");
         }},
        {"Go to row...", QKeySequence(Qt::CTRL | Qt::Key_G), 1, 2,
         [](G& g) {
             g.dialogs.whenModal([](QDialog& d) {
                 auto* number = d.findChild<QLineEdit*>(QStringLiteral("row_number"));
                 EXPECT_NE(number, nullptr);
                 if (!number) return 0;
                 QTest::keyClicks(number, QStringLiteral("3"));
                 QTest::keyClick(number, Qt::Key_Return);
                 return 0;
             });
         },
         [](G& g) { EXPECT_EQ(g.grid->GetRow(), 3); }},
    };
    ASSERT_TRUE(dir.isValid());
    for (const CommandCase& c : cases) {
        for (const bool byKeys : {false, true}) {
            if (byKeys && c.keys.isEmpty()) continue;
            SCOPED_TRACE(testing::Message() << c.caption << (byKeys ? " by its keys" : " from the menu"));
            // The application takes the modifiers of the last keys QTest sent as still held, so the
            // next current cell would join the selection: the user has let go of them.
            QTest::keyRelease(grid.get(), Qt::Key_Control);
            openPictures();
            at(c.row, c.column);
            if (c.prepare) c.prepare(*this);
            grid->view()->setFocus();
            QApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_EQ(focus, grid->view());
            if (byKeys) {
                QTest::keySequence(focus, c.keys);
            } else {
                QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
                QMenu* menu = openPopup();
                ASSERT_NE(menu, nullptr);
                QAction* chosen = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text() == QLatin1String(c.caption)) chosen = a;
                ASSERT_NE(chosen, nullptr);
                ASSERT_TRUE(chosen->isEnabled());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            }
            QApplication::processEvents();
            c.check(*this);
            dialogs.expectAllUsed();
            dialogs.clear();
            closePopup();
            // The bar closed ends its filter before the next case's rows.
            if (grid->findBar()->isVisible()) QTest::keyClick(grid->findBar(), Qt::Key_Escape);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, MenuCommands, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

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
