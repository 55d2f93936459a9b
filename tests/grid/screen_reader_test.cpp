// What a screen reader gets from the grid, through QAccessible: a NULL cell never reads as a cell
// holding the text "NULL", and the table of rows is named.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class ScreenReader : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_reader"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t TEXT"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, NULL)").arg(table), QStringLiteral("INSERT INTO %1 VALUES (2, 'NULL')").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'null')").arg(table), QStringLiteral("INSERT INTO %1 VALUES (4, ' Null ')").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (5, 'NULLS')").arg(table), QStringLiteral("INSERT INTO %1 VALUES (6, 'x')").arg(table)});
        define(QStringLiteral("SELECT id, t FROM %1 ORDER BY id").arg(table));
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        ASSERT_EQ(grid->Retrieve(), 6);
        QApplication::processEvents();
        QAccessible::setActive(true);
    }
    void TearDown() override {
        QAccessible::setActive(false);
        GridTest::TearDown();
    }
    struct Said {
        QString name, description;
        bool operator==(const Said&) const = default;
    };
    Said said(int id) const {
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid->view());
        if (!view || !view->tableInterface()) return {QStringLiteral("<no table>"), {}};
        QAccessibleInterface* cell = view->tableInterface()->cellAt(id - 1, 1);
        if (!cell) return {QStringLiteral("<no cell>"), {}};
        return {cell->text(QAccessible::Name), cell->text(QAccessible::Description)};
    }
    // Types text over the cell of the id's row with real keys, as the user does.
    void type(int id, const QString& text) {
        QAbstractItemView* view = grid->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(id - 1, 1));
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    QString table;
};

TEST_P(ScreenReader, ANullCellReadsUnlikeTheTextNull) {
    const QString lookalike = QStringLiteral("Text, not a NULL value");
    struct Case {
        int id;
        Said said;
    };
    const Case cases[] = {
        {1, {QStringLiteral("NULL"), QString()}},
        {2, {QStringLiteral("NULL"), lookalike}},
        {3, {QStringLiteral("null"), lookalike}},
        {4, {QStringLiteral(" Null "), lookalike}},
        {5, {QStringLiteral("NULLS"), QString()}},
        {6, {QStringLiteral("x"), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(said(c.id).name, c.said.name);
        EXPECT_EQ(said(c.id).description, c.said.description);
    }
    EXPECT_NE(said(1), said(2)) << "NULL and the text NULL must not sound the same";

    // Changed, each keeps what it is and is said to be changed too.
    type(6, QStringLiteral("NULL"));
    EXPECT_EQ(said(6), (Said{QStringLiteral("NULL"), lookalike + QStringLiteral(", Changed")}));
    ASSERT_EQ(grid->SetRow(5), 1);
    ASSERT_EQ(grid->SetColumn(2), 1);
    ASSERT_EQ(grid->SetToNull(), 1);
    EXPECT_EQ(said(5), (Said{QStringLiteral("NULL"), QStringLiteral("Changed")}));
    EXPECT_NE(said(5), said(6));
    // Saved, the database holds what each cell said.
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, t FROM %1 ORDER BY id").arg(table)),
              (QStringList{QStringLiteral("1|<null>"), QStringLiteral("2|NULL"), QStringLiteral("3|null"), QStringLiteral("4| Null "),
                           QStringLiteral("5|<null>"), QStringLiteral("6|NULL")}));
}

TEST_P(ScreenReader, TheRowsAreNamedByTheirTable) {
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid->view());
    ASSERT_TRUE(view && view->tableInterface());
    // The table the rows are written to, until the owner names them.
    EXPECT_EQ(view->text(QAccessible::Name), table);
    grid->setTableName(QStringLiteral("people"));
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("people"));
    // A view made anew, for a form, keeps the name.
    define(QStringLiteral("SELECT id, t FROM %1 ORDER BY id").arg(table), kForm);
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(grid->view());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->text(QAccessible::Name), QStringLiteral("people"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, ScreenReader, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
