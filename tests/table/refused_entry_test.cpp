#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "grid/data_grid.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

struct RefusedCase {
    const char* label;
    const char* column;
    int number;         // of the column, from 1
    const char* typed;  // refused by the column's type
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

struct StyleCase {
    const char* label;
    bool form;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.label; }

// The field the user types into: the open cell editor of the grid, or the form's field.
QLineEdit* openField(WColumn* sheet, bool form, int column, const char* name) {
    if (form) {
        auto* field = sheet->dw_1->findChild<QLineEdit*>(QStringLiteral("field_%1").arg(name));
        if (field)
            field->setFocus();
        return field;
    }
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    if (!view)
        return nullptr;
    const QModelIndex cell = view->model()->index(0, column - 1);
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// What the user sees in the cell now: the open editor's text, or the grid's shown text.
QString shownText(WColumn* sheet, bool form, int column, const char* name) {
    if (form) {
        auto* field = sheet->dw_1->findChild<QLineEdit*>(QStringLiteral("field_%1").arg(name));
        return field ? field->text() : QStringLiteral("<no field>");
    }
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    const QModelIndex cell = view->model()->index(0, column - 1);
    // Tab may have opened the next cell's editor: only this cell's own counts.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && view->isAncestorOf(editor) && view->currentIndex() == cell)
        return editor->text();
    return cell.data(Qt::DisplayRole).toString();
}

struct LeaveCase {
    const char* label;
    Qt::Key key;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.label; }

class RefusedEntry : public ::testing::TestWithParam<std::tuple<RefusedCase, StyleCase, LeaveCase>> {
protected:
    void SetUp() override {
        name_ = "refused_" + uniqueSuffix();
        ASSERT_TRUE(exec(postgres(), {"DROP TABLE IF EXISTS " + name_}));
        ASSERT_TRUE(exec(postgres(), {"CREATE TABLE " + name_ +
                                               " (id INTEGER PRIMARY KEY, born DATE, at TIMESTAMP, amount NUMERIC(8,2))"}));
        ASSERT_TRUE(exec(postgres(), {"INSERT INTO " + name_ + " VALUES (1, '2024-01-31', '2024-01-31 10:20:30', 12.50)"}));
    }
    void TearDown() override { exec(postgres(), {"DROP TABLE IF EXISTS " + name_}); }
    QString name_;
};

TEST_P(RefusedEntry, GoesBackToTheLastValidValueAndTheCloseIsNotAskedAgain) {
    const auto& [c, style, leave] = GetParam();
    SheetFixture f(postgres());
    WColumn* sheet = f.open(name_, style.form);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    const QString valid = sheet->dw_1->editValue(1, c.number);
    ASSERT_FALSE(valid.isEmpty());
    QLineEdit* field = openField(sheet, style.form, c.number, c.column);
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    f.dialogs().answerMessageBoxes({1});
    QTest::keyClick(field, leave.key);
    QApplication::processEvents();
    ASSERT_EQ(f.dialogs().messageBoxes().size(), 1u);
    EXPECT_EQ(f.dialogs().messageBoxes()[0].title, "Data Entry Error");
    EXPECT_EQ(shownText(sheet, style.form, c.number, c.column), valid) << "the refused text stays shown";
    EXPECT_EQ(sheet->dw_1->editValue(1, c.number), valid);
    EXPECT_FALSE(sheet->ib_modified);
    // Closing now finds nothing to ask about and no value to refuse again.
    f.dialogs().clear();
    EXPECT_TRUE(sheet->Close());
    QApplication::processEvents();
    EXPECT_TRUE(f.dialogs().messageBoxes().empty()) << f.dialogs().messageBoxes()[0].title.toStdString();
    EXPECT_EQ(f.frame().sheets().size(), 1) << "only the picker is left";
    f.dialogs().expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedEntry,
    ::testing::Combine(::testing::Values(RefusedCase{"Date", "born", 2, "2024-02-30"},
                                         RefusedCase{"DateText", "born", 2, "soon"},
                                         RefusedCase{"Timestamp", "at", 3, "yesterday noon"},
                                         RefusedCase{"Number", "amount", 4, "12,5x"}),
                       ::testing::Values(StyleCase{"Grid", false}, StyleCase{"Form", true}),
                       ::testing::Values(LeaveCase{"ByReturn", Qt::Key_Return}, LeaveCase{"ByTab", Qt::Key_Tab})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).label) + std::get<1>(info.param).label +
               std::get<2>(info.param).label;
    });

}  // namespace
