#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app_fixture.h"
#include "runtime/menu_binder.h"

using runtime::MenuItem;

namespace {

struct ItemState {
    const char* name;
    const char* text;
    bool visible;
    bool enabled;
    const char* picture;
    const char* tip;
    bool buttonVisible;
    int order;
    int space;
};

MenuItem* find(MenuItem* root, const QString& name) {
    if (root->name() == name)
        return root;
    for (MenuItem* child : root->items())
        if (MenuItem* hit = find(child, name))
            return hit;
    return nullptr;
}

class InitialMenu : public ::testing::TestWithParam<ItemState> {};

TEST_P(InitialMenu, ItemHasItsDesignedState) {
    AppFixture f;
    const ItemState& s = GetParam();
    MenuItem* item = find(&f.menu(), s.name);
    ASSERT_NE(item, nullptr) << s.name;
    EXPECT_EQ(item->text(), QString::fromUtf8(s.text));
    EXPECT_EQ(item->visible(), s.visible);
    EXPECT_EQ(item->enabled(), s.enabled);
    EXPECT_EQ(item->toolbaritemname(), QString::fromLatin1(s.picture));
    EXPECT_EQ(item->toolbaritemtext(), QString::fromLatin1(s.tip));
    EXPECT_EQ(item->toolbaritemvisible(), s.buttonVisible);
    EXPECT_EQ(item->toolbaritemorder(), s.order);
    EXPECT_EQ(item->toolbaritemspace(), s.space);
}

INSTANTIATE_TEST_SUITE_P(Items, InitialMenu, ::testing::Values(
    ItemState{"m_file", "&File", true, true, "", "", true, 0, 0},
    ItemState{"m_connect", "&Connect", true, true, "Database!", "Connect to Database", true, 0, 0},
    ItemState{"m_print", "&Print", true, false, "Print!", "Print", true, 0, 0},
    ItemState{"m_-", "-", true, true, "", "", true, 0, 0},
    ItemState{"m_exit", "E&xit", true, true, "Exit!", "Exit", true, 0, 0},
    ItemState{"m_edit", "&Edit", false, true, "", "", false, 0, 0},
    ItemState{"m_insert", "&Insert", true, true, "Insert5!", "Insert a Row", false, 2, 0},
    ItemState{"m_delete", "&Delete", true, true, "DeleteRow!", "Delete a Row", false, 3, 0},
    ItemState{"m_table", "&Table", false, true, "", "", false, 0, 0},
    ItemState{"m_open", "&Open", true, true, "Preview!", "Open a Table", false, 0, 0},
    ItemState{"m_save", "Sa&ve", true, true, "Save!", "Save Table", false, 4, 0},
    ItemState{"m_-2", "-", true, true, "", "", true, 0, 0},
    ItemState{"m_retrieve", "&Retrieve", true, true, "Retrieve5!", "Retrieve Rows", false, 0, 0},
    ItemState{"m_sort", "Sort", true, true, "Sort!", "Sort Rows", false, 1, 0},
    ItemState{"m_first", "First", true, true, "VCRFirst!", "First Row", false, 5, 1},
    ItemState{"m_previous", "Previous", true, true, "VCRPrior!", "Previous Row", false, 6, 0},
    ItemState{"m_next", "Next", true, true, "VCRNext!", "Next Row", false, 7, 0},
    ItemState{"m_last", "Last", true, true, "VCRLast!", "Last Row", false, 8, 0},
    ItemState{"m_-3", "-", true, true, "", "", true, 0, 0},
    ItemState{"m_close", "Clo&se", true, true, "NotFound!", "Close Table", false, 9, 0},
    ItemState{"m_window", "&Window", true, true, "", "", true, 0, 0},
    ItemState{"m_cascade", "C&ascade", true, false, "", "", true, 0, 0},
    ItemState{"m_tile", "Ti&le", true, false, "", "", true, 0, 0},
    ItemState{"m_help", "&Help", true, true, "", "", true, 0, 0},
    ItemState{"m_about", "A&bout...", true, true, "", "", true, 0, 0}));

TEST(Menu, ItemsStandInDesignedOrderUnderTheirMenus) {
    AppFixture f;
    QStringList order;
    for (MenuItem* top : f.menu().items()) {
        QStringList names{top->name()};
        for (MenuItem* item : top->items())
            names << item->name();
        order << names.join(' ');
    }
    EXPECT_EQ(order, (QStringList{"m_file m_connect m_print m_- m_exit", "m_edit m_insert m_delete",
                                  "m_table m_open m_save m_-2 m_retrieve m_sort m_first m_previous m_next m_last m_-3 m_close",
                                  "m_window m_cascade m_tile", "m_help m_about"}));
}

TEST(Menu, AtStartTheBarShowsFileWindowHelpAndTheToolbarConnectPrintExit) {
    AppFixture f;
    QStringList shown;
    for (QAction* action : f.frame().menuBar()->actions())
        if (action->isVisible())
            shown << action->text();
    EXPECT_EQ(shown, (QStringList{"&File", "&Window", "&Help"}));

    runtime::MenuBinder* binder = f.frame().menuBinder();
    QStringList buttons;
    for (QAction* button : binder->toolbarActions(1))
        buttons << button->toolTip() + (button->isEnabled() ? "" : " (greyed)");
    EXPECT_EQ(buttons, (QStringList{"Connect to Database", "Print (greyed)", "Exit"}));
    EXPECT_TRUE(binder->toolbarActions(2).isEmpty());
    EXPECT_FALSE(binder->actionFor(f.menu().m_window.m_cascade)->isEnabled());
    EXPECT_FALSE(binder->actionFor(f.menu().m_window.m_tile)->isEnabled());
}

TEST(Menu, TheUserCannotMoveFloatOrHideTheToolbars) {
    AppFixture f;
    EXPECT_FALSE(f.app.toolbarusercontrol());
    for (int bar = 1; bar <= 2; ++bar) {
        QToolBar* toolbar = f.frame().menuBinder()->toolbar(bar);
        EXPECT_FALSE(toolbar->isMovable());
        EXPECT_FALSE(toolbar->isFloatable());
        EXPECT_FALSE(toolbar->toggleViewAction()->isEnabled());
    }
    EXPECT_EQ(f.frame().contextMenuPolicy(), Qt::PreventContextMenu);
}

// A sheet with or without the table events, recording what reached it.
class ProbeSheet : public runtime::Window {
public:
    explicit ProbeSheet(bool withEvents) {
        Resize(2661, 1225);
        if (withEvents)
            for (const char* name : {"ue_insert", "ue_delete", "ue_save", "ue_retrieve", "ue_sort", "ue_first",
                                     "ue_prev", "ue_next", "ue_last"})
                addUserEvent(name, [this, name](const runtime::EventArgs&) { received << name; });
    }
    QStringList received;
};

std::vector<std::pair<MenuItem*, const char*>> sheetItems(MUtama& m) {
    return {{m.m_edit.m_insert, "ue_insert"}, {m.m_edit.m_delete, "ue_delete"}, {m.m_table.m_save, "ue_save"},
            {m.m_table.m_sort, "ue_sort"},     {m.m_table.m_first, "ue_first"}, {m.m_table.m_previous, "ue_prev"},
            {m.m_table.m_next, "ue_next"},     {m.m_table.m_last, "ue_last"},   {m.m_table.m_retrieve, "ue_retrieve"}};
}

TEST(Menu, SheetItemsDoNothingWithoutASheetOrWithASheetLackingTheEvent) {
    AppFixture f;
    for (auto [item, event] : sheetItems(f.menu()))
        item->TriggerClicked();
    f.menu().m_table.m_close->TriggerClicked();
    EXPECT_TRUE(f.dialogs.shown().empty());

    auto* plain = new ProbeSheet(false);
    ASSERT_EQ(f.frame().OpenSheet(plain, 2), 1);
    for (auto [item, event] : sheetItems(f.menu()))
        item->TriggerClicked();
    EXPECT_TRUE(f.dialogs.shown().empty());
    EXPECT_EQ(f.frame().sheets().size(), 1);
}

TEST(Menu, SheetItemsSendTheirEventToTheActiveSheet) {
    AppFixture f;
    auto* first = new ProbeSheet(true);
    auto* second = new ProbeSheet(true);
    f.frame().OpenSheet(first, 4);
    f.frame().OpenSheet(second, 4);
    for (auto [item, event] : sheetItems(f.menu()))
        item->TriggerClicked();
    EXPECT_EQ(second->received, (QStringList{"ue_insert", "ue_delete", "ue_save", "ue_sort", "ue_first", "ue_prev",
                                             "ue_next", "ue_last", "ue_retrieve"}));
    EXPECT_TRUE(first->received.isEmpty());

    f.menu().m_table.m_close->TriggerClicked();
    EXPECT_EQ(f.frame().sheets(), (QList<runtime::Window*>{first}));
}

TEST(Menu, RetrieveOnlyAsksTheRunningRetrievalToStopWhileItShowsTheCancelPicture) {
    AppFixture f;
    auto* sheet = new ProbeSheet(true);
    f.frame().OpenSheet(sheet, 4);
    f.menu().setRetrieving(true);
    EXPECT_EQ(f.menu().m_table.m_retrieve->toolbaritemname(), "RetrieveCancel!");
    f.menu().m_table.m_retrieve->TriggerClicked();
    EXPECT_TRUE(f.state().gb_stop);
    EXPECT_TRUE(sheet->received.isEmpty());
}

TEST(Menu, CascadeAndTileArrangeTheSheetsOnly) {
    AppFixture f;
    auto* a = new ProbeSheet(true);
    auto* b = new ProbeSheet(true);
    f.frame().OpenSheet(a, 4);
    f.frame().OpenSheet(b, 4);
    f.menu().m_window.m_tile->TriggerClicked();
    const QRect tiledA = a->sheetFrame()->geometry();
    f.menu().m_window.m_cascade->TriggerClicked();
    EXPECT_NE(a->sheetFrame()->geometry(), tiledA);
    EXPECT_TRUE(a->received.isEmpty());
    EXPECT_TRUE(b->received.isEmpty());
    EXPECT_TRUE(f.dialogs.shown().empty());
}

TEST(Menu, ExitWithNoConnectionStillEndsTheProgram) {
    AppFixture f;
    ASSERT_TRUE(f.frame().isVisible());
    f.menu().m_file.m_exit->Clicked();
    EXPECT_FALSE(f.frame().isVisible());
    EXPECT_TRUE(f.dialogs.shown().empty());
}

}  // namespace
