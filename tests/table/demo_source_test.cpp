// The demo data source as scripts/demo-setup makes it, opened in table sheets.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <cstdlib>

#include "grid/data_grid.h"
#include "odbc_test_env.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

// Builds the demo database with the project's own script into a private folder and registers
// "Marvolent Demo" in the private ODBC ini files.
class DemoSource : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new QTemporaryDir;
        const std::string command = "XDG_DATA_HOME='" + data_->path().toStdString() + "' ODBCINI='" +
                                    testenv::odbcIniPath() + "' ODBCSYSINI='" + testenv::odbcSysIniDir() + "' '" +
                                    MARVOLENT_SOURCE_DIR + "/scripts/demo-setup' >/dev/null 2>&1";
        built_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { delete data_; }
    void SetUp() override { ASSERT_TRUE(built_) << "scripts/demo-setup failed"; }

    static const Source& demo() {
        static const Source c{"Demo", Dbms::SQLite, "Marvolent Demo", [] { return testenv::Login{}; }};
        return c;
    }

    static inline QTemporaryDir* data_ = nullptr;
    static inline bool built_ = false;
};

TEST_F(DemoSource, OpensEveryKindOfTableWithItsTextIntact) {
    SheetFixture f(demo());
    WColumn* customers = f.open("customers");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->dw_1->RowCount(), 1500);
    EXPECT_EQ(customers->dw_1->GetItemString(1, 2), QString::fromUtf8("Jürgen Weiß"));
    EXPECT_EQ(customers->dw_1->GetItemString(2, 2), QString::fromUtf8("Straße & Söhne GmbH"));
    WColumn* view = f.open("order_totals");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->dw_1->RowCount(), 6000);
    WColumn* unkeyed = f.open("event_log");
    ASSERT_NE(unkeyed, nullptr);
    EXPECT_GT(unkeyed->dw_1->RowCount(), 0);
    EXPECT_TRUE(f.dialogs().shown().empty());
}

TEST_F(DemoSource, TheBigTableStreamsAndCancels) {
    SheetFixture f(demo());
    WColumn* sheet = f.open("sensor_readings");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->dw_1->RowCount(), 250000);
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        if (row == 999)
            f.menu().m_table.m_retrieve->Clicked();
    });
    f.menu().m_table.m_retrieve->Clicked();
    EXPECT_EQ(sheet->dw_1->RowCount(), 1000);
    EXPECT_EQ(f.frame().microHelp(), "Retrieval Canceled at row : 1000");
}

// Its number columns are right-aligned: one cut by the sheet's edge shows as empty.
TEST_F(DemoSource, TheBigTableShowsItsTemperatureWhole) {
    SheetFixture f(demo());
    WColumn* sheet = f.open("sensor_readings");
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    const int temperature = 3;
    ASSERT_EQ(view->model()->headerData(temperature, Qt::Horizontal).toString(), "temperature");
    EXPECT_LE(view->columnViewportPosition(temperature) + view->columnWidth(temperature), view->viewport()->width());
    const QRect area = f.frame().mdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(sheet->sheetFrame()->geometry()));
}

}  // namespace
