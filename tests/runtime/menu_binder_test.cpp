#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "runtime/menu_binder.h"
#include "runtime/menu_item.h"

using runtime::MenuItem;

namespace {

QStringList tips(const runtime::MenuBinder& binder, int bar) {
    QStringList list;
    for (QAction* action : binder.toolbarActions(bar))
        list << action->toolTip();
    return list;
}

struct Fixture {
    QMainWindow window;
    MenuItem root{"root", ""};
    MenuItem* file = new MenuItem("m_file", "&File", &root);
    MenuItem* open = new MenuItem("m_open", "&Open", file);
    MenuItem* separator = new MenuItem("m_-", "-", file);
    MenuItem* sort = new MenuItem("m_sort", "Sort", file);
    MenuItem* first = new MenuItem("m_first", "First", file);
    MenuItem* exit = new MenuItem("m_exit", "E&xit", file);
    std::unique_ptr<runtime::MenuBinder> binder;

    Fixture() {
        open->setToolbaritemname("Preview!");
        open->setToolbaritemtext("Open a Table");
        sort->setToolbaritemname("Sort!");
        sort->setToolbaritemtext("Sort Rows");
        sort->setToolbaritemorder(1);
        first->setToolbaritemname("VCRFirst!");
        first->setToolbaritemtext("First Row");
        first->setToolbaritemorder(5);
        first->setToolbaritemspace(1);
        exit->setToolbaritemname("Exit!");
        exit->setToolbaritemtext("Exit");
        binder = std::make_unique<runtime::MenuBinder>(root, window);
    }
};

TEST(MenuBinder, ButtonsWithoutOrderComeFirstInMenuOrderThenByNumber) {
    Fixture f;
    EXPECT_EQ(tips(*f.binder, 1), (QStringList{"Open a Table", "Exit", "Sort Rows", "First Row"}));
    f.first->setToolbaritemorder(0);
    EXPECT_EQ(tips(*f.binder, 1), (QStringList{"Open a Table", "First Row", "Exit", "Sort Rows"}));
}

TEST(MenuBinder, ButtonsFollowVisibilityBarIndexAndEnabledState) {
    Fixture f;
    f.sort->setToolbaritemvisible(false);
    f.open->setToolbaritembarindex(2);
    EXPECT_EQ(tips(*f.binder, 1), (QStringList{"Exit", "First Row"}));
    EXPECT_EQ(tips(*f.binder, 2), (QStringList{"Open a Table"}));
    EXPECT_FALSE(f.binder->toolbar(2)->isHidden());

    f.open->setToolbaritembarindex(1);
    EXPECT_TRUE(f.binder->toolbar(2)->isHidden()) << "an empty toolbar takes no room";

    // A greyed parent greys its children's buttons too.
    f.file->setEnabled(false);
    for (QAction* button : f.binder->toolbarActions(1))
        EXPECT_FALSE(button->isEnabled()) << button->toolTip().toStdString();
    f.file->setEnabled(true);
    f.exit->setEnabled(false);
    EXPECT_FALSE(f.binder->actionFor(f.exit)->isEnabled());
    EXPECT_TRUE(f.binder->actionFor(f.open)->isEnabled());
}

TEST(MenuBinder, MenuFollowsKeysAndVisibilityAndButtonsCarryTheirTipAsAccessibleName) {
    Fixture f;
    EXPECT_EQ(f.binder->actionFor(f.sort)->text(), "Sort");
    f.sort->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_T)});
    EXPECT_EQ(f.binder->actionFor(f.sort)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    // On the menu's action only: the same keys on the button too would make them ambiguous.
    EXPECT_TRUE(f.binder->toolbarActions(1)[2]->shortcut().isEmpty());
    f.file->setVisible(false);
    EXPECT_FALSE(f.binder->actionFor(f.file)->isVisible());
    EXPECT_TRUE(f.binder->actionFor(f.separator)->isSeparator());
    EXPECT_EQ(f.binder->menuFor(f.file)->accessibleName(), "File");

    f.open->setToolbaritemtext("Cancel Retrieval");
    QAction* button = f.binder->toolbarActions(1).front();
    auto* tool = qobject_cast<QToolButton*>(f.binder->toolbar(1)->widgetForAction(button));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->accessibleName(), "Cancel Retrieval");
    EXPECT_FALSE(button->icon().isNull());
}

TEST(MenuBinder, ChoosingAnItemRunsItsActionOnlyWhenItCanBeChosen) {
    Fixture f;
    int runs = 0;
    f.sort->setAction([&] { ++runs; });
    f.binder->actionFor(f.sort)->trigger();
    f.binder->toolbarActions(1)[2]->trigger();  // Sort's button
    EXPECT_EQ(runs, 2);
    f.file->setEnabled(false);
    f.sort->Clicked();
    f.binder->actionFor(f.sort)->trigger();
    EXPECT_EQ(runs, 2) << "a greyed menu greys its items";
    f.file->setEnabled(true);
    f.separator->Clicked();
    f.sort->Clicked();
    EXPECT_EQ(runs, 3);
}

TEST(MenuItem, PlainTextDropsTheAccessKeyMarker) {
    EXPECT_EQ(MenuItem("a", "E&xit").plainText(), "Exit");
    EXPECT_EQ(MenuItem("b", "A&bout...").plainText(), "About...");
    EXPECT_EQ(MenuItem("c", "Salt && &Pepper").plainText(), "Salt & Pepper");
}

}  // namespace
