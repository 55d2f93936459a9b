// The two styles as the user meets them: what the cells show, typing into a field and leaving it,
// clicks inside and outside the rows, and the error shown in place of the rows.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTest>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class Views : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_view"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20), born DATE, data BLOB"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'Ann', '2001-02-03', X'00ff10')").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (2, NULL, NULL, NULL)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (3, '', '1999-12-31', NULL)").arg(table)});
    }
    void open(const QString& style) {
        GridTest::open(QStringLiteral("SELECT id, name, born, data FROM %1 ORDER BY id").arg(table), style, 3, Window::Exposed);
    }
    QString table;
    QList<std::tuple<long, int, QString>> changes;
    void recordChanges() {
        QObject::connect(grid.get(), &grid::DataGrid::itemchanged,
                         [this](long row, int column, const QString& data) { changes << std::make_tuple(row, column, data); });
    }
};

TEST_P(Views, GridStyleShowsNamesValuesNullsAndBinaryReadably) {
    open(kGrid);
    auto* view = qobject_cast<QTableView*>(grid->view());
    ASSERT_TRUE(view);
    QAbstractItemModel* m = view->model();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), QString());
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), QStringLiteral("(binary, 3 bytes) 00 ff 10"));
    EXPECT_EQ(grid->GetItem(2, 2), std::nullopt);
    EXPECT_EQ(grid->GetItem(3, 2), QString(""));
    // One row height for all rows, so the view never measures rows.
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(grid->shownError().isEmpty());
}

TEST_P(Views, TypingIntoACellAndLeavingItRaisesItemchanged) {
    open(kGrid);
    recordChanges();
    auto* view = qobject_cast<QTableView*>(grid->view());
    const QModelIndex cell = view->model()->index(1, 1);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Bob"));
    EXPECT_TRUE(changes.isEmpty());  // still in the field
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], std::make_tuple(2L, 2, QStringLiteral("Bob")));
    EXPECT_EQ(grid->GetItemString(2, 2), QStringLiteral("Bob"));
    EXPECT_EQ(grid->GetRowStatus(2), grid::RowStatus::DataModified);
}

TEST_P(Views, AValueThatDoesNotFitItsColumnIsRefusedWithAMessage) {
    open(kGrid);
    recordChanges();
    auto* view = qobject_cast<QTableView*>(grid->view());
    QAbstractItemModel* m = view->model();
    struct Typed {
        int column;
        const char* text;
        bool fits;
        bool sqliteRefuses;  // SQLite's INTEGER PRIMARY KEY is the rowid and takes whole numbers only
    };
    const Typed cases[] = {{1, "abc", false, true}, {3, "2001-02-30", false, false}, {3, "2001-02-28", true, false},
                           {1, "7", true, false}};
    // SQLite keeps any other value in these columns and judges it itself at the save; the servers
    // hold them to their types, and so does the grid as they are typed.
    int kept = 0;
    for (const Typed& c : cases) {
        const bool checked = source().dbms != Dbms::SQLite || c.sqliteRefuses;
        const bool keeps = c.fits || !checked;
        kept += keeps;
        dialogs.clear();
        const QString before = grid->GetItemString(1, c.column);
        EXPECT_EQ(m->setData(m->index(0, c.column - 1), QString::fromUtf8(c.text)), keeps) << c.text;
        EXPECT_EQ(grid->GetItemString(1, c.column), keeps ? QString::fromUtf8(c.text) : before) << c.text;
        ASSERT_EQ(dialogs.messageBoxes().size(), keeps ? 0u : 1u) << c.text;
        if (!keeps) {
            EXPECT_EQ(dialogs.messageBoxes()[0].title, QStringLiteral("Data Entry Error"));
        }
    }
    EXPECT_EQ(changes.size(), kept);
}

TEST_P(Views, ClickedGivesTheRowAndZeroOutsideTheRows) {
    open(kGrid);
    QList<long> clicks;
    QObject::connect(grid.get(), &grid::DataGrid::clicked, [&](long row) { clicks << row; });
    QAbstractItemView* view = grid->view();
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(second.center().x(), view->viewport()->height() - 3));
    EXPECT_EQ(clicks, (QList<long>{2, 0}));
    EXPECT_EQ(grid->GetRow(), 2);
}

TEST_P(Views, FormStyleEditsTheCurrentRecordFieldByField) {
    open(kForm);
    recordChanges();
    auto* view = qobject_cast<QListView*>(grid->view());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->uniformItemSizes());
    EXPECT_EQ(view->model()->rowCount(), 3);
    grid->ScrollToRow(3);
    QApplication::processEvents();
    QWidget* record = view->indexWidget(view->currentIndex());
    ASSERT_TRUE(record);
    auto* born = record->findChild<QLineEdit*>(QStringLiteral("field_born"));
    ASSERT_TRUE(born);
    EXPECT_EQ(born->text(), QStringLiteral("1999-12-31"));
    born->setFocus();
    born->selectAll();
    QTest::keyClicks(born, QStringLiteral("2000-13-01"));
    QTest::keyClick(born, Qt::Key_Return);
    // SQLite takes the text as it is; a server's DATE does not, and the field says so at once.
    const bool checked = source().dbms != Dbms::SQLite;
    ASSERT_EQ(dialogs.messageBoxes().size(), checked ? 1u : 0u);
    EXPECT_EQ(grid->GetItemString(3, 3), checked ? QStringLiteral("1999-12-31") : QStringLiteral("2000-13-01"));
    const int typedBefore = checked ? 0 : 1;
    born->selectAll();
    QTest::keyClicks(born, QStringLiteral("2000-01-01"));
    QTest::keyClick(born, Qt::Key_Return);
    ASSERT_EQ(changes.size(), typedBefore + 1);
    EXPECT_EQ(changes.back(), std::make_tuple(3L, 3, QStringLiteral("2000-01-01")));
    // Leaving the record by moving to another commits what a field holds.
    auto* name = record->findChild<QLineEdit*>(QStringLiteral("field_name"));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("Cy"));
    grid->ScrollToRow(1);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetItemString(3, 2), QStringLiteral("Cy"));
    EXPECT_EQ(changes.size(), typedBefore + 2);
}

TEST_P(Views, UpdateTakesWhatAnOpenEditorHolds) {
    open(kGrid);
    auto* view = qobject_cast<QTableView*>(grid->view());
    const QModelIndex cell = view->model()->index(0, 1);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Annie"));
    ASSERT_EQ(grid->Update(), 1);
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT name FROM %1 WHERE id = 1").arg(table)), QStringList{"Annie"});
}

TEST_P(Views, InsertRowAppendsAnEmptyRowAndDeleteRowTakesTheCurrentOne) {
    open(kGrid);
    EXPECT_EQ(grid->InsertRow(0), 4);
    EXPECT_EQ(grid->view()->model()->rowCount(), 4);
    EXPECT_EQ(grid->GetItem(4, 1), std::nullopt);
    EXPECT_EQ(grid->GetRowStatus(4), grid::RowStatus::New);
    EXPECT_EQ(grid->InsertRow(2), 2);
    // The new row takes row 2 and id 2 moves down; an appended row would leave id 3 at row 3.
    EXPECT_EQ(grid->GetRowStatus(2), grid::RowStatus::New);
    EXPECT_EQ(grid->GetItem(2, 1), std::nullopt);
    EXPECT_EQ(grid->GetItemString(3, 1), QStringLiteral("2"));
    EXPECT_EQ(grid->GetItemString(4, 1), QStringLiteral("3"));
    EXPECT_EQ(grid->InsertRow(9), -1);
    grid->ScrollToRow(1);
    EXPECT_EQ(grid->DeleteRow(0), 1);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->DeletedCount(), 1);
    EXPECT_EQ(grid->DeleteRow(7), -1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Views, ::testing::Values(sqlite(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
