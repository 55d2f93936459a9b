// A click on a column header sorts as the sort dialog does with that column: the same rows in the same
// order, the same criteria, and the header's arrow saying which.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class HeaderSort : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        const QString t = unique(QStringLiteral("g_hsort"));
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(10)"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 10, 'b')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 9, 'B')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (3, NULL, 'a')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (4, 100, NULL)").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (5, 9, '10')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (6, -3, '9')").arg(t)});
        define(QStringLiteral("SELECT id, n, s FROM %1 ORDER BY id").arg(t));
        grid->resize(500, 300);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        ASSERT_EQ(grid->Retrieve(), 6);
    }
    QHeaderView* header() const { return static_cast<QTableView*>(grid->view())->horizontalHeader(); }
    void click(int column) {
        const int x = header()->sectionViewportPosition(column - 1) + header()->sectionSize(column - 1) / 2;
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header()->height() / 2));
    }
    QString ids() const {
        QStringList out;
        for (long r = 1; r <= grid->RowCount(); ++r) out << grid->GetItemString(r, 1);
        return out.join(QLatin1Char(' '));
    }
    // The sort dialog with one column and its direction, then Sort: the order and criteria to match.
    std::pair<QString, QString> byDialog(const QString& column, bool ascending) {
        dialogs.whenModal([&](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("column_1"))->setCurrentText(column);
            d.findChild<QCheckBox*>(QStringLiteral("ascending_1"))->setChecked(ascending);
            d.findChild<QPushButton*>(QStringLiteral("ok"))->click();
            return QDialog::Accepted;
        });
        EXPECT_EQ(grid->SetSort(std::nullopt), 1);
        EXPECT_EQ(grid->Sort(), 1);
        return {ids(), grid->sortCriteria()};
    }
    int arrow() const { return header()->isSortIndicatorShown() ? header()->sortIndicatorSection() : -1; }
};

TEST_P(HeaderSort, AClickSortsAsTheDialogAscendingThenDescending) {
    struct Case {
        int column;
        const char* name;
    };
    const Case cases[] = {{2, "n"}, {3, "s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(ascending ? "ascending" : "descending");
            const auto [dialogIds, dialogCriteria] = byDialog(QString::fromUtf8(c.name), ascending);
            // From the retrieved order again, so the click cannot lean on the dialog's order.
            ASSERT_EQ(grid->Retrieve(), 6);
            EXPECT_EQ(arrow(), -1);
            click(c.column);
            if (!ascending) click(c.column);
            EXPECT_EQ(ids(), dialogIds);
            EXPECT_EQ(grid->sortCriteria(), dialogCriteria);
            EXPECT_EQ(grid->sortCriteria(), QStringLiteral("%1 %2").arg(QString::fromUtf8(c.name), ascending ? "A" : "D"));
            EXPECT_EQ(arrow(), c.column - 1);
            EXPECT_EQ(header()->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }
    // A third click sorts ascending again.
    click(3);
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("s A"));
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

// A plain click is the sort's: the column is taken whole only by Ctrl+click, so "Delete selected rows"
// after sorting never takes every row.
TEST_P(HeaderSort, APlainClickSortsWithoutSelectingTheColumnAndCtrlClickSelectsIt) {
    auto* view = static_cast<QTableView*>(grid->view());
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
    click(3);
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("s A"));
    EXPECT_LE(view->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_FALSE(view->selectionModel()->isColumnSelected(2, QModelIndex()));
    EXPECT_EQ(grid->DeleteSelectedRows(), 1);
    EXPECT_EQ(grid->RowCount(), 5);
    const int x = header()->sectionViewportPosition(2) + header()->sectionSize(2) / 2;
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(x, header()->height() / 2));
    EXPECT_TRUE(view->selectionModel()->isColumnSelected(2, QModelIndex()));
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("s A"));
}

TEST_P(HeaderSort, TheArrowFollowsTheDialogAndARetrieval) {
    click(2);
    EXPECT_EQ(arrow(), 1);
    byDialog(QStringLiteral("s"), false);
    EXPECT_EQ(arrow(), 2);
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Cleared criteria: the rows stay, no arrow.
    ASSERT_EQ(grid->SetSort(QString()), 1);
    ASSERT_EQ(grid->Sort(), 1);
    EXPECT_EQ(arrow(), -1);
    click(1);
    EXPECT_EQ(arrow(), 0);
    // The rows come in the SELECT's order again: no arrow, and the next click on it sorts ascending.
    ASSERT_EQ(grid->Retrieve(), 6);
    EXPECT_EQ(arrow(), -1);
    click(1);
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("id A"));
}

TEST_P(HeaderSort, AClickDuringARetrievalIsRefusedAndLeavesNoArrow) {
    bool clicked = false;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, grid.get(), [&](long row) {
        if (row != 2 || clicked) return;
        clicked = true;
        click(2);
        EXPECT_EQ(grid->SortByHeader(2), -1);
        EXPECT_EQ(grid->errorText(), QStringLiteral("Sort is not possible while rows are being retrieved."));
        EXPECT_EQ(arrow(), -1);
    });
    ASSERT_EQ(grid->Retrieve(), 6);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ids(), QStringLiteral("1 2 3 4 5 6"));
    EXPECT_EQ(grid->sortCriteria(), QString());
}

INSTANTIATE_TEST_SUITE_P(Drivers, HeaderSort, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
