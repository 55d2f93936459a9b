// Sort criteria from text and from the sort dialog, the order Sort gives, and scrolling.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class Sorting : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        const QString t = unique(QStringLiteral("g_sort"));
        // id, n (integer), x (exact decimal as text), d (date), s (text)
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, n INTEGER, x VARCHAR(30), d DATE, s VARCHAR(10)"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 10, '2.5', '2024-03-01', 'b')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (2, 9, '-1', '2023-12-31', 'a')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (3, NULL, '10', NULL, 'b')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (4, 100, NULL, '2024-01-15', 'a')").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (5, 9, '2.25', '2024-01-15', 'b')").arg(t)});
        define(QStringLiteral("SELECT id, n, x, d, s FROM %1 ORDER BY id").arg(t));
        ASSERT_EQ(grid->Retrieve(), 5);
    }
    QString ids() const {
        QStringList out;
        for (long r = 1; r <= grid->RowCount(); ++r) out << grid->GetItemString(r, 1);
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(Sorting, OrdersByKindNullsFirstAndKeepsTiesInTheirOrder) {
    struct Case {
        const char* criteria;
        const char* ids;
    };
    const Case cases[] = {
        {"n A", "3 2 5 1 4"},       // NULL first; 9 < 10 < 100 as numbers; ties 2, 5 as they were
        {"n D", "4 1 2 5 3"},       // descending reverses, ties still in their order
        {"d A, id D", "3 2 5 4 1"},
        {"#5, #2 D", "4 2 1 5 3"},  // by number; s ascending, then n descending
        {"s A", "4 2 1 5 3"},       // stable from the previous order
        {"id", "1 2 3 4 5"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(grid->SetSort(QString::fromUtf8(c.criteria)), 1) << c.criteria;
        ASSERT_EQ(grid->Sort(), 1);
        EXPECT_EQ(ids(), QString::fromUtf8(c.ids)) << c.criteria;
    }
}

TEST_P(Sorting, SortsTextAsTextEvenWhenItLooksLikeNumbers) {
    ASSERT_EQ(grid->SetSort(QStringLiteral("x A")), 1);
    grid->Sort();
    EXPECT_EQ(ids(), QStringLiteral("4 2 3 5 1"));  // NULL, "-1", "10", "2.25", "2.5"
}

TEST_P(Sorting, RefusesCriteriaNamingNoColumn) {
    ASSERT_EQ(grid->SetSort(QStringLiteral("n D")), 1);
    EXPECT_EQ(grid->SetSort(QStringLiteral("nosuch A")), -1);
    EXPECT_TRUE(grid->errorText().contains(QStringLiteral("nosuch")));
    EXPECT_EQ(grid->SetSort(QStringLiteral("#9")), -1);
    EXPECT_EQ(grid->SetSort(QStringLiteral("n X")), -1);
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("n D"));
}

TEST_P(Sorting, TheSortDialogSetsSeveralColumnsEachWithItsDirection) {
    dialogs.whenModal([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("column_1"))->setCurrentText(QStringLiteral("s"));
        d.findChild<QCheckBox*>(QStringLiteral("ascending_1"))->setChecked(false);
        d.findChild<QPushButton*>(QStringLiteral("add"))->click();
        d.findChild<QComboBox*>(QStringLiteral("column_2"))->setCurrentText(QStringLiteral("d"));
        d.findChild<QPushButton*>(QStringLiteral("ok"))->click();
        return QDialog::Accepted;
    });
    ASSERT_EQ(grid->SetSort(std::nullopt), 1);
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("s D, d A"));
    EXPECT_EQ(ids(), QStringLiteral("1 2 3 4 5"));  // SetSort only sets the criteria
    grid->Sort();
    EXPECT_EQ(ids(), QStringLiteral("3 5 1 2 4"));
    // Cancelled: the criteria stay; the dialog opens on them.
    QString firstShown;
    dialogs.whenModal([&](QDialog& d) {
        firstShown = d.findChild<QComboBox*>(QStringLiteral("column_1"))->currentText();
        d.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        return QDialog::Rejected;
    });
    EXPECT_EQ(grid->SetSort(std::nullopt), -1);
    EXPECT_EQ(firstShown, QStringLiteral("s"));
    EXPECT_EQ(grid->sortCriteria(), QStringLiteral("s D, d A"));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].objectName, QStringLiteral("w_sort"));
}

TEST_P(Sorting, TheCurrentRowStaysWithItsRowAndScrollingStaysInsideTheRows) {
    EXPECT_EQ(grid->ScrollToRow(4), 4);
    grid->SetSort(QStringLiteral("n D"));
    grid->Sort();
    EXPECT_EQ(grid->GetRow(), 1);  // id 4, now first
    EXPECT_EQ(grid->GetItemString(grid->GetRow(), 1), QStringLiteral("4"));
    EXPECT_EQ(grid->ScrollToRow(99), 5);
    EXPECT_EQ(grid->ScrollNextRow(), 5);
    EXPECT_EQ(grid->ScrollPriorRow(), 4);
    EXPECT_EQ(grid->ScrollToRow(-3), 1);
    EXPECT_EQ(grid->ScrollPriorRow(), 1);
    EXPECT_EQ(grid->SetColumn(3), 1);
    EXPECT_EQ(grid->GetColumn(), 3);
    EXPECT_EQ(grid->SetColumn(6), -1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Sorting, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

class SortingDecimals : public GridTest {};

// Digits past what a double holds decide the order.
TEST_P(SortingDecimals, SortsExactDecimalsExactly) {
    const QString t = unique(QStringLiteral("g_sortdec"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, m NUMERIC(30,8)"),
                {QStringLiteral("INSERT INTO %1 VALUES (1, 12345678901234567890.2)").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES (2, 12345678901234567890.1)").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES (3, -0.00000001)").arg(t),
                 QStringLiteral("INSERT INTO %1 VALUES (4, 9.5)").arg(t)});
    define(QStringLiteral("SELECT id, m FROM %1 ORDER BY id").arg(t));
    ASSERT_EQ(grid->Retrieve(), 4);
    ASSERT_EQ(grid->SetSort(QStringLiteral("m A")), 1);
    grid->Sort();
    QStringList order;
    for (long r = 1; r <= 4; ++r) order << grid->GetItemString(r, 1);
    EXPECT_EQ(order, (QStringList{"3", "4", "2", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, SortingDecimals, ::testing::Values(postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

class SortingFloats : public GridTest {};

// PostgreSQL's NaN: a plain double comparison ties it with every number, and the numbers around it
// stay out of order.
TEST_P(SortingFloats, PutsNaNAfterEveryNumber) {
    const QString t = unique(QStringLiteral("g_sortnan"));
    QStringList rows;
    for (const char* row : {"1, 3", "2, 'NaN'", "3, 1", "4, 'Infinity'", "5, 2", "6, '-Infinity'", "7, NULL", "8, 'NaN'"})
        rows << QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t, QString::fromLatin1(row));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, f DOUBLE PRECISION"), rows);
    define(QStringLiteral("SELECT id, f FROM %1 ORDER BY id").arg(t));
    ASSERT_EQ(grid->Retrieve(), 8);
    for (const auto& [criteria, ids] : {std::pair("f A", "7 6 3 5 1 4 2 8"), std::pair("f D", "2 8 4 1 5 3 6 7")}) {
        ASSERT_EQ(grid->SetSort(QString::fromLatin1(criteria)), 1);
        grid->Sort();
        QStringList order;
        for (long r = 1; r <= grid->RowCount(); ++r) order << grid->GetItemString(r, 1);
        EXPECT_EQ(order.join(QLatin1Char(' ')), QString::fromLatin1(ids)) << criteria;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SortingFloats, ::testing::Values(postgres()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
