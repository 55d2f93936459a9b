#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app_fixture.h"
#include "odbc/core/identifier_rules.h"
#include "odbc/w_connect.h"
#include "source.h"
#include "runtime/list_box.h"
#include "runtime/menu_binder.h"
#include "table/table_catalog.h"
#include "table/w_table.h"

namespace {

struct SelectCase {
    QStringList columns;
    TableEntry table;
    odbc::IdentifierRules::Folding folding;
    const char* expected;
};

class GeneratedSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(GeneratedSelect, QuotesOnlyWhatIsNotPlainAndQualifiesOnlyOtherScopes) {
    const SelectCase& c = GetParam();
    const odbc::IdentifierRules rules("\"", c.folding, {"OFFSET"});
    const CatalogScope scope{"shop", "public"};
    EXPECT_EQ(selectStatement(c.columns, c.table, scope, rules), QString::fromUtf8(c.expected));
}

using F = odbc::IdentifierRules::Folding;
INSTANTIATE_TEST_SUITE_P(Names, GeneratedSelect, ::testing::Values(
    SelectCase{{"c1", "c2"}, {"", "", "t"}, F::None, "SELECT c1,c2 FROM t"},
    SelectCase{{"id"}, {"shop", "public", "t"}, F::Lower, "SELECT id FROM t"},
    SelectCase{{"order id", "select", "Größe"}, {"", "", "order items"}, F::None,
               "SELECT \"order id\",\"select\",\"Größe\" FROM \"order items\""},
    SelectCase{{"Name", "name"}, {"", "", "MixedCase"}, F::Lower, "SELECT \"Name\",name FROM \"MixedCase\""},
    SelectCase{{"Name"}, {"", "", "MixedCase"}, F::None, "SELECT Name FROM MixedCase"},
    SelectCase{{"say \"hi\"", "Offset"}, {"", "", "q"}, F::None, "SELECT \"say \"\"hi\"\"\",\"Offset\" FROM q"},
    SelectCase{{"a"}, {"shop", "sales", "t"}, F::Lower, "SELECT a FROM sales.t"},
    SelectCase{{"a"}, {"archive", "", "t"}, F::None, "SELECT a FROM archive.t"},
    SelectCase{{"a"}, {"", "Other Schema", "t"}, F::Lower, "SELECT a FROM \"Other Schema\".t"}));

TEST(DisplayNames, BareInTheCurrentScopeQualifiedElsewhere) {
    const CatalogScope scope{"shop", "public"};
    const QList<TableEntry> entries{{"shop", "public", "orders"}, {"shop", "sales", "orders"},
                                    {"shop", "sales", "leads"}, {"shop", "public", "items"}};
    EXPECT_EQ(displayNames(entries, scope), (QStringList{"orders", "sales.orders", "sales.leads", "items"}));
    const QList<TableEntry> maria{{"shop", "", "t"}, {"archive", "", "t"}};
    EXPECT_EQ(displayNames(maria, CatalogScope{"shop", ""}), (QStringList{"t", "archive.t"}));
}

TEST(ExactPattern, EscapesTheWildcardsOfCatalogPatterns) {
    EXPECT_EQ(exactPattern("order_items", "\\"), "order\\_items");
    EXPECT_EQ(exactPattern("100%", "\\"), "100\\%");
    EXPECT_EQ(exactPattern("a\\b", "\\"), "a\\\\b");
    EXPECT_EQ(exactPattern("x_y", ""), "x_y");
}

// A sheet standing in for the table sheet: records what the picker prepared for it.
struct ProbeTableSheet : runtime::Window {
    ProbeTableSheet(AppState& s) : select(s.gs_sqlselect), style(s.gs_style) { Resize(2661, 1225); }
    QString select, style;
};

struct Picker : ::testing::Test {
    AppFixture f;
    QList<ProbeTableSheet*> opened;

    void SetUp() override {
        ASSERT_TRUE(exec(sqlite(),
                         {"DROP TABLE IF EXISTS \"order items\"", "DROP TABLE IF EXISTS plain",
                          "DROP TABLE IF EXISTS plainXtable", "DROP TABLE IF EXISTS plain_table",
                          "CREATE TABLE plain(c1 INTEGER, c2 TEXT)",
                          "CREATE TABLE plain_table(only_mine INTEGER)",
                          "CREATE TABLE plainXtable(not_mine INTEGER)",
                          "CREATE TABLE \"order items\"(\"order id\" INTEGER, \"select\" TEXT, \"Größe\" REAL)"}));
        f.state().newTableSheet = [this]() -> runtime::Window* {
            auto* sheet = new ProbeTableSheet(f.state());
            opened << sheet;
            return sheet;
        };
        f.menu().m_file.m_connect->Clicked();
        WConnect* dialog = f.state().w_connect;
        for (int i = 1; i <= dialog->lb_dsn->TotalItems(); ++i)
            if (dialog->lb_dsn->item(i - 1)->text() == sqlite().dsn)
                dialog->lb_dsn->SelectItem(i);
        dialog->cb_connect->click();
        ASSERT_NE(f.state().w_table, nullptr);
    }
    WTable& picker() { return *f.state().w_table; }
    void select(const QString& name) {
        for (int i = 1; i <= picker().lb_table->TotalItems(); ++i)
            if (picker().lb_table->item(i - 1)->text() == name)
                picker().lb_table->SelectItem(i);
    }
    QStringList bar(int index) {
        QStringList tips;
        for (QAction* a : f.frame().menuBinder()->toolbarActions(index))
            tips << a->toolTip() + (a->isEnabled() ? "" : " (greyed)");
        return tips;
    }
};

TEST_F(Picker, WhileOpenTheTableMenusShowAndTheButtonsStandOnTheSecondToolbar) {
    EXPECT_TRUE(f.menu().m_edit->visible());
    EXPECT_TRUE(f.menu().m_table->visible());
    EXPECT_EQ(bar(1), (QStringList{"Connect to Database (greyed)", "Print (greyed)", "Exit"}));
    EXPECT_EQ(bar(2), (QStringList{"Open a Table", "Retrieve Rows (greyed)", "Sort Rows (greyed)",
                                   "Insert a Row (greyed)", "Delete a Row (greyed)", "Save Table (greyed)",
                                   "First Row (greyed)", "Previous Row (greyed)", "Next Row (greyed)",
                                   "Last Row (greyed)", "Close Table"}));
    EXPECT_EQ(f.frame().microHelp(), "Marvolent");
}

TEST_F(Picker, OpenBuildsTheSelectAndStyleAndTakesTheTableOffTheList) {
    select("plain");
    picker().cb_open->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->select, "SELECT c1,c2 FROM plain");
    EXPECT_EQ(opened[0]->style, WTable::kGridStyle);
    EXPECT_EQ(opened[0]->windowTitle(), "Table plain");
    EXPECT_EQ(picker().lb_table->findItems("plain", Qt::MatchExactly).size(), 0);
    EXPECT_TRUE(f.menu().m_window.m_cascade->enabled());
    EXPECT_TRUE(f.menu().m_file.m_print->enabled());

    select("plain_table");
    picker().rb_form->setChecked(true);
    picker().cb_open->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1]->select, "SELECT only_mine FROM plain_table") << "a _ in the name matches only itself";
    EXPECT_EQ(opened[1]->style, WTable::kFormStyle);

    select("order items");
    picker().cb_open->click();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2]->select, "SELECT \"order id\",\"select\",\"Größe\" FROM \"order items\"");
}

TEST_F(Picker, RefusesToCloseWhileATableIsOpenAndClosingEndsTheConnection) {
    select("plain");
    picker().cb_open->click();
    picker().cb_cancel->click();
    const auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is still a table open\nClose all tables, then try again");
    EXPECT_NE(f.state().w_table, nullptr);

    opened[0]->Close();
    picker().cb_cancel->click();
    EXPECT_EQ(f.state().w_table, nullptr);
    EXPECT_FALSE(f.state().SQLCA.connected());
    EXPECT_FALSE(f.state().odbc.henv());
    EXPECT_TRUE(f.menu().m_file.m_connect->enabled());
    EXPECT_FALSE(f.menu().m_edit->visible());
    EXPECT_FALSE(f.menu().m_table->visible());
    EXPECT_EQ(bar(1), (QStringList{"Connect to Database", "Print (greyed)", "Exit"}));
    EXPECT_TRUE(bar(2).isEmpty());
}

TEST_F(Picker, OpenWithNothingSelectedAsksForATable) {
    picker().lb_table->clearSelection();
    picker().cb_open->click();
    const auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You must select a table first");
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
