// The clipboard and the selection: cells copied as spreadsheets read them (NULL, tabs, line breaks,
// quotes), the same text pasted back as typed edits that Save writes, a paste that does not fit
// refused whole, several selected rows deleted at once, and ranges selected with the mouse and keys.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <optional>
#include <vector>

#include "grid/grid_clipboard.h"
#include "grid/grid_context_menu.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

using Cells = std::vector<std::optional<QString>>;

TEST(TabSeparated, QuotesWhatASpreadsheetWouldSplitAndReadsItBack) {
    struct Case {
        QString value;
        QString written;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b; c", "a,b; c"},                       // no comma rule: the tab separates
        {"tab\there", "\"tab\there\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r\nlf", "\"cr\r\nlf\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {" spaced ", " spaced "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(grid::tabSeparatedField(c.value), c.written);
        // Beside another field, in a row of its own and one after it.
        const grid::CellBlock block{{c.value, QStringLiteral("x")}, {QStringLiteral("y"), c.value}};
        const auto back = grid::parseTabSeparated(grid::toTabSeparated(block));
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0], (QStringList{c.value, "x"}));
        EXPECT_EQ(back[1], (QStringList{"y", c.value}));
    }
}

TEST(TabSeparated, ReadsTheTextSpreadsheetsAndEditorsPut) {
    struct Case {
        const char* what;
        QString text;
        std::vector<QStringList> rows;
    };
    const Case cases[] = {
        {"one field", "abc", {{"abc"}}},
        {"trailing line feed", "a\tb\n", {{"a", "b"}}},
        {"CRLF rows", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"empty fields", "\t\n\tx", {{"", ""}, {"", "x"}}},
        {"ends in a tab", "a\t", {{"a", ""}}},
        {"ragged rows", "a\nb\tc", {{"a"}, {"b", "c"}}},
        {"quoted empty", "\"\"\tx", {{"", "x"}}},
        {"quote inside a field", "5\" disk\tx", {{"5\" disk", "x"}}},
        {"quote that closes nothing", "\"open\tx", {{"\"open", "x"}}},
        {"quoted line break", "\"a\nb\"\tc\nd", {{"a\nb", "c"}, {"d"}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(grid::parseTabSeparated(c.text), c.rows) << c.what;
}

TEST(TabSeparated, TheHtmlTableHoldsEveryCellEscaped) {
    const grid::CellBlock block{{QStringLiteral("<b>&"), std::nullopt}, {QStringLiteral("two\nlines"), QStringLiteral("say \"hi\"")}};
    const QString html = grid::toHtmlTable(block, {QStringLiteral("t"), QStringLiteral("n")});
    EXPECT_TRUE(html.contains(QLatin1String("<tr><th>t</th><th>n</th></tr>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>&lt;b&gt;&amp;</td><td></td></tr>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<td>two<br>lines</td><td>say &quot;hi&quot;</td>"))) << html.toStdString();
}

// Rows 1-6 hold what a copy must quote; rows 7-12 are where it is pasted.
class Clipboard : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (HasFatalFailure()) return;
        table = unique(QStringLiteral("g_clip"));
        QStringList inserts;
        const char* sources[] = {"1, 'plain', 10", "2, NULL, NULL", "3, 'tab\there', 30",
                                 "4, 'two\nlines', 40", "5, 'say \"hi\"', 50", "6, '', 60"};
        for (const char* s : sources) inserts << QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, QString::fromLatin1(s));
        for (int id = 7; id <= 12; ++id) inserts << QStringLiteral("INSERT INTO %1 VALUES (%2, 'x', 0)").arg(table).arg(id);
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t VARCHAR(40), n INTEGER"), inserts);
        define(QStringLiteral("SELECT id, t, n FROM %1 ORDER BY id").arg(table));
        ASSERT_EQ(grid->Retrieve(), 12);
        connect();
    }
    void connect() {
        QObject::connect(grid.get(), &grid::DataGrid::itemchanged, grid.get(),
                         [this](long row, int column, const QString& text) { changed.push_back({row, column, text}); });
    }
    void select(int top, int left, int bottom, int right) {
        QAbstractItemView* view = grid->view();
        grid->SetRow(top);
        grid->SetColumn(left);
        view->selectionModel()->select(QItemSelection(view->model()->index(top - 1, left - 1), view->model()->index(bottom - 1, right - 1)),
                                       QItemSelectionModel::ClearAndSelect);
    }
    static QString clipText() { return QGuiApplication::clipboard()->mimeData()->text(); }
    static void putText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    Cells cellsOf(int row) const { return {grid->GetItem(row, 2), grid->GetItem(row, 3)}; }

    struct Change {
        long row;
        int column;
        QString text;
        bool operator==(const Change&) const = default;
    };
    QString table;
    std::vector<Change> changed;
};

const QString kCopied = QStringLiteral("plain\t10\n\t\n\"tab\there\"\t30\n\"two\nlines\"\t40\n\"say \"\"hi\"\"\"\t50\n\t60");

TEST_P(Clipboard, CopiesARangeAsSpreadsheetsReadItWithNullAsAnEmptyField) {
    struct Case {
        const char* what;
        bool headers;
        int top, left, bottom, right;
        QString text;
    };
    const Case cases[] = {
        {"range", false, 1, 2, 6, 3, kCopied},
        {"range with headers", true, 1, 2, 6, 3, QStringLiteral("t\tn\n") + kCopied},
        {"one cell", false, 4, 2, 4, 2, QStringLiteral("\"two\nlines\"")},
        {"one NULL cell with its header", true, 2, 3, 2, 3, QStringLiteral("n\n")},
        {"whole rows", false, 1, 1, 2, 3, QStringLiteral("1\tplain\t10\n2\t\t")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.top, c.left, c.bottom, c.right);
        ASSERT_EQ(grid->Copy(c.headers), 1);
        EXPECT_EQ(clipText(), c.text);
        EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    }
    select(1, 2, 6, 3);
    ASSERT_EQ(grid->Copy(true), 1);
    const QString html = QGuiApplication::clipboard()->mimeData()->html();
    EXPECT_TRUE(html.contains(QLatin1String("<tr><th>t</th><th>n</th></tr><tr><td>plain</td><td>10</td></tr><tr><td></td><td></td></tr>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<td>two<br>lines</td>"))) << html.toStdString();
    // Copying changes nothing.
    EXPECT_EQ(grid->ModifiedCount(), 0);
    EXPECT_TRUE(changed.empty());
}

TEST_P(Clipboard, PastedTextIsKeptAsTypedAndSaveWritesItByKey) {
    select(1, 2, 6, 3);
    ASSERT_EQ(grid->Copy(), 1);
    // Back onto the cells it came from: every cell equal, so nothing changes.
    ASSERT_EQ(grid->Paste(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(grid->ModifiedCount(), 0);
    EXPECT_TRUE(changed.empty());

    // The same text as another program puts it, without the grid's own form beside it.
    putText(clipText());
    grid->SetRow(7);
    grid->SetColumn(2);
    ASSERT_EQ(grid->Paste(), 1) << grid->errorText().toStdString();
    EXPECT_TRUE(dialogs.messageBoxes().empty());
    // The text carries NULL as an empty field: a text column takes it as the empty string, a number
    // column as NULL.
    const std::vector<Cells> expected = {
        {"plain", "10"}, {"", std::nullopt}, {"tab\there", "30"}, {"two\nlines", "40"}, {"say \"hi\"", "50"}, {"", "60"}};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(cellsOf(7 + r), expected[static_cast<std::size_t>(r)]) << "row " << 7 + r;
    EXPECT_EQ(grid->ModifiedCount(), 6);
    // One itemchanged per changed cell, as typing raises it.
    ASSERT_EQ(changed.size(), 12u);
    EXPECT_EQ(changed[0], (Change{7, 2, "plain"}));
    EXPECT_EQ(changed[3], (Change{8, 3, ""}));
    EXPECT_EQ(changed[6], (Change{10, 2, "two\nlines"}));

    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, t, n FROM %1 WHERE id >= 7 ORDER BY id").arg(table)),
              (QStringList{"7|plain|10", "8||<null>", "9|tab\there|30", "10|two\nlines|40", "11|say \"hi\"|50", "12||60"}));
    ASSERT_EQ(grid->Retrieve(), 12);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(cellsOf(7 + r), expected[static_cast<std::size_t>(r)]) << "row " << 7 + r;
}

TEST_P(Clipboard, APasteThatDoesNotFitIsRefusedWholeAndSaysWhy) {
    struct Case {
        const char* what;
        QString text;
        int row, column;
        QString says;
    };
    const Case cases[] = {
        {"more columns than remain", "a\tb\tc", 1, 2, "The text has 3 columns, but from column 2 (t) on the grid has only 2."},
        {"more rows than remain", "a\nb\nc", 11, 2, "The text has 3 rows, but from row 11 on the grid has only 2."},
        {"a value the column refuses", "7\tchanged\nlots\ty", 7, 1, "Row 8, column 1 (id) does not take \"lots\""},
        {"nothing to paste", "", 7, 2, "The clipboard holds no text to paste."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        putText(c.text);
        grid->SetRow(c.row);
        grid->SetColumn(c.column);
        EXPECT_EQ(grid->Paste(), -1);
        const auto boxes = dialogs.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Paste"));
        EXPECT_EQ(boxes[0].icon, runtime::MessageIcon::Exclamation);
        EXPECT_TRUE(boxes[0].text.startsWith(c.says)) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.endsWith(QLatin1String("Nothing was pasted."))) << boxes[0].text.toStdString();
        // The rows before the refused value were fine, and still nothing of them is kept.
        EXPECT_EQ(grid->ModifiedCount(), 0);
        EXPECT_EQ(cellsOf(7), (Cells{"x", "0"}));
        EXPECT_TRUE(changed.empty());
    }
}

TEST_P(Clipboard, DeletesEverySelectedRowAndSaveDeletesThemInTheTable) {
    // Rows 2 to 3 by a range of cells and row 6 by one cell of it.
    QAbstractItemView* view = grid->view();
    select(2, 2, 3, 3);
    view->selectionModel()->select(view->model()->index(5, 1), QItemSelectionModel::Select);
    QAction* del = grid->contextMenu().action(QStringLiteral("grid_delete_selected_rows"));
    ASSERT_NE(del, nullptr);
    ASSERT_TRUE(grid->contextMenu().menu() && del->isEnabled());
    del->trigger();
    EXPECT_EQ(grid->DeletedCount(), 3);
    EXPECT_EQ(grid->RowCount(), 9);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetItemString(2, 1), QStringLiteral("4"));
    // Nothing selected but the current cell: its row goes.
    grid->SetRow(9);
    EXPECT_EQ(grid->DeleteSelectedRows(), 1);
    EXPECT_EQ(grid->DeletedCount(), 4);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)),
              (QStringList{"1", "4", "5", "7", "8", "9", "10", "11"}));
}

TEST_P(Clipboard, TheFormStyleCopiesAndPastesTheCurrentField) {
    changed.clear();
    define(QStringLiteral("SELECT id, t, n FROM %1 ORDER BY id").arg(table), kForm);
    ASSERT_EQ(grid->Retrieve(), 12);
    grid->SetRow(3);
    grid->SetColumn(2);
    ASSERT_EQ(grid->Copy(), 1);
    EXPECT_EQ(clipText(), QStringLiteral("\"tab\there\""));
    grid->SetRow(7);
    ASSERT_EQ(grid->Paste(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(cellsOf(7), (Cells{"tab\there", "0"}));
    EXPECT_EQ(changed, (std::vector<Change>{{7, 2, "tab\there"}}));
    EXPECT_EQ(grid->GetRowStatus(7), grid::RowStatus::DataModified);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Clipboard, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// The mouse and the keys that select, in a shown grid, and the shortcuts that copy and paste.
class Selection : public Clipboard {
protected:
    void SetUp() override {
        Clipboard::SetUp();
        if (HasFatalFailure()) return;
        grid->resize(700, 500);
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        view = qobject_cast<QTableView*>(grid->view());
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
    }
    bool editing() const {
        QWidget* f = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(f) && view->isAncestorOf(f);
    }
    QPoint cell(int row, int column) const { return view->visualRect(view->model()->index(row - 1, column - 1)).center(); }
    // The selection as the rectangle Copy takes: first and last row and column.
    std::vector<int> rectangle() const {
        int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
        for (const QItemSelectionRange& r : view->selectionModel()->selection()) {
            top = std::min(top, r.top() + 1);
            left = std::min(left, r.left() + 1);
            bottom = std::max(bottom, r.bottom() + 1);
            right = std::max(right, r.right() + 1);
        }
        return {top, left, bottom, right};
    }
    QTableView* view = nullptr;
};

TEST_P(Selection, TheMouseAndTheKeysSelectRangesRowsAndColumns) {
    std::vector<long> clicks;
    QObject::connect(grid.get(), &grid::DataGrid::clicked, grid.get(), [&](long row) { clicks.push_back(row); });
    enum class Step { Click, ShiftClick, ShiftDown, CtrlA, RowHeader, CtrlClickHeader, CtrlSpace, ShiftSpace };
    struct Case {
        const char* what;
        Step step;
        int row, column;  // the cell or header clicked
        std::vector<int> selected;
        long current;
    };
    const Case cases[] = {
        {"plain click", Step::Click, 2, 2, {2, 2, 2, 2}, 2},
        {"Shift+click", Step::ShiftClick, 4, 3, {2, 2, 4, 3}, 4},
        {"Shift+Down", Step::ShiftDown, 0, 0, {2, 2, 5, 3}, 5},
        {"plain click again", Step::Click, 3, 1, {3, 1, 3, 1}, 3},
        {"Ctrl+A", Step::CtrlA, 0, 0, {1, 1, 12, 3}, 3},
        {"row header", Step::RowHeader, 6, 0, {6, 1, 6, 3}, 6},
        {"Ctrl+click on a column header", Step::CtrlClickHeader, 0, 3, {1, 1, 12, 3}, 6},
        {"plain click, then Ctrl+Space", Step::CtrlSpace, 5, 2, {1, 2, 12, 2}, 5},
        {"plain click, then Shift+Space", Step::ShiftSpace, 8, 3, {8, 1, 8, 3}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        switch (c.step) {
        case Step::Click: QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(c.row, c.column)); break;
        case Step::ShiftClick: QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(c.row, c.column)); break;
        case Step::ShiftDown: QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier); break;
        case Step::CtrlA: QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); break;
        case Step::RowHeader: {
            QHeaderView* h = view->verticalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->width() / 2, h->sectionViewportPosition(c.row - 1) + h->sectionSize(c.row - 1) / 2));
            break;
        }
        case Step::CtrlClickHeader: {
            QHeaderView* h = view->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              QPoint(h->sectionViewportPosition(c.column - 1) + h->sectionSize(c.column - 1) / 2, h->height() / 2));
            break;
        }
        case Step::CtrlSpace:
        case Step::ShiftSpace:
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(c.row, c.column));
            QTest::keyClick(view, Qt::Key_Space, c.step == Step::CtrlSpace ? Qt::ControlModifier : Qt::ShiftModifier);
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(rectangle(), c.selected);
        EXPECT_EQ(grid->GetRow(), c.current);
        EXPECT_FALSE(editing());
        // A click on the rows raises clicked with its row, as before ranges could be selected.
        if (c.step == Step::Click || c.step == Step::ShiftClick) {
            EXPECT_EQ(clicks, (std::vector<long>{c.row}));
        }
    }
    // The whole column taken by Ctrl+click is copied whole.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(1, 1));
    QHeaderView* h = view->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::Deselect);
    ASSERT_EQ(grid->Copy(), 1);
    EXPECT_EQ(clipText().split(QLatin1Char('\n')).size(), 12);
}

TEST_P(Selection, CtrlCAndCtrlVCopyAndPasteWhileTheGridHasTheFocus) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(1, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(2, 3));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipText(), QStringLiteral("t\tn\nplain\t10\n\t"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipText(), QStringLiteral("plain\t10\n\t"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(7, 2));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cellsOf(7), (Cells{"plain", "10"}));
    // Copied and pasted inside the grid, NULL stays NULL.
    EXPECT_EQ(cellsOf(8), (Cells{std::nullopt, std::nullopt}));
    EXPECT_FALSE(editing());
    // In an open editor the keys are the editor's: its text is copied, not the cells.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(9, 2));
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_TRUE(editing());
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, Selection, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
