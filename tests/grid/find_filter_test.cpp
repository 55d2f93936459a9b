// Find and filter in the sheet: the matching of a text in cells (case, non-ASCII folding, NULL), find
// moving the current cell in the order shown and wrapping, the filter's rows and count, every change
// made through the filter landing on the right row of the table, and Qt's model contract kept by the
// filter through every change the engine makes.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

#include "grid/find_bar.h"
#include "grid/text_match.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

TEST(TextMatch, FindsTheTextInUtf8CellsAsQStringWould) {
    struct Case {
        const char* needle;
        const char* cell;
        bool matchCase;
        bool found;
    };
    const Case cases[] = {
        {"ann", "Joanna", false, true},
        {"ANN", "joanna", false, true},
        {"ANN", "joanna", true, false},
        {"ann", "an n", false, false},
        {"x", "", false, false},
        {"", "anything", false, true},
        {"ab", "a", false, false},
        // Non-ASCII on either side.
        {"GRÖ", "größe", false, true},
        {"größe", "GRÖSSE", false, false},  // no ß to ss: one character folds to one
        {"été", "ÉTÉ", false, true},
        {"été", "ÉTÉ", true, false},
        {"ÉTÉ", "été", true, false},
        {"σ", "ΣΟΦΊΑ", false, true},
        {"zoë", "ZOË", false, true},
        {"oe", "Zoë", false, false},
        {"\u212A", "kelvin", false, true},  // the Kelvin sign folds to k
        {"k", "\u212Aelvin", false, true},
        {"name", "naïve name", false, true},  // ASCII needle, a cell with non-ASCII before the hit
        {"Ï", "naïve", false, true},
        {"日本", "こんにちは日本語", true, true},
        {"日本", "こんにちは日本語", false, true},
        {"1.5", "-1.5e3", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.needle << " in " << c.cell << (c.matchCase ? " (match case)" : ""));
        const QString needle = QString::fromUtf8(c.needle);
        const grid::TextMatch match(needle, c.matchCase);
        EXPECT_EQ(match(c.cell), c.found);
        EXPECT_EQ(QString::fromUtf8(c.cell).contains(needle, c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive), c.found)
            << "the case table disagrees with QString";
    }
}

// Five rows with a name, a TEXT note (NULL, line breaks, non-ASCII, an empty string) and a float.
class FindFilter : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (HasFatalFailure()) return;
        table = unique(QStringLiteral("g_find"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT, ratio %1").arg(doubleType()),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'Ann', 'Größe', 1.5)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (2, 'bob', NULL, 2.25)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'Anna', 'first\nsecond', NULL)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (4, 'joann', 'ÉTÉ', -0.5)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (5, 'Zoë', '', 10)").arg(table)});
    }
    QString doubleType() const { return source().dbms == Dbms::MariaDB ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION"); }
    void open(const QString& style = kGrid) {
        GridTest::open(QStringLiteral("SELECT id, name, note, ratio FROM %1 ORDER BY id").arg(table), style, 5);
    }
    QAbstractItemModel* shown() const { return grid->view()->model(); }
    // The ids of the rows the view shows, in its order.
    QStringList shownIds() const {
        QStringList ids;
        for (int r = 0; r < shown()->rowCount(); ++r) ids << shown()->index(r, 0).data().toString();
        return ids;
    }

    QString table;
};

TEST_P(FindFilter, FindMovesTheCurrentCellInTheOrderShownAndWraps) {
    open();
    struct Case {
        long row;
        int column;
        const char* text;
        bool forward;
        bool matchCase;
        long foundRow;  // 0: not found, the current cell stays
        int foundColumn;
    };
    const Case cases[] = {
        {1, 2, "ann", true, false, 3, 2},       // the cell after the current one first
        {1, 1, "ann", true, false, 1, 2},
        {3, 2, "ann", true, true, 4, 2},        // match case skips Anna... and finds joann
        {1, 1, "ANN", true, true, 0, 0},
        {1, 2, "ann", false, false, 4, 2},      // previous, round the start to the end
        {4, 2, "ann", true, false, 1, 2},       // next, round the end to the start
        {3, 2, "ann", true, false, 4, 2},
        {1, 1, "GRÖ", true, false, 1, 3},
        {1, 1, "été", true, false, 4, 3},
        {1, 1, "été", true, true, 0, 0},
        {1, 1, "second", true, false, 3, 3},    // inside a line-broken TEXT value
        {1, 1, "2.25", true, false, 2, 4},
        {5, 4, "-0.5", false, false, 4, 4},
        {1, 1, "NULL", true, false, 0, 0},      // NULL holds no text
        {1, 1, "zoË", true, false, 5, 2},
        {2, 2, "bob", true, false, 2, 2},       // the only hit is the current cell: found again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.row << "," << c.column << (c.forward ? " next" : " previous"));
        ASSERT_EQ(grid->SetRow(c.row), 1);
        ASSERT_EQ(grid->SetColumn(c.column), 1);
        EXPECT_EQ(grid->Find(QString::fromUtf8(c.text), c.forward, c.matchCase), c.foundRow);
        const long row = c.foundRow ? c.foundRow : c.row;
        const int column = c.foundRow ? c.foundColumn : c.column;
        EXPECT_EQ(grid->GetRow(), row);
        EXPECT_EQ(grid->GetColumn(), column);
        const QModelIndex current = grid->view()->currentIndex();
        EXPECT_EQ(current.row() + 1, row) << "the view's current cell is elsewhere";
        EXPECT_EQ(current.column() + 1, column);
    }
}

TEST_P(FindFilter, TheFilterShowsTheRowsHoldingItsTextAndSaysHowMany) {
    open();
    struct Case {
        const char* text;
        bool matchCase;
        int column;
        QStringList ids;
        const char* count;
    };
    const Case cases[] = {
        {"ann", false, 0, {"1", "3", "4"}, "3 of 5 rows"},
        {"ann", true, 0, {"4"}, "1 of 5 rows"},
        {"ann", false, 3, {}, "0 of 5 rows"},
        {"ö", false, 0, {"1"}, "1 of 5 rows"},
        {"É", false, 3, {"4"}, "1 of 5 rows"},
        {"5", false, 4, {"1", "2", "4"}, "3 of 5 rows"},
        {"5", false, 0, {"1", "2", "4", "5"}, "4 of 5 rows"},
        {"first", false, 0, {"3"}, "1 of 5 rows"},
        {"", false, 0, {"1", "2", "3", "4", "5"}, "5 of 5 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in column " << c.column);
        ASSERT_EQ(grid->SetFilter(QString::fromUtf8(c.text), c.matchCase, c.column), 1);
        EXPECT_EQ(shownIds(), c.ids);
        EXPECT_EQ(shown()->hasChildren(), !c.ids.isEmpty());
        EXPECT_EQ(grid->filterCountText(), QString::fromLatin1(c.count));
        EXPECT_EQ(grid->RowCount(), 5) << "the numbered calls count every row";
        // A filter set by a call is shown in the bar, as if typed there.
        if (*c.text) {
            EXPECT_FALSE(grid->findBar()->isHidden());
        }
        EXPECT_EQ(grid->findBar()->filterText(), QString::fromUtf8(c.text));
        EXPECT_EQ(grid->findBar()->filterColumn(), c.column);
    }
    EXPECT_EQ(grid->SetFilter(QStringLiteral("x"), false, 9), -1);
}

TEST_P(FindFilter, FindUnderTheFilterLooksOnlyAtTheRowsShown) {
    open();
    ASSERT_EQ(grid->SetFilter(QStringLiteral("ann")), 1);
    ASSERT_EQ(grid->SetRow(1), 1);
    ASSERT_EQ(grid->SetColumn(1), 1);
    EXPECT_EQ(grid->Find(QStringLiteral("bob")), 0) << "row 2 is hidden";
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->Find(QStringLiteral("o")), 3);  // "second", past hidden "bob"
    EXPECT_EQ(grid->Find(QStringLiteral("o")), 4);
    EXPECT_EQ(grid->view()->currentIndex().row(), 2);
    EXPECT_EQ(grid->Find(QStringLiteral("o")), 3) << "round the end, past hidden Zoë";
}

TEST_P(FindFilter, ChangesUnderTheFilterReachTheirRowsAndTheSave) {
    open();
    std::vector<long> changed;
    QObject::connect(grid.get(), &grid::DataGrid::itemchanged, grid.get(), [&](long row, int, const QString&) { changed.push_back(row); });
    ASSERT_EQ(grid->SetFilter(QStringLiteral("ann")), 1);
    ASSERT_EQ(shownIds(), (QStringList{"1", "3", "4"}));

    // Typed into the second row shown (Anna): no longer matching, it stays shown.
    ASSERT_TRUE(shown()->setData(shown()->index(1, 1), QStringLiteral("Bea"), Qt::EditRole));
    EXPECT_EQ(changed, std::vector<long>{3});
    EXPECT_EQ(grid->GetItemString(3, 2), QStringLiteral("Bea"));
    EXPECT_EQ(shownIds(), (QStringList{"1", "3", "4"}));

    // Set to NULL in the third row shown (joann), as the user moves there.
    grid->view()->setCurrentIndex(shown()->index(2, 2));
    EXPECT_EQ(grid->GetRow(), 4);
    ASSERT_EQ(grid->SetToNull(), 1);
    EXPECT_FALSE(grid->GetItem(4, 3).has_value());

    // A new row is shown though it matches nothing.
    const long added = grid->InsertRow(0);
    ASSERT_EQ(added, 6);
    ASSERT_EQ(grid->SetItem(added, 1, QStringLiteral("6")), 1);
    ASSERT_EQ(grid->SetItem(added, 2, QStringLiteral("new")), 1);
    EXPECT_EQ(grid->filterCountText(), QStringLiteral("4 of 6 rows"));

    // The header's sort orders the rows shown; the filter keeps them.
    ASSERT_EQ(grid->SortByHeader(2), 1);
    EXPECT_EQ(shownIds(), (QStringList{"1", "3", "4", "6"}));  // Ann, Bea, joann, new
    ASSERT_EQ(grid->SortByHeader(2), 1);
    EXPECT_EQ(shownIds(), (QStringList{"6", "4", "3", "1"}));

    // Copy takes the rows shown, not the model's rows at those numbers.
    grid->view()->selectionModel()->select(QItemSelection(shown()->index(1, 0), shown()->index(2, 1)), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(grid->Copy(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4\tjoann\n3\tBea"));

    // Paste goes down the rows shown from the current one: joann, then Bea.
    grid->view()->selectionModel()->clearSelection();
    QGuiApplication::clipboard()->setText(QStringLiteral("Jo\nBeatrix"));
    grid->view()->setCurrentIndex(shown()->index(1, 1));
    ASSERT_EQ(grid->GetItemString(grid->GetRow(), 1), QStringLiteral("4"));
    ASSERT_EQ(grid->Paste(), 1) << grid->errorText().toStdString();

    // The selected shown row (Ann, last now) is the one deleted.
    grid->view()->selectionModel()->select(shown()->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(grid->DeleteSelectedRows(), 1);
    EXPECT_EQ(grid->DeletedCount(), 1);
    EXPECT_EQ(grid->filterCountText(), QStringLiteral("3 of 5 rows"));

    ASSERT_EQ(grid->SetFilter(QString()), 1);
    EXPECT_EQ(shown()->rowCount(), 5);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, name, note FROM %1 ORDER BY id").arg(table)),
              (QStringList{"2|bob|<null>", "3|Beatrix|first\nsecond", "4|Jo|<null>", "5|Zoë|", "6|new|<null>"}));
}

TEST_P(FindFilter, TheFormStyleShowsTheFilteredRowsAndEditsTheRightOne) {
    open(kForm);
    ASSERT_EQ(grid->SetFilter(QStringLiteral("ann")), 1);
    EXPECT_EQ(shownIds(), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(grid->Find(QStringLiteral("joann")), 4);
    EXPECT_EQ(grid->view()->currentIndex().row(), 2);
    ASSERT_TRUE(grid->acceptUserText(grid->GetRow(), 2, QStringLiteral("Jo")));
    ASSERT_EQ(grid->SetFilter(QString()), 1);
    EXPECT_EQ(grid->GetItemString(4, 2), QStringLiteral("Jo"));
    EXPECT_EQ(grid->GetItemString(3, 2), QStringLiteral("Anna"));
}

TEST_P(FindFilter, TheBarFindsFiltersAndEndsTheFilterWhenClosed) {
    open();
    grid->resize(900, 400);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->view()->setFocus();
    ASSERT_EQ(grid->SetRow(1), 1);
    ASSERT_EQ(grid->SetColumn(1), 1);
    grid::FindBar* bar = grid->findBar();
    ASSERT_FALSE(bar->isVisible()) << "a sheet nobody filters shows no bar";

    QTest::keyClick(grid->view(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    auto* find = bar->findChild<QLineEdit*>(QStringLiteral("find_text"));
    ASSERT_EQ(QApplication::focusWidget(), find);
    QTest::keyClicks(find, QStringLiteral("ann"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(grid->GetColumn(), 2);
    QTest::keyClick(find, Qt::Key_F3);
    EXPECT_EQ(grid->GetRow(), 3);
    QTest::keyClick(find, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetRow(), 1);
    auto* result = bar->findChild<QLabel*>(QStringLiteral("find_result"));
    EXPECT_TRUE(result->text().isEmpty());
    find->clear();
    QTest::keyClicks(find, QStringLiteral("nowhere"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(result->text(), QStringLiteral("Not found"));
    EXPECT_EQ(grid->GetRow(), 1);

    QTest::keyClick(find, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* filter = bar->findChild<QLineEdit*>(QStringLiteral("filter_text"));
    ASSERT_EQ(QApplication::focusWidget(), filter);
    QTest::keyClicks(filter, QStringLiteral("ann"));
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("filter_count"))->text(), QStringLiteral("3 of 5 rows"));
    EXPECT_TRUE(grid->filterActive());

    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(grid->filterActive());
    EXPECT_EQ(shown()->rowCount(), 5);
    EXPECT_TRUE(result->text().isEmpty());

    // F3 with the bar closed and no hit: the bar comes back to say so.
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_F3);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(result->text(), QStringLiteral("Not found"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, FindFilter, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// A million rows with an edit pending: found, filtered, edited and deleted under the filter, and
// exactly those changes saved, read back by their keys.
class MillionRows : public GridTest {};

TEST_P(MillionRows, FindFilterEditDeleteAndSave) {
    constexpr long kMillion = 1000000;
    const QString t = unique(QStringLiteral("g_million"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20), qty INTEGER"),
                {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                "SELECT i, 'name ' || i, 'city ' || (i % 97), i % 5000 FROM n")
                     .arg(t)
                     .arg(kMillion)});
    define(QStringLiteral("SELECT id, name, city, qty FROM %1 ORDER BY id").arg(t));
    ASSERT_EQ(grid->Retrieve(), kMillion);
    QAbstractItemModel* shown = grid->view()->model();
    ASSERT_TRUE(grid->acceptUserText(10, 2, QStringLiteral("edited ten")));

    ASSERT_EQ(grid->SetRow(1), 1);
    EXPECT_EQ(grid->Find(QStringLiteral("NAME 777777")), 777777);
    EXPECT_EQ(grid->GetRow(), 777777);
    EXPECT_EQ(grid->GetColumn(), 2);

    ASSERT_EQ(grid->SetFilter(QStringLiteral("name 99999")), 1);
    EXPECT_EQ(grid->filterCountText(), QStringLiteral("11 of 1,000,000 rows"));
    EXPECT_EQ(shown->index(0, 0).data().toString(), QStringLiteral("99999"));
    EXPECT_EQ(shown->index(1, 0).data().toString(), QStringLiteral("999990"));
    EXPECT_EQ(grid->Find(QStringLiteral("999995")), 999995);

    ASSERT_TRUE(shown->setData(shown->index(0, 1), QStringLiteral("renamed"), Qt::EditRole));
    grid->view()->selectionModel()->select(shown->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(grid->DeleteSelectedRows(), 1);
    EXPECT_EQ(grid->filterCountText(), QStringLiteral("10 of 999,999 rows"));
    EXPECT_EQ(shown->index(0, 1).data().toString(), QStringLiteral("renamed")) << "an edit hid its row";

    ASSERT_EQ(grid->SetFilter(QString()), 1);
    EXPECT_EQ(shown->rowCount(), kMillion - 1);
    EXPECT_EQ(grid->ModifiedCount(), 2);
    EXPECT_EQ(grid->DeletedCount(), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, name FROM %1 WHERE id IN (9, 10, 11, 99999, 999990, 999991) ORDER BY id").arg(t)),
              (QStringList{"9|name 9", "10|edited ten", "11|name 11", "99999|renamed", "999991|name 999991"}));
    EXPECT_EQ(query(source(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE name NOT LIKE 'name %'").arg(t)),
              QStringList{"2"});
    EXPECT_EQ(query(source(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), QStringList{"999999"});
}

// The servers' tables of a million rows take long to make; the store and the filter are the same.
INSTANTIATE_TEST_SUITE_P(Drivers, MillionRows, ::testing::Values(sqlite()), [](const auto& info) { return std::string(info.param.label); });

// Qt's tester on the view's model with a filter on, through every change the engine makes: ids 1 to
// 50, the filter "5" showing 5, 15, 25, 35, 45 and 50.
constexpr int kRows = 50;

class FilteredModel : public GridTest {
protected:
    // A table of ids 1 to kRows (labels NULL) in a grid, and the model the grid's view shows.
    QAbstractItemModel* numberedRows(const QString& base) {
        const QString t = createNumberedTable(base, kRows);
        define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
        return grid->view()->model();
    }
};

TEST_P(FilteredModel, KeepsTheContractThroughEveryChange) {
    QAbstractItemModel* model = numberedRows(QStringLiteral("g_filtered"));
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Change {
        const char* name;
        std::function<void(grid::DataGrid&)> make;
        int shown;
    };
    const Change changes[] = {
        {"retrieve", [](grid::DataGrid&) {}, 6},
        {"insert at the start", [](grid::DataGrid& g) { EXPECT_EQ(g.InsertRow(1), 1); }, 7},
        {"insert at the end", [](grid::DataGrid& g) { EXPECT_EQ(g.InsertRow(0), kRows + 1); }, 7},
        {"delete a row shown", [](grid::DataGrid& g) { EXPECT_EQ(g.DeleteRow(5), 1); }, 5},
        {"delete a row hidden", [](grid::DataGrid& g) { EXPECT_EQ(g.DeleteRow(4), 1); }, 6},
        {"set a row shown", [](grid::DataGrid& g) { EXPECT_EQ(g.SetItem(15, 2, QStringLiteral("x")), 1); }, 6},
        {"sort", [](grid::DataGrid& g) {
             EXPECT_EQ(g.SetSort(QStringLiteral("id D")), 1);
             EXPECT_EQ(g.Sort(), 1);
         }, 6},
        {"retrieve again", [](grid::DataGrid& g) { EXPECT_EQ(g.Retrieve(), kRows); }, 6},
        {"cancel midway", [](grid::DataGrid& g) {
             auto c = QObject::connect(&g, &grid::DataGrid::retrieverow, [&g](long row) { if (row == 20) g.DBCancel(); });
             EXPECT_EQ(g.Retrieve(), 20);
             QObject::disconnect(c);
         }, 2},
        {"undo a delete of a row shown", [](grid::DataGrid& g) {
             EXPECT_EQ(g.DeleteRow(5), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, 6},
        {"undo a delete of a row hidden", [](grid::DataGrid& g) {
             EXPECT_EQ(g.DeleteRow(4), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, 6},
        {"undo an insert", [](grid::DataGrid& g) {
             EXPECT_EQ(g.InsertRow(3), 3);
             EXPECT_EQ(g.Undo(), 1);
         }, 6},
        {"undo a value set", [](grid::DataGrid& g) {
             EXPECT_EQ(g.SetItem(15, 2, QStringLiteral("x")), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, 6},
        {"revert all", [](grid::DataGrid& g) {
             EXPECT_EQ(g.InsertRow(0), kRows + 1);
             EXPECT_EQ(g.DeleteRow(15), 1);
             EXPECT_EQ(g.DeleteRow(4), 1);
             EXPECT_EQ(g.RevertAll(), 1);
         }, 6},
        {"another filter", [](grid::DataGrid& g) { EXPECT_EQ(g.SetFilter(QStringLiteral("1")), 1); }, 14},
        {"no filter", [](grid::DataGrid& g) { EXPECT_EQ(g.SetFilter(QString()), 1); }, kRows},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(grid->SetFilter(QStringLiteral("5")), 1);
        ASSERT_EQ(grid->Retrieve(), kRows) << "rows arriving are filtered as they come";
        ASSERT_EQ(model->rowCount(), 6);
        c.make(*grid);
        EXPECT_EQ(model->rowCount(), c.shown);
        EXPECT_EQ(grid->SetSort(QString()), 1);
    }
}

TEST_P(FilteredModel, AFilterSetDuringARetrievalTakesTheRowsBeforeAndAfter) {
    QAbstractItemModel* model = numberedRows(QStringLiteral("g_filtering"));
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        long at;  // the row whose retrieverow sets it
        const char* text;
        QStringList ids;
    };
    const Case cases[] = {
        {1, "5", {"5", "15", "25", "35", "45", "50"}},
        {25, "5", {"5", "15", "25", "35", "45", "50"}},
        {kRows, "4", {"4", "14", "24", "34", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49"}},
        {30, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(grid->SetFilter(QString()), 1);
        auto connection = QObject::connect(grid.get(), &grid::DataGrid::retrieverow, grid.get(), [&](long row) {
            if (row == c.at) {
                EXPECT_EQ(grid->SetFilter(QString::fromLatin1(c.text)), 1);
            }
        });
        ASSERT_EQ(grid->Retrieve(), kRows);
        QObject::disconnect(connection);
        QStringList ids;
        for (int r = 0; r < model->rowCount(); ++r) ids << model->index(r, 0).data().toString();
        if (c.ids.isEmpty())
            EXPECT_EQ(ids.size(), kRows);
        else
            EXPECT_EQ(ids, c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, FilteredModel, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
