// "Go to row" (Ctrl+G and the context menu): a row number typed into its window makes that row
// current and shows it; a number with no row, or a row the filter hides, is refused in the window.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "grid/go_to_row_dialog.h"
#include "grid/grid_context_menu.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

constexpr int kRows = 60;

class GoToRow : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = createNumberedTable(QStringLiteral("g_goto"), kRows);
        define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(table));
        grid->Resize(1600, 600);  // some twenty rows shown at a time
        grid->show();
        activate();
        ASSERT_EQ(grid->Retrieve(), kRows);
        ASSERT_EQ(grid->SetRow(3), 1);
        ASSERT_EQ(grid->SetColumn(2), 1);
        QApplication::processEvents();
    }
    void activate() {
        // Without a window manager a closed dialog gives the activation back to no window.
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        grid->view()->setFocus();
    }
    // The row numbers typed, each followed by Enter, into one Go to row window opened with Ctrl+G; what
    // the window said after each. The window is left with Escape when it is still open.
    QStringList typeRows(const QStringList& numbers) {
        QStringList said;
        bool ran = false;
        dialogs.whenModal([&](QDialog& d) {
            ran = true;
            EXPECT_EQ(d.objectName(), QStringLiteral("w_go_to_row"));
            auto* number = d.findChild<QLineEdit*>(QStringLiteral("row_number"));
            auto* problem = d.findChild<QLabel*>(QStringLiteral("row_problem"));
            EXPECT_TRUE(number && problem);
            if (!number || !problem) return 0;
            EXPECT_EQ(number->text(), QString::number(grid->GetRow())) << "it starts from the current row";
            for (const QString& n : numbers) {
                QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
                if (n.isEmpty())
                    QTest::keyClick(number, Qt::Key_Backspace);
                else
                    QTest::keyClicks(number, n);
                QTest::keyClick(number, Qt::Key_Return);
                said << (d.isVisible() && problem->isVisibleTo(&d) ? problem->text() : QString());
                if (!d.isVisible()) break;
            }
            if (d.isVisible()) QTest::keyClick(&d, Qt::Key_Escape);
            return 0;
        });
        activate();
        QTest::keyClick(grid->view(), Qt::Key_G, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(ran) << "Ctrl+G opened no window";
        return said;
    }
    bool currentInView() const {
        const QRect cell = grid->view()->visualRect(grid->view()->currentIndex());
        return cell.isValid() && grid->view()->viewport()->rect().contains(cell);
    }

    QString table;
};

TEST_P(GoToRow, ARowNumberMakesThatRowCurrentAndShowsIt) {
    struct Case {
        const char* typed;
        long row;
    };
    const Case cases[] = {{"37", 37}, {"60", 60}, {"1", 1}, {"25", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(typeRows({QString::fromLatin1(c.typed)}), QStringList{QString()});
        EXPECT_EQ(grid->GetRow(), c.row);
        EXPECT_EQ(grid->GetItemString(grid->GetRow(), 1), QString::number(c.row)) << "the row by its key";
        EXPECT_EQ(grid->GetColumn(), 2) << "the column stays";
        EXPECT_TRUE(currentInView());
        EXPECT_EQ(grid->focusWidget(), grid->view()) << "the keyboard goes back to the grid";
    }
    dialogs.expectAllUsed();
}

TEST_P(GoToRow, ANumberWithoutARowIsRefusedInTheWindowUntilAGoodOne) {
    const QStringList said = typeRows({QStringLiteral("0"), QStringLiteral("61"), QString(), QStringLiteral("99999999999"),
                                       QStringLiteral("12")});
    EXPECT_EQ(said, (QStringList{QStringLiteral("There is no row 0: the rows are numbered 1 to 60."),
                                 QStringLiteral("There is no row 61: the rows are numbered 1 to 60."),
                                 QStringLiteral("Type a row number from 1 to 60."),
                                 QStringLiteral("There is no row 9999999999: the rows are numbered 1 to 60."),
                                 QString()}));
    EXPECT_EQ(grid->GetRow(), 12);
    // A letter is not typed at all: the number stays, and Enter goes to it.
    EXPECT_EQ(typeRows({QStringLiteral("x")}), QStringList{QString()});
    EXPECT_EQ(grid->GetRow(), 12);
    dialogs.expectAllUsed();
}

TEST_P(GoToRow, ARowTheFilterHidesIsRefusedAndAShownOneIsGoneTo) {
    // Ids holding a 5: 5, 15, 25, 35, 45, 50 to 59.
    ASSERT_EQ(grid->SetFilter(QStringLiteral("5"), false, 1), 1);
    QApplication::processEvents();
    const QStringList said = typeRows({QStringLiteral("37"), QStringLiteral("45")});
    EXPECT_EQ(said, (QStringList{QStringLiteral("Row 37 is hidden by the filter; close the find bar to show every row."), QString()}));
    EXPECT_EQ(grid->GetRow(), 45);
    EXPECT_EQ(grid->GetItemString(45, 1), QStringLiteral("45"));
    EXPECT_TRUE(currentInView());
    dialogs.expectAllUsed();
}

TEST_P(GoToRow, TheContextMenuOffersItWithItsShortcut) {
    QAbstractItemView* view = grid->view();
    const QPoint at = view->visualRect(view->currentIndex()).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &e);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* goTo = grid->contextMenu().action(QStringLiteral("grid_go_to_row"));
    ASSERT_TRUE(menu->actions().contains(goTo));
    EXPECT_EQ(goTo->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    dialogs.whenModal([](QDialog& d) {
        auto* number = d.findChild<QLineEdit*>(QStringLiteral("row_number"));
        EXPECT_NE(number, nullptr);
        if (!number) return 0;
        QTest::keyClicks(number, QStringLiteral("50"));
        QTest::keyClick(number, Qt::Key_Enter);  // the keypad's Enter too
        return 0;
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(goTo).center());
    QApplication::processEvents();
    EXPECT_EQ(grid->GetRow(), 50);
    dialogs.expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Drivers, GoToRow, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
