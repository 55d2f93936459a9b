#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "grid/data_grid.h"
#include "runtime/layout_units.h"
#include "runtime/list_box.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

QString t(const QString& base) { return base + "_" + uniqueSuffix(); }

// A SQLite table with an integer key and `texts` VARCHAR(30) columns, then a right-aligned REAL
// column last, as the demo's temperature is; one row.
QString makeTable(const QString& base, int texts) {
    const QString name = t(base);
    QString columns = "id INTEGER PRIMARY KEY";
    QString values = "1";
    for (int c = 1; c <= texts; ++c) {
        columns += QString(", text%1 VARCHAR(30)").arg(c);
        values += QString(", 'value %1'").arg(c);
    }
    columns += ", temperature REAL";
    values += ", 21.5";
    EXPECT_TRUE(exec(sqlite(), {"DROP TABLE IF EXISTS " + name, "CREATE TABLE " + name + " (" + columns + ")",
                                "INSERT INTO " + name + " VALUES (" + values + ")"}));
    return name;
}

QRect areaRect(SheetFixture& f) { return f.frame().mdiArea()->viewport()->rect(); }

// The last column's right edge lies inside the grid's visible part.
bool lastColumnShown(WColumn* sheet) {
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    if (!view)
        return false;
    const int last = view->model()->columnCount() - 1;
    return view->columnViewportPosition(last) >= 0 &&
           view->columnViewportPosition(last) + view->columnWidth(last) <= view->viewport()->width();
}

struct SizeCase {
    const char* label;
    int texts;         // VARCHAR(30) columns before the number column
    QSize frame;       // pixels; empty: the frame as it opens
    bool allShown;     // every column fits
};

std::string PrintToString(const SizeCase& c) { return c.label; }

class NewSheetSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(NewSheetSize, FollowsItsColumnsInsideTheFreeArea) {
    const SizeCase& c = GetParam();
    const QString name = makeTable("sized", c.texts);
    SheetFixture f;
    if (!c.frame.isEmpty()) {
        f.frame().resize(c.frame);
        QApplication::processEvents();
    }
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    const QRect area = areaRect(f);
    const QRect placed = sheet->sheetFrame()->geometry();
    EXPECT_TRUE(area.contains(placed)) << "sheet " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height() << " in " << area.width() << "x" << area.height();
    // The grid stays inside its sheet.
    EXPECT_TRUE(sheet->rect().contains(sheet->dw_1->geometry()));
    EXPECT_EQ(lastColumnShown(sheet), c.allShown);
    if (!c.allShown) {
        EXPECT_EQ(placed.right(), area.right()) << "a sheet that cannot show every column takes all the width it may";
    }
    // The size it opened at is the smallest it keeps.
    EXPECT_EQ(sheet->ii_orwidth, sheet->unitWidth());
    EXPECT_EQ(sheet->ii_orheight, sheet->unitHeight());
    f.dialogs().expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Tables, NewSheetSize, ::testing::Values(
    SizeCase{"Narrow", 0, {}, true},
    SizeCase{"NeedsMoreThanItsDesignedWidth", 2, {1000, 600}, true},
    SizeCase{"WiderThanTheFrame", 12, {}, false},
    SizeCase{"FrameSmallerThanTheDesignedSheet", 1, {420, 260}, false},
    SizeCase{"FrameSmallerThanTheColumns", 6, {640, 420}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NewSheetSize, AWideSheetGrowsPastItsDesignedWidthToShowTheNumberColumn) {
    const QString name = makeTable("demo_like", 2);
    SheetFixture f;
    f.frame().resize(1200, 700);
    QApplication::processEvents();
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    EXPECT_GT(sheet->unitWidth(), WColumn::kDesignedWidth);
    EXPECT_TRUE(lastColumnShown(sheet));
}

// Rows the grid's view shows whole at once.
int rowsShown(WColumn* sheet) {
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    return view ? view->viewport()->height() / view->verticalHeader()->defaultSectionSize() : 0;
}

struct HeightCase {
    const char* label;
    QSize frame;  // pixels; empty: the frame as it opens
    int fewestRows, mostRows;
};

std::string PrintToString(const HeightCase& c) { return c.label; }

class NewSheetHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(NewSheetHeight, UsesTheRoomOfTheFrameWithinReason) {
    const HeightCase& c = GetParam();
    const QString name = t("tall");
    makeNumberedSqliteTable(name, 200);
    SheetFixture f;
    if (!c.frame.isEmpty()) {
        f.frame().resize(c.frame);
        QApplication::processEvents();
    }
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    const QRect area = areaRect(f);
    const QRect placed = sheet->sheetFrame()->geometry();
    EXPECT_TRUE(area.contains(placed)) << placed.height() << " px in " << area.height();
    EXPECT_GE(rowsShown(sheet), c.fewestRows) << "sheet " << placed.height() << " px in an area of " << area.height();
    EXPECT_LE(rowsShown(sheet), c.mostRows);
    // Three quarters of the area at most, when that is more than it was designed to be.
    EXPECT_LE(sheet->unitHeight(), std::max(WColumn::kDesignedHeight, runtime::pixelsToUnitsY(area.height()) * 3 / 4 + 1));
    // The grid fills the sheet as designed, and the size it opened at is the smallest it keeps.
    EXPECT_TRUE(sheet->rect().contains(sheet->dw_1->geometry()));
    EXPECT_EQ(sheet->ii_orheight, sheet->unitHeight());
    // Its last rows are a scroll away, as in any sheet.
    EXPECT_EQ(sheet->dw_1->RowCount(), 200);
    f.dialogs().expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Frames, NewSheetHeight, ::testing::Values(
    // The frame as it opens is small: the sheet keeps its designed ten rows.
    HeightCase{"TheFrameAsItOpens", {}, 9, 11},
    HeightCase{"ALargeFrame", {1400, 1000}, 20, WColumn::kMostRowsAtOpen},
    HeightCase{"AFullHdFrame", {1920, 1050}, 22, WColumn::kMostRowsAtOpen},
    HeightCase{"AVeryTallFrame", {1600, 2400}, WColumn::kMostRowsAtOpen - 2, WColumn::kMostRowsAtOpen}),
    [](const auto& info) { return std::string(info.param.label); });

struct TileCase {
    int sheets;
    QSize frame;  // pixels; empty: the frame as it opens
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.sheets << " sheets"; }

class Tile : public ::testing::TestWithParam<TileCase> {};

TEST_P(Tile, FitsEverySheetInsideTheFrameWithoutOverlap) {
    SheetFixture f;
    if (!GetParam().frame.isEmpty()) {
        f.frame().resize(GetParam().frame);
        QApplication::processEvents();
    }
    std::vector<WColumn*> opened;
    for (int i = 0; i < GetParam().sheets; ++i) {
        // Wide enough that each sheet opens larger than its tile.
        WColumn* sheet = f.open(makeTable("tiled", 4));
        ASSERT_NE(sheet, nullptr);
        opened.push_back(sheet);
    }
    f.menu().m_window.m_tile->Clicked();
    QApplication::processEvents();
    const QRect area = areaRect(f);
    QList<QRect> tiles;
    for (runtime::Window* sheet : f.frame().sheets())
        tiles << sheet->sheetFrame()->geometry();
    ASSERT_EQ(tiles.size(), GetParam().sheets + 1);  // and the picker
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        EXPECT_TRUE(area.contains(tiles[i])) << "tile " << i << ": " << tiles[i].x() << "," << tiles[i].y() << " "
                                             << tiles[i].width() << "x" << tiles[i].height();
        for (qsizetype j = i + 1; j < tiles.size(); ++j)
            EXPECT_FALSE(tiles[i].intersects(tiles[j])) << "tiles " << i << " and " << j << " overlap";
    }
    for (WColumn* sheet : opened) {
        EXPECT_TRUE(sheet->rect().contains(sheet->dw_1->geometry()));
        // The tile is the sheet's smallest size now; the user can still make it larger.
        EXPECT_EQ(sheet->ii_orwidth, sheet->unitWidth());
    }
    // Tiling again gives the same tiles.
    f.menu().m_window.m_tile->Clicked();
    QApplication::processEvents();
    QList<QRect> again;
    for (runtime::Window* sheet : f.frame().sheets())
        again << sheet->sheetFrame()->geometry();
    EXPECT_EQ(again, tiles);
    EXPECT_TRUE(f.dialogs().shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Sheets, Tile, ::testing::Values(
    TileCase{1, {}}, TileCase{2, {}}, TileCase{3, {}}, TileCase{4, {}}, TileCase{5, {}},
    TileCase{5, {480, 320}}, TileCase{3, {1400, 900}}),
    [](const auto& info) {
        const TileCase& c = info.param;
        return std::to_string(c.sheets) + "Sheets" +
               (c.frame.isEmpty() ? std::string() : "In" + std::to_string(c.frame.width()) + "x" + std::to_string(c.frame.height()));
    });

// Types text into a grid cell and leaves it with Return.
void editCell(WColumn* sheet, int row, int column, const QString& text) {
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(row - 1, column - 1);
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

struct RetrieveAnswer {
    const char* label;
    int answer;  // ScriptedDialogs::kPressEnter for Enter
    bool retrieved;
};

std::string PrintToString(const RetrieveAnswer& c) { return c.label; }

class RetrieveAnyway : public ::testing::TestWithParam<RetrieveAnswer> {};

TEST_P(RetrieveAnyway, EnterKeepsTheChanges) {
    const QString name = t("asked");
    makeNumberedSqliteTable(name, 3);
    SheetFixture f;
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    editCell(sheet, 1, 2, "changed");
    ASSERT_TRUE(sheet->ib_modified);
    f.dialogs().showRealMessageBoxes(true);
    f.dialogs().answerMessageBoxes({GetParam().answer});
    f.menu().m_table.m_retrieve->Clicked();
    SheetFixture::settle(sheet);
    const auto boxes = f.dialogs().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unsaved Changes !\n\nRetrieve anyway ?");
    EXPECT_EQ(boxes[0].buttons, runtime::MessageButtons::YesNo);
    EXPECT_EQ(boxes[0].defaultButton, 2) << "No is the default";
    EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), GetParam().retrieved ? "row 1" : "changed");
    EXPECT_EQ(sheet->ib_modified, !GetParam().retrieved);
    f.dialogs().expectAllUsed();
    // What is left is asked about on close; answered No, the sheet goes.
    if (sheet->ib_modified)
        f.dialogs().answerMessageBoxes({2});
    f.dialogs().showRealMessageBoxes(false);
    EXPECT_TRUE(sheet->Close());
}

INSTANTIATE_TEST_SUITE_P(Answers, RetrieveAnyway, ::testing::Values(
    RetrieveAnswer{"Enter", ScriptedDialogs::kPressEnter, false},
    RetrieveAnswer{"No", 2, false},
    RetrieveAnswer{"Yes", 1, true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
