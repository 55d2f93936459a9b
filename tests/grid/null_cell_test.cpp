// NULL and the empty text kept apart: as the grid, the form, the screen reader and the database show
// them, and "Set to NULL" as an edit the user makes.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "grid/grid_context_menu.h"
#include "grid/grid_model.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

class NullCells : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_null"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t VARCHAR(20), req VARCHAR(20) NOT NULL, n INTEGER"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, NULL, 'a', NULL)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (2, '', 'b', 5)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'x', 'c', 7)").arg(table)});
    }
    void open(const QString& style = kGrid) {
        GridTest::open(QStringLiteral("SELECT id, t, req, n FROM %1 ORDER BY id").arg(table), style, 3, Window::Exposed, {640, 400});
    }
    QModelIndex cell(long row, int column) const { return grid->view()->model()->index(static_cast<int>(row - 1), column - 1); }
    // Pixels inside a cell that are not its background: what is written in it.
    int inkIn(const QImage& image, const QModelIndex& index) const {
        const QRect r = grid->view()->visualRect(index).adjusted(2, 2, -2, -2);
        const QRgb background = image.pixel(r.topLeft());
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ink += image.pixel(x, y) != background;
        return ink;
    }

    QString table;
};

TEST_P(NullCells, TheGridShowsNullApartFromTheEmptyTextAndTellsTheScreenReader) {
    struct Case {
        long row;
        int column;
        bool null;
        const char* spoken;  // what the screen reader gets for the cell
    };
    const Case cases[] = {
        {1, 2, true, "NULL"}, {2, 2, false, ""}, {3, 2, false, "x"}, {1, 4, true, "NULL"}, {2, 4, false, "5"},
    };
    open();
    QAccessible::setActive(true);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid->view());
    ASSERT_TRUE(table && table->tableInterface());
    const QImage shot = grid->view()->viewport()->grab().toImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        const QModelIndex at = cell(c.row, c.column);
        EXPECT_EQ(at.data(grid::GridModel::NullRole).toBool(), c.null);
        EXPECT_EQ(grid->GetItem(c.row, c.column).has_value(), !c.null);
        // The windows read NULL as "" through GetItemString.
        EXPECT_EQ(grid->GetItemString(c.row, c.column), c.null ? QString() : QString::fromUtf8(c.spoken));
        EXPECT_EQ(at.data(Qt::FontRole).isValid() && at.data(Qt::FontRole).value<QFont>().italic(), c.null);
        EXPECT_EQ(at.data(Qt::ForegroundRole).isValid(), c.null);
        QAccessibleInterface* reader = table->tableInterface()->cellAt(at.row(), at.column());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->text(QAccessible::Name), QString::fromUtf8(c.spoken));
        // Something is written in every cell but the empty text.
        EXPECT_EQ(inkIn(shot, at) > 0, *c.spoken != '\0');
    }
    QAccessible::setActive(false);
}

TEST_P(NullCells, TheFormsFieldSaysNullOnlyForNull) {
    open(kForm);
    QAccessible::setActive(true);
    for (long row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(grid->SetRow(row), 1);
        QApplication::processEvents();
        QWidget* record = grid->view()->indexWidget(grid->view()->currentIndex());
        ASSERT_TRUE(record);
        auto* t = record->findChild<QLineEdit*>(QStringLiteral("field_t"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->placeholderText(), row == 1 ? QStringLiteral("NULL") : QString());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(t);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->text(QAccessible::Description), row == 1 ? QStringLiteral("NULL") : QString());
        EXPECT_EQ(reader->text(QAccessible::Value), row == 3 ? QStringLiteral("x") : QString());
        EXPECT_EQ(t->text(), row == 3 ? QStringLiteral("x") : QString());
    }
    QAccessible::setActive(false);
}

TEST_P(NullCells, SetToNullIsAnEditOnlyWhereTheColumnTakesNull) {
    struct Case {
        const char* name;
        long row;
        int column;
        bool enabled;
        bool changes;
    };
    const Case cases[] = {
        {"text that is there", 3, 2, true, true},
        {"the empty text", 2, 2, true, true},
        {"a number", 2, 4, true, true},
        {"a cell that is NULL already", 1, 2, true, false},
        {"a NOT NULL column", 3, 3, false, false},
        {"the primary key", 3, 1, false, false},
    };
    for (const bool byShortcut : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (byShortcut ? " by the shortcut" : " by the call"));
            open();
            const std::optional<QString> before = grid->GetItem(c.row, c.column);
            grid->view()->setFocus();
            grid->view()->setCurrentIndex(cell(c.row, c.column));
            ASSERT_EQ(grid->GetRow(), c.row);
            ASSERT_EQ(grid->GetColumn(), c.column);
            QAction* action = grid->contextMenu().action(QStringLiteral("grid_set_null"));
            ASSERT_TRUE(action);
            grid->contextMenu().menu();
            EXPECT_EQ(action->isEnabled(), c.enabled);
            EXPECT_EQ(grid->canSetToNull(), c.enabled);
            QSignalSpy changed(grid.get(), &grid::DataGrid::itemchanged);
            if (byShortcut) {
                QTest::keyClick(grid->view(), Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
            } else {
                EXPECT_EQ(grid->SetToNull(), c.enabled ? 1 : -1);
            }
            EXPECT_EQ(grid->GetItem(c.row, c.column), c.enabled ? std::nullopt : before);
            ASSERT_EQ(changed.size(), c.changes ? 1 : 0);
            if (c.changes) {
                EXPECT_EQ(changed[0][0].toLongLong(), c.row);
                EXPECT_EQ(changed[0][1].toInt(), c.column);
                EXPECT_EQ(changed[0][2].toString(), QString());
            }
            EXPECT_EQ(grid->GetItemModified(c.row, c.column), c.changes);
            EXPECT_EQ(grid->ModifiedCount(), c.changes ? 1 : 0);
        }
    }
}

TEST_P(NullCells, SetToNullInTheFormActsOnTheFieldTheUserIsIn) {
    struct Case {
        const char* field;
        int column;
        bool enabled;
    };
    const Case cases[] = {{"field_n", 4, true}, {"field_t", 2, true}, {"field_req", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        open(kForm);
        ASSERT_EQ(grid->SetRow(3), 1);
        QApplication::processEvents();
        QWidget* record = grid->view()->indexWidget(grid->view()->currentIndex());
        ASSERT_TRUE(record);
        auto* field = record->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_TRUE(field);
        field->setFocus();
        QApplication::processEvents();
        // Typed into, then set to NULL: the typed text is dropped, not refused or kept.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("zz"));
        const std::optional<QString> before = grid->GetItem(3, c.column);
        EXPECT_EQ(grid->canSetToNull(), c.enabled);
        QSignalSpy changed(grid.get(), &grid::DataGrid::itemchanged);
        QTest::keyClick(field, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(dialogs.messageBoxes().empty());
        if (c.enabled) {
            EXPECT_EQ(grid->GetItem(3, c.column), std::nullopt);
            ASSERT_EQ(changed.size(), 1);
            EXPECT_EQ(changed[0][1].toInt(), c.column);
            EXPECT_EQ(field->text(), QString());
            EXPECT_EQ(field->placeholderText(), QStringLiteral("NULL"));
            EXPECT_EQ(grid->AcceptText(), 1);
            EXPECT_EQ(grid->GetItem(3, c.column), std::nullopt);
        } else {
            EXPECT_EQ(grid->GetItem(3, c.column), before);
            EXPECT_EQ(changed.size(), 0);
        }
        dialogs.clear();
    }
}

TEST_P(NullCells, SetToNullReplacesWhatIsBeingTyped) {
    open();
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(cell(3, 2));
    grid->view()->edit(cell(3, 2));
    QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("typed"));
    QTest::keyClick(field, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid->GetItem(3, 2), std::nullopt);
    // The editor is gone with what it held: committing later brings nothing back.
    QApplication::processEvents();
    EXPECT_TRUE(!field || !field->isVisible());
    EXPECT_EQ(grid->AcceptText(), 1);
    EXPECT_EQ(grid->GetItem(3, 2), std::nullopt);
}

TEST_P(NullCells, ANullCellClearedWithoutTypingStaysNullAndClearedTextBecomesEmpty) {
    struct Case {
        const char* name;
        long row;
        int column;
        bool typeAndErase;  // type a letter and erase it again, or only open and close the editor
        std::optional<QString> after;
        bool modified;
    };
    const Case cases[] = {
        {"NULL opened and closed", 1, 2, false, std::nullopt, false},
        {"NULL typed into and erased", 1, 2, true, std::nullopt, false},
        {"a NULL number opened and closed", 1, 4, false, std::nullopt, false},
        {"text cleared", 3, 2, true, QString(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(cell(c.row, c.column));
        grid->view()->edit(cell(c.row, c.column));
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(field);
        EXPECT_EQ(field->placeholderText(), grid->GetItem(c.row, c.column) ? QString() : QStringLiteral("NULL"));
        if (c.typeAndErase) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Q);
            QTest::keyClick(field, Qt::Key_Backspace);
            ASSERT_EQ(field->text(), QString());
        }
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid->GetItem(c.row, c.column), c.after);
        EXPECT_EQ(grid->GetItemModified(c.row, c.column), c.modified);
        // Delete on the cell changes nothing either.
        QTest::keyClick(grid->view(), Qt::Key_Delete);
        EXPECT_EQ(grid->GetItem(c.row, c.column), c.after);
    }
}

TEST_P(NullCells, NullAndTheEmptyTextAreSavedAsTheyAreAndReadBack) {
    open();
    grid->view()->setFocus();
    // Row 3's text and row 2's number set to NULL by the user, row 1's NULL text made empty.
    grid->view()->setCurrentIndex(cell(3, 2));
    ASSERT_EQ(grid->SetToNull(), 1);
    grid->view()->setCurrentIndex(cell(2, 4));
    ASSERT_EQ(grid->SetToNull(), 1);
    ASSERT_EQ(grid->SetItem(1, 2, QString("")), 1);
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    EXPECT_EQ(query(source(), QStringLiteral("SELECT id, t, req, n FROM %1 ORDER BY id").arg(table)),
              QStringList({"1||a|<null>", "2||b|<null>", "3|<null>|c|7"}));
    ASSERT_EQ(grid->Retrieve(), 3);
    EXPECT_EQ(grid->GetItem(1, 2), QString(""));
    EXPECT_EQ(grid->GetItem(2, 2), QString(""));
    EXPECT_EQ(grid->GetItem(3, 2), std::nullopt);
    EXPECT_EQ(grid->GetItem(2, 4), std::nullopt);
    EXPECT_TRUE(cell(3, 2).data(grid::GridModel::NullRole).toBool());
    EXPECT_FALSE(cell(1, 2).data(grid::GridModel::NullRole).toBool());
}

INSTANTIATE_TEST_SUITE_P(Drivers, NullCells, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
