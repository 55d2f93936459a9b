// The frame's menu and toolbars as the user meets them: each drop-down opened by its access key and
// shown as it lists its items, items chosen by theirs, and the toolbar buttons with their pictures,
// tips and states after each step the user takes; then what the items do to the active sheet, or
// without one.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

#include "qt_printers.h"

#include "app_fixture.h"
#include "grid/data_grid.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "runtime/menu_binder.h"
#include "runtime/stock_pictures.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

using runtime::MenuItem;

namespace {

// The drop-down that Alt and this key open from where the keyboard is, as it lists its items: a
// caption with its keys, "-" for a separator, greyed and checked entries marked. Empty when the key
// opens none. The drop-down is closed again with Escape.
QStringList dropDown(Qt::Key key) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(at, key, Qt::AltModifier);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    QStringList entries;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            entries << QStringLiteral("-");
            continue;
        }
        QString entry = a->text();
        QStringList keys;
        for (const QKeySequence& k : a->shortcuts())
            keys << k.toString(QKeySequence::PortableText);
        if (!keys.isEmpty())
            entry += QStringLiteral("  ") + keys.join(QStringLiteral(", "));
        if (!a->isEnabled())
            entry += QStringLiteral(" (greyed)");
        if (a->isChecked())
            entry += QStringLiteral(" (checked)");
        entries << entry;
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    // The first Escape leaves the bar holding the keyboard; the second gives it back.
    if (QWidget* bar = QApplication::focusWidget(); qobject_cast<QMenuBar*>(bar))
        QTest::keyClick(bar, Qt::Key_Escape);
    QApplication::processEvents();
    return entries;
}

// Chooses an item as the user does from the keyboard: Alt and the menu's key, then the item's.
void choose(Qt::Key menuKey, Qt::Key itemKey) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(at, menuKey, Qt::AltModifier);
    QApplication::processEvents();
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "no drop-down opened";
    QTest::keyClick(menu, itemKey);
    QApplication::processEvents();
}

// The stock picture a button shows, found by what it paints.
QString pictureOf(const QIcon& icon) {
    const QImage shown = icon.pixmap(QSize(24, 24)).toImage();
    for (const QString& name : runtime::stockPictureNames())
        if (runtime::stockPicture(name).pixmap(QSize(24, 24)).toImage() == shown)
            return name;
    return QStringLiteral("?");
}

// One toolbar as it stands on screen: each button's picture and tip, greyed ones marked, and
// "gap" where space is left before a button; empty when the bar is not shown.
QStringList toolbar(WUtama& frame, int bar) {
    QApplication::processEvents();  // the bar lays out a button added to it
    QToolBar* toolbar = frame.menuBinder()->toolbar(bar);
    QStringList shown;
    if (!toolbar || toolbar->isHidden())
        return shown;
    for (QAction* a : toolbar->actions()) {
        QWidget* widget = toolbar->widgetForAction(a);
        if (!widget || widget->isHidden())
            continue;
        if (!frame.menuBinder()->itemForButton(a)) {
            shown << QStringLiteral("gap %1").arg(widget->width());
            continue;
        }
        shown << pictureOf(a->icon()) + QLatin1Char(' ') + a->toolTip() + (a->isEnabled() ? QString() : QStringLiteral(" (greyed)"));
    }
    return shown;
}

QStringList menuBar(WUtama& frame) {
    QStringList shown;
    for (QAction* top : frame.menuBar()->actions())
        if (top->isVisible())
            shown << top->text();
    return shown;
}

// What the frame shows after a step: the menu bar, each drop-down and both toolbars.
struct Shown {
    QStringList bar;
    QStringList file, edit, table, window, help;
    QStringList toolbar1, toolbar2;
};

void expectShown(WUtama& frame, const Shown& expected, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(menuBar(frame), expected.bar);
    EXPECT_EQ(dropDown(Qt::Key_F), expected.file);
    EXPECT_EQ(dropDown(Qt::Key_E), expected.edit);
    EXPECT_EQ(dropDown(Qt::Key_T), expected.table);
    EXPECT_EQ(dropDown(Qt::Key_W), expected.window);
    EXPECT_EQ(dropDown(Qt::Key_H), expected.help);
    EXPECT_EQ(toolbar(frame, 1), expected.toolbar1);
    EXPECT_EQ(toolbar(frame, 2), expected.toolbar2);
}

const QStringList kHelp{"A&bout..."};

TEST(MenuByKeys, AtStartShowsFileWindowAndHelpAndThreeButtons) {
    AppFixture f;
    f.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
    expectShown(f.frame(),
                {.bar = {"&File", "&Window", "&Help"},
                 .file = {"&Connect", "&Print  Ctrl+P (greyed)", "-", "E&xit"},
                 .edit = {},
                 .table = {},
                 .window = {"C&ascade (greyed)", "Ti&le (greyed)"},
                 .help = kHelp,
                 .toolbar1 = {"Database! Connect to Database", "Print! Print (greyed)", "Exit! Exit"},
                 .toolbar2 = {}},
                "at start");
    EXPECT_TRUE(f.dialogs.shown().empty());
}

// Items chosen by their access keys, with the frame as it is at start.
struct KeyedCase {
    const char* label;
    Qt::Key menu, item;
    std::function<void(AppFixture&)> prepare;
    std::function<void(AppFixture&)> check;
};

std::string PrintToString(const KeyedCase& c) { return c.label; }

class ItemByKeys : public ::testing::TestWithParam<KeyedCase> {};

TEST_P(ItemByKeys, DoesWhatItSays) {
    AppFixture f;
    f.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
    if (GetParam().prepare)
        GetParam().prepare(f);
    choose(GetParam().menu, GetParam().item);
    GetParam().check(f);
}

INSTANTIATE_TEST_SUITE_P(Keys, ItemByKeys, ::testing::Values(
    KeyedCase{"AltF_C_OpensTheConnectDialog", Qt::Key_F, Qt::Key_C, nullptr,
              [](AppFixture& f) {
                  ASSERT_NE(f.state().w_connect, nullptr);
                  EXPECT_EQ(f.frame().GetActiveSheet(), f.state().w_connect.data());
                  EXPECT_EQ(dropDown(Qt::Key_F), (QStringList{"&Connect (greyed)", "&Print  Ctrl+P (greyed)", "-", "E&xit"}));
                  EXPECT_EQ(toolbar(f.frame(), 1),
                            (QStringList{"Database! Connect to Database (greyed)", "Print! Print (greyed)", "Exit! Exit"}));
              }},
    KeyedCase{"AltF_P_WhilePrintIsGreyedDoesNothing", Qt::Key_F, Qt::Key_P, nullptr,
              [](AppFixture& f) {
                  EXPECT_TRUE(f.dialogs.shown().empty());
                  // The drop-down stays open for another choice.
                  QWidget* menu = QApplication::activePopupWidget();
                  ASSERT_NE(menu, nullptr);
                  QTest::keyClick(menu, Qt::Key_Escape);
              }},
    KeyedCase{"AltH_B_OpensTheAboutBox", Qt::Key_H, Qt::Key_B,
              [](AppFixture& f) { f.dialogs.whenModal([](QDialog& box) { box.accept(); return 0; }); },
              [](AppFixture& f) {
                  ASSERT_EQ(f.dialogs.shown().size(), 1u);
                  EXPECT_EQ(f.dialogs.shown()[0].objectName, "w_about");
                  f.dialogs.expectAllUsed();
              }},
    KeyedCase{"AltF_X_EndsTheProgram", Qt::Key_F, Qt::Key_X, nullptr,
              [](AppFixture& f) {
                  EXPECT_FALSE(f.frame().isVisible());
                  EXPECT_TRUE(f.dialogs.shown().empty());
              }}),
    [](const auto& info) { return std::string(info.param.label); });

// A connection, a table opened, walked, edited, saved and closed, the picker closed: after each step
// the menus and toolbars show what can be done, and the items chosen by their keys do it.
TEST(MenuByKeys, FollowEveryStepOfASessionWithATable) {
    const QString name = QStringLiteral("menu_keys_") + uniqueSuffix();
    makeNumberedSqliteTable(name, 3);
    {
        SheetFixture f;
        f.frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
        const QString picker = QStringLiteral("Connected as @") + f.source().database();
        const QString sheetTitle = QStringLiteral("Table ") + name;
        const QStringList fileConnected{"&Connect (greyed)", "&Print  Ctrl+P (greyed)", "-", "E&xit"};
        const QStringList bar{"&File", "&Edit", "&Table", "&Window", "&Help"};
        const QStringList pickerButtons{
            "Preview! Open a Table",           "Retrieve5! Retrieve Rows (greyed)", "Sort! Sort Rows (greyed)",
            "Insert5! Insert a Row (greyed)",  "DeleteRow! Delete a Row (greyed)",  "Save! Save Table (greyed)",
            "gap 10",                          "VCRFirst! First Row (greyed)",      "VCRPrior! Previous Row (greyed)",
            "VCRNext! Next Row (greyed)",      "VCRLast! Last Row (greyed)",        "NotFound! Close Table"};
        const Shown withPicker{
            .bar = bar,
            .file = fileConnected,
            .edit = {"&Insert  Ctrl+I (greyed)", "&Delete  Ctrl+Del (greyed)", "-", picker + " (checked)"},
            .table = {"&Open", "Sa&ve  Ctrl+S (greyed)", "-", "&Retrieve  Ctrl+R, F5 (greyed)", "Sort (greyed)",
                      "First  Ctrl+Home (greyed)", "Previous (greyed)", "Next (greyed)", "Last  Ctrl+End (greyed)", "-",
                      "Clo&se  Ctrl+W"},
            .window = {"C&ascade (greyed)", "Ti&le (greyed)"},
            .help = kHelp,
            .toolbar1 = {"Database! Connect to Database (greyed)", "Print! Print (greyed)", "Exit! Exit"},
            .toolbar2 = pickerButtons};
        expectShown(f.frame(), withPicker, "connected");

        // Table > Open, by its keys, opens the table selected in the picker.
        WTable* list = f.state().w_table;
        ASSERT_NE(list, nullptr);
        list->lb_table->setCurrentItem(list->lb_table->findItems(name, Qt::MatchExactly).value(0));
        choose(Qt::Key_T, Qt::Key_O);
        auto* sheet = qobject_cast<WColumn*>(f.frame().GetActiveSheet());
        ASSERT_NE(sheet, nullptr);
        SheetFixture::settle(sheet);
        sheet->dw_1->view()->setFocus();
        QApplication::processEvents();
        // On the first of three rows.
        const auto atRow = [&](bool previous, bool next, bool save) {
            const QString greyed = QStringLiteral(" (greyed)");
            return Shown{
                .bar = bar,
                .file = {"&Connect (greyed)", "&Print  Ctrl+P", "-", "E&xit"},
                .edit = {"&Insert  Ctrl+I", "&Delete  Ctrl+Del", "-", picker},
                .table = {"&Open", "Sa&ve  Ctrl+S" + (save ? QString() : greyed), "-", "&Retrieve  Ctrl+R, F5", "Sort",
                          "First  Ctrl+Home", "Previous" + (previous ? QString() : greyed), "Next" + (next ? QString() : greyed),
                          "Last  Ctrl+End", "-", "Clo&se  Ctrl+W"},
                .window = {"C&ascade", "Ti&le", "-", sheetTitle + " (checked)"},
                .help = kHelp,
                .toolbar1 = {"Database! Connect to Database (greyed)", "Print! Print", "Exit! Exit"},
                .toolbar2 = {"Preview! Open a Table", "Retrieve5! Retrieve Rows", "Sort! Sort Rows", "Insert5! Insert a Row",
                             "DeleteRow! Delete a Row", "Save! Save Table" + (save ? QString() : greyed), "gap 10",
                             "VCRFirst! First Row", "VCRPrior! Previous Row" + (previous ? QString() : greyed),
                             "VCRNext! Next Row" + (next ? QString() : greyed), "VCRLast! Last Row", "NotFound! Close Table"}};
        };
        expectShown(f.frame(), atRow(false, true, false), "the table open");

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        expectShown(f.frame(), atRow(true, false, false), "on the last row");

        // A new label typed into the last row's label.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        for (const char key : std::string("typed"))  // the first key opens the cell's editor
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        expectShown(f.frame(), atRow(true, false, true), "a change typed");

        choose(Qt::Key_T, Qt::Key_V);  // Table > Save
        ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
        EXPECT_EQ(f.dialogs().messageBoxes()[0].text, "Record Saved !");
        EXPECT_EQ(query(f.source(), QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(name)),
                  (QStringList{"1|row 1", "2|row 2", "3|typed"}));
        expectShown(f.frame(), atRow(false, true, false), "saved");

        choose(Qt::Key_T, Qt::Key_S);  // Table > Close: the sheet
        EXPECT_EQ(f.frame().sheets().size(), 1);
        expectShown(f.frame(), withPicker, "the sheet closed");
        EXPECT_EQ(list->lb_table->findItems(name, Qt::MatchExactly).size(), 1) << "the table is listed again";

        choose(Qt::Key_T, Qt::Key_S);  // Table > Close: the picker
        EXPECT_TRUE(f.frame().sheets().isEmpty());
        expectShown(f.frame(),
                    {.bar = {"&File", "&Window", "&Help"},
                     .file = {"&Connect", "&Print  Ctrl+P (greyed)", "-", "E&xit"},
                     .edit = {},
                     .table = {},
                     .window = {"C&ascade (greyed)", "Ti&le (greyed)"},
                     .help = kHelp,
                     .toolbar1 = {"Database! Connect to Database", "Print! Print (greyed)", "Exit! Exit"},
                     .toolbar2 = {}},
                    "the picker closed");
    }
    exec(sqlite(), {QStringLiteral("DROP TABLE ") + name});
}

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
        item->Clicked();
    f.menu().m_table.m_close->Clicked();
    EXPECT_TRUE(f.dialogs.shown().empty());

    auto* plain = new ProbeSheet(false);
    ASSERT_EQ(f.frame().OpenSheet(plain, 2), 1);
    for (auto [item, event] : sheetItems(f.menu()))
        item->Clicked();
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
        item->Clicked();
    EXPECT_EQ(second->received, (QStringList{"ue_insert", "ue_delete", "ue_save", "ue_sort", "ue_first", "ue_prev",
                                             "ue_next", "ue_last", "ue_retrieve"}));
    EXPECT_TRUE(first->received.isEmpty());

    f.menu().m_table.m_close->Clicked();
    EXPECT_EQ(f.frame().sheets(), (QList<runtime::Window*>{first}));
}

TEST(Menu, RetrieveOnlyAsksTheRunningRetrievalToStopWhileItShowsTheCancelPicture) {
    AppFixture f;
    auto* sheet = new ProbeSheet(true);
    f.frame().OpenSheet(sheet, 4);
    f.menu().m_table.m_retrieve->setToolbaritemvisible(true);  // as the picker shows it
    f.menu().setRetrieving(true);
    EXPECT_EQ(toolbar(f.frame(), 1).value(3), "RetrieveCancel! Retrieve Rows");
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_TRUE(f.state().gb_stop);
    EXPECT_TRUE(sheet->received.isEmpty());
    // Once the retrieval has ended, Retrieve retrieves again.
    f.state().gb_stop = false;
    f.menu().setRetrieving(false);
    EXPECT_EQ(toolbar(f.frame(), 1).value(3), "Retrieve5! Retrieve Rows");
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_FALSE(f.state().gb_stop);
    EXPECT_EQ(sheet->received, QStringList{"ue_retrieve"});
}

TEST(Menu, CascadeAndTileChosenByTheirKeysArrangeTheSheetsOnly) {
    AppFixture f;
    f.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
    auto* a = new ProbeSheet(true);
    auto* b = new ProbeSheet(true);
    f.frame().OpenSheet(a, 4);
    f.frame().OpenSheet(b, 4);
    // As opening a table does.
    f.menu().m_window.m_cascade->setEnabled(true);
    f.menu().m_window.m_tile->setEnabled(true);
    const QRect cascaded = a->sheetFrame()->geometry();
    choose(Qt::Key_W, Qt::Key_L);
    const QRect tiledA = a->sheetFrame()->geometry();
    EXPECT_NE(tiledA, cascaded);
    EXPECT_FALSE(tiledA.intersects(b->sheetFrame()->geometry()));
    choose(Qt::Key_W, Qt::Key_A);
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
