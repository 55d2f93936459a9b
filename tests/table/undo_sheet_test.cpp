// The sheet counts as unsaved exactly what the grid still holds after changes are taken back: Save's
// state, ib_modified and the questions of Retrieve and close follow it.
#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

#include "grid/data_grid.h"
#include "grid/grid_context_menu.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

struct UndoCase {
    const char* label;
    std::function<void(WColumn*, SheetFixture&)> change;
    // The context menu's commands run after it, by their action as the user picks them.
    QStringList commands;
    bool unsavedLeft;
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.label; }

void edit(WColumn* sheet, long row, int column, const QString& text) {
    ASSERT_TRUE(sheet->dw_1->acceptUserText(row, column, text));
}

const UndoCase kCases[] = {
    {"AnEditUndone", [](WColumn* s, SheetFixture&) { edit(s, 2, 2, "changed"); }, {"grid_undo"}, false},
    {"ADeleteUndone",
     [](WColumn* s, SheetFixture& f) {
         ASSERT_EQ(s->dw_1->SetRow(2), 1);
         f.menu().m_edit.m_delete->Clicked();
         ASSERT_EQ(s->dw_1->RowCount(), 2);
     },
     {"grid_undo"},
     false},
    {"AnInsertTypedIntoUndone",
     [](WColumn* s, SheetFixture& f) {
         f.menu().m_edit.m_insert->Clicked();
         edit(s, 4, 1, "4");
         edit(s, 4, 2, "new");
     },
     {"grid_undo", "grid_undo", "grid_undo"},
     false},
    {"OneOfTwoEditsUndone",
     [](WColumn* s, SheetFixture&) {
         edit(s, 1, 2, "first");
         edit(s, 3, 2, "second");
     },
     {"grid_undo"},
     true},
    {"TheRowReverted",
     [](WColumn* s, SheetFixture&) {
         edit(s, 2, 2, "changed");
         ASSERT_EQ(s->dw_1->SetRow(2), 1);
     },
     {"grid_revert_row"},
     false},
    {"AllReverted",
     [](WColumn* s, SheetFixture& f) {
         edit(s, 1, 2, "changed");
         ASSERT_EQ(s->dw_1->SetRow(3), 1);
         f.menu().m_edit.m_delete->Clicked();
         f.menu().m_edit.m_insert->Clicked();
         edit(s, 3, 1, "9");
     },
     {"grid_revert_all"},
     false},
};

class UndoInSheet : public ::testing::TestWithParam<std::tuple<Source, UndoCase>> {
protected:
    void SetUp() override {
        name_ = "undone_" + uniqueSuffix();
        const Source& source = std::get<0>(GetParam());
        for (const QString& sql : {"DROP TABLE IF EXISTS " + name_, "CREATE TABLE " + name_ + " (id INTEGER PRIMARY KEY, label VARCHAR(40))",
                                   "INSERT INTO " + name_ + " VALUES (1, 'row 1')", "INSERT INTO " + name_ + " VALUES (2, 'row 2')",
                                   "INSERT INTO " + name_ + " VALUES (3, 'row 3')"})
            ASSERT_TRUE(exec(source, {sql})) << sql.toStdString();
    }
    void TearDown() override { exec(std::get<0>(GetParam()), {"DROP TABLE IF EXISTS " + name_}); }
    QString name_;
};

TEST_P(UndoInSheet, UnsavedIsWhatTheGridStillHolds) {
    const auto& [source, c] = GetParam();
    SheetFixture f(source);
    WColumn* sheet = f.open(name_);
    ASSERT_NE(sheet, nullptr);
    c.change(sheet, f);
    ASSERT_TRUE(sheet->ib_modified || !sheet->dw_1->hasChanges());
    for (const QString& name : c.commands) {
        QAction* action = sheet->dw_1->contextMenu().action(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        sheet->dw_1->contextMenu().menu();
        ASSERT_TRUE(action->isEnabled()) << name.toStdString();
        action->trigger();
    }
    QApplication::processEvents();
    EXPECT_EQ(sheet->dw_1->hasChanges(), c.unsavedLeft);
    EXPECT_EQ(sheet->ib_modified, c.unsavedLeft);
    EXPECT_EQ(f.menu().m_table.m_save->enabled(), c.unsavedLeft);
    EXPECT_TRUE(f.dialogs().shown().empty());

    // Retrieve asks only about what is left; No keeps it.
    if (c.unsavedLeft) f.dialogs().answerMessageBoxes({2});
    f.menu().m_table.m_retrieve->Clicked();
    QApplication::processEvents();
    ASSERT_EQ(f.dialogs().messageBoxes().size(), c.unsavedLeft ? 1u : 0u);
    if (c.unsavedLeft) {
        EXPECT_EQ(f.dialogs().messageBoxes()[0].text, "Unsaved Changes !\n\nRetrieve anyway ?");
        EXPECT_TRUE(sheet->dw_1->hasChanges());
        // Taken back to the last change, the close asks nothing either.
        sheet->dw_1->contextMenu().action("grid_undo")->trigger();
        EXPECT_FALSE(sheet->ib_modified);
        EXPECT_FALSE(f.menu().m_table.m_save->enabled());
    }
    f.dialogs().clear();
    EXPECT_TRUE(sheet->Close());
    QApplication::processEvents();
    EXPECT_TRUE(f.dialogs().shown().empty()) << f.dialogs().messageBoxes()[0].text.toStdString();
    EXPECT_EQ(query(f.source(), "SELECT id, label FROM " + name_ + " ORDER BY id"), (QStringList{"1|row 1", "2|row 2", "3|row 3"}));
    f.dialogs().expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoInSheet,
                         ::testing::Combine(::testing::Values(sqlite(), postgres()), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + std::get<1>(info.param).label;
                         });

}  // namespace
