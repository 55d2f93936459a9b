// Changes taken back before the save: each kind undone leaves the rows as retrieved and a save that
// writes nothing; what is left after a mix is exactly what a save writes; the marks of changed and
// new cells, to the eye and to the screen reader.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "grid/field_edit.h"
#include "grid/cell_look.h"
#include "grid/grid_model.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

using Mark = grid::GridModel::CellMark;

class Undo : public GridTest {
public:
    // For the case tables' steps.
    using GridTest::grid;

protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_undo"));
        // Binary fractions: every server gives the float back as it was written.
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t TEXT, f FLOAT"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'a', 1.5)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (2, NULL, 2.25)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'c', NULL)").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (4, '', 4.75)").arg(table)});
    }
    void open(const QString& style = kGrid) {
        GridTest::open(QStringLiteral("SELECT id, t, f FROM %1 ORDER BY id").arg(table), style, 4, Window::Exposed, {640, 400});
    }
public:
    // The grid's rows by key: id -> "t|f", NULL as <null>.
    QMap<QString, QString> byKey() const {
        QMap<QString, QString> rows;
        for (int r = 1; r <= grid->RowCount(); ++r) rows.insert(column(r, 1), column(r, 2) + QLatin1Char('|') + column(r, 3));
        return rows;
    }
    QStringList stored() const { return query(source(), QStringLiteral("SELECT id, t FROM %1 ORDER BY id").arg(table)); }
    // The row (from 1) now holding the key.
    long rowOf(const QString& id) const {
        for (long r = 1; r <= grid->RowCount(); ++r)
            if (column(static_cast<int>(r), 1) == id) return r;
        return 0;
    }
    void selectRows(std::initializer_list<long> rows) {
        QItemSelectionModel* selection = grid->view()->selectionModel();
        selection->clearSelection();
        for (long r : rows)
            selection->select(grid->view()->model()->index(static_cast<int>(r - 1), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

protected:
    void saveAndCommit() {
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    }
    QModelIndex cell(long row, int column) const { return grid->view()->model()->index(static_cast<int>(row - 1), column - 1); }

    QString table;
};

TEST_P(Undo, EachKindOfChangeTakenBackLeavesTheRetrievedRowsAndSaveWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(Undo&)> change;
        int undos;  // Undo calls that take it all back
    };
    const Case cases[] = {
        {"a text typed", [](Undo& u) { EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("2"), 2, QStringLiteral("typed"))); }, 1},
        {"the empty text typed over NULL",
         [](Undo& u) { EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("2"), 2, QString())); }, 0},
        {"a float typed", [](Undo& u) { EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 3, QStringLiteral("9.75"))); }, 1},
        {"a float typed twice",
         [](Undo& u) {
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 3, QStringLiteral("9.75")));
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 3, QStringLiteral("0.5")));
         },
         2},
        {"set to NULL",
         [](Undo& u) {
             ASSERT_EQ(u.grid->SetRow(u.rowOf("4")), 1);
             ASSERT_EQ(u.grid->SetColumn(2), 1);
             EXPECT_EQ(u.grid->SetToNull(), 1);
         },
         1},
        {"a paste of a range",
         [](Undo& u) {
             QGuiApplication::clipboard()->setText(QStringLiteral("p\t4.5\nq\t\n\t5.5"));
             ASSERT_EQ(u.grid->SetRow(u.rowOf("1")), 1);
             ASSERT_EQ(u.grid->SetColumn(2), 1);
             EXPECT_EQ(u.grid->Paste(), 1) << u.grid->errorText().toStdString();
         },
         1},
        {"an insert", [](Undo& u) { EXPECT_EQ(u.grid->InsertRow(2), 2); }, 1},
        {"an insert typed into",
         [](Undo& u) {
             const long at = u.grid->InsertRow(0);
             EXPECT_TRUE(u.grid->acceptUserText(at, 1, QStringLiteral("5")));
             EXPECT_TRUE(u.grid->acceptUserText(at, 2, QStringLiteral("new")));
         },
         3},
        {"a delete", [](Undo& u) { EXPECT_EQ(u.grid->DeleteRow(u.rowOf("3")), 1); }, 1},
        {"a delete of an edited row",
         [](Undo& u) {
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("3"), 2, QStringLiteral("gone")));
             EXPECT_EQ(u.grid->DeleteRow(u.rowOf("3")), 1);
         },
         2},
        {"several rows deleted at once",
         [](Undo& u) {
             u.selectRows({1, 3, 4});
             EXPECT_EQ(u.grid->DeleteSelectedRows(), 3);
             EXPECT_EQ(u.grid->RowCount(), 1);
         },
         1},
        {"a new row deleted",
         [](Undo& u) {
             const long at = u.grid->InsertRow(1);
             EXPECT_TRUE(u.grid->acceptUserText(at, 1, QStringLiteral("6")));
             EXPECT_EQ(u.grid->DeleteRow(at), 1);
         },
         3},
        {"edits after a sort",
         [](Undo& u) {
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 2, QStringLiteral("x")));
             EXPECT_EQ(u.grid->DeleteRow(u.rowOf("2")), 1);
             ASSERT_EQ(u.grid->SetSort(QStringLiteral("id D")), 1);
             ASSERT_EQ(u.grid->Sort(), 1);
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("4"), 2, QStringLiteral("y")));
         },
         3},
        {"a row reverted",
         [](Undo& u) {
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 2, QStringLiteral("x")));
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 3, QStringLiteral("8")));
             ASSERT_EQ(u.grid->SetRow(u.rowOf("1")), 1);
             EXPECT_TRUE(u.grid->canRevertRow());
             EXPECT_EQ(u.grid->RevertRow(), 1);
             EXPECT_EQ(u.byKey().value(QStringLiteral("1")), QStringLiteral("a|") + u.grid->GetItemString(u.rowOf("1"), 3));
         },
         3},
        {"a new row reverted",
         [](Undo& u) {
             const long at = u.grid->InsertRow(1);
             EXPECT_TRUE(u.grid->acceptUserText(at, 1, QStringLiteral("7")));
             ASSERT_EQ(u.grid->SetRow(at), 1);
             EXPECT_EQ(u.grid->RevertRow(), 1);
             EXPECT_EQ(u.grid->RowCount(), 4);
         },
         3},
        {"everything reverted",
         [](Undo& u) {
             EXPECT_TRUE(u.grid->acceptUserText(u.rowOf("1"), 2, QStringLiteral("x")));
             u.grid->InsertRow(2);
             EXPECT_EQ(u.grid->DeleteRow(u.rowOf("3")), 1);
             u.selectRows({u.rowOf("1"), u.rowOf("4")});
             EXPECT_EQ(u.grid->DeleteSelectedRows(), 2);
             EXPECT_EQ(u.grid->RevertAll(), 1);
             EXPECT_FALSE(u.grid->canUndo()) << "Revert all leaves nothing to undo";
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const QMap<QString, QString> retrieved = byKey();
        const QStringList before = stored();
        c.change(*this);
        EXPECT_EQ(grid->canUndo(), c.undos > 0);
        for (int i = 0; i < c.undos; ++i) {
            ASSERT_TRUE(grid->canUndo()) << "undo " << i + 1;
            EXPECT_EQ(grid->Undo(), 1);
        }
        EXPECT_FALSE(grid->canUndo());
        EXPECT_EQ(grid->Undo(), -1);
        EXPECT_EQ(byKey(), retrieved);
        EXPECT_FALSE(grid->hasChanges());
        EXPECT_EQ(grid->ModifiedCount(), 0);
        EXPECT_EQ(grid->DeletedCount(), 0);
        for (long r = 1; r <= grid->RowCount(); ++r)
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(cell(r, col).data(grid::GridModel::MarkRole).toInt(), static_cast<int>(Mark::None)) << r << "," << col;
        saveAndCommit();
        EXPECT_EQ(stored(), before);
    }
}

TEST_P(Undo, WhatIsLeftAfterUndoingSomeIsExactlyWhatTheSaveWrites) {
    open();
    ASSERT_TRUE(grid->acceptUserText(rowOf("1"), 2, QStringLiteral("x")));
    ASSERT_TRUE(grid->acceptUserText(rowOf("2"), 2, QStringLiteral("y")));
    ASSERT_EQ(grid->Undo(), 1);  // y
    EXPECT_EQ(grid->GetRow(), rowOf("2")) << "the current row moves to the change taken back";
    ASSERT_EQ(grid->DeleteRow(rowOf("3")), 1);
    ASSERT_EQ(grid->DeleteRow(rowOf("2")), 1);
    ASSERT_EQ(grid->Undo(), 1);  // the delete of 2
    const long at = grid->InsertRow(0);
    ASSERT_TRUE(grid->acceptUserText(at, 1, QStringLiteral("9")));
    ASSERT_TRUE(grid->acceptUserText(at, 2, QStringLiteral("n")));
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq"));
    ASSERT_EQ(grid->SetRow(rowOf("4")), 1);
    ASSERT_EQ(grid->SetColumn(2), 1);
    ASSERT_EQ(grid->Paste(), 1) << grid->errorText().toStdString();  // 4 and 9
    ASSERT_EQ(grid->Undo(), 1);                                       // the whole paste
    saveAndCommit();
    EXPECT_EQ(stored(), (QStringList{"1|x", "2|<null>", "4|", "9|n"}));
    EXPECT_FALSE(grid->canUndo()) << "a save leaves nothing to undo";
    EXPECT_EQ(grid->Undo(), -1);
    // Undone after the save, a change is saved back as it was.
    ASSERT_TRUE(grid->acceptUserText(rowOf("1"), 2, QStringLiteral("z")));
    ASSERT_EQ(grid->Undo(), 1);
    EXPECT_EQ(grid->GetItem(rowOf("1"), 2), QStringLiteral("x"));
    EXPECT_FALSE(grid->hasChanges());
}

// Rows far apart go by one reset of the views, few runs by one removal each: either way Qt's model
// contract holds, the view keeps its place, undo brings all back, and the save deletes exactly them.
TEST_P(Undo, ManyRowsDeletedAtOnceGoAsOneChangeWhetherInRunsOrFarApart) {
    const QString t = createNumberedTable(QStringLiteral("g_undo_many"), 400);
    struct Case {
        const char* name;
        std::vector<long> rows;  // ids, which are the rows' numbers as retrieved
    };
    std::vector<long> apart, runs;
    for (long id = 201; id <= 399; id += 2) apart.push_back(id);  // 100 runs of one row
    for (long id : {10L, 11L, 12L, 13L, 300L, 301L, 302L, 400L}) runs.push_back(id);
    const Case cases[] = {{"100 rows apart", apart}, {"three runs", runs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
        grid->resize(640, 400);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        ASSERT_EQ(grid->Retrieve(), 400);
        QAbstractItemModelTester tester(grid->view()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(grid->SetRow(250), 1);
        grid->view()->scrollTo(cell(250, 1));
        QApplication::processEvents();
        const int scrolled = grid->view()->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);
        QItemSelectionModel* selection = grid->view()->selectionModel();
        selection->clearSelection();
        for (long id : c.rows)
            selection->select(cell(id, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(grid->DeleteSelectedRows(), static_cast<long>(c.rows.size()));
        EXPECT_EQ(grid->RowCount(), 400 - static_cast<long>(c.rows.size()));
        EXPECT_EQ(grid->view()->model()->rowCount(), grid->RowCount());
        EXPECT_EQ(grid->view()->verticalScrollBar()->value(), scrolled) << "the view stays where it was";
        EXPECT_EQ(grid->GetRow(), c.rows.front()) << "the row after the first deleted is current";
        ASSERT_EQ(grid->Undo(), 1);
        EXPECT_EQ(grid->RowCount(), 400);
        for (long r = 1; r <= 400; ++r) ASSERT_EQ(column(static_cast<int>(r), 1), QString::number(r));
        EXPECT_FALSE(grid->hasChanges());
        for (long id : c.rows)
            selection->select(cell(id, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(grid->DeleteSelectedRows(), static_cast<long>(c.rows.size()));
        saveAndCommit();
        QStringList expected;
        for (long id = 1; id <= 400; ++id)
            if (std::find(c.rows.begin(), c.rows.end(), id) == c.rows.end()) expected << QString::number(id);
        EXPECT_EQ(query(source(), QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(t)), expected);
        // Back for the next case.
        QStringList back;
        for (long id : c.rows) back << QStringLiteral("INSERT INTO %1 VALUES (%2, NULL)").arg(t).arg(id);
        ASSERT_TRUE(exec(source(), back));
    }
}

TEST_P(Undo, NothingIsLeftToUndoAfterARetrievalAndAFailedSaveKeepsIt) {
    open();
    ASSERT_TRUE(grid->acceptUserText(rowOf("1"), 2, QStringLiteral("x")));
    ASSERT_EQ(grid->Retrieve(), 4);
    EXPECT_FALSE(grid->canUndo());
    // A key that is there already: the save fails and keeps every change, undo included.
    const long at = grid->InsertRow(0);
    ASSERT_TRUE(grid->acceptUserText(at, 1, QStringLiteral("1")));
    dialogs.answerMessageBoxes({1});
    EXPECT_EQ(grid->Update(), -1);
    sqlca.Rollback();
    ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.messageBoxes()[0].title, QStringLiteral("Update Error"));
    ASSERT_TRUE(grid->canUndo());
    EXPECT_EQ(grid->Undo(), 1);
    EXPECT_EQ(grid->Undo(), 1);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_FALSE(grid->hasChanges());
    saveAndCommit();
    EXPECT_EQ(stored(), (QStringList{"1|a", "2|<null>", "3|c", "4|"}));
    // While rows come in, Undo is refused and not offered.
    ASSERT_TRUE(grid->acceptUserText(rowOf("1"), 2, QStringLiteral("x")));
    int refused = 0;
    bool offered = true;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, grid.get(), [&](long row) {
        if (row != 1) return;
        refused = grid->Undo();
        offered = grid->canUndo() || grid->canRevertRow();
    });
    ASSERT_EQ(grid->Retrieve(), 4);
    EXPECT_EQ(refused, -1);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(grid->errorText().isEmpty());
}

TEST_P(Undo, ChangedCellsAndNewRowsAreMarkedForTheEyeAndTheScreenReader) {
    struct Case {
        const char* name;
        const char* id;  // of the row, "" for the new one
        int column;
        Mark mark;
        const char* said;
    };
    const Case cases[] = {
        {"a plain cell", "3", 3, Mark::None, ""},
        {"a changed text", "1", 2, Mark::Changed, "Changed"},
        {"the row's cell left alone", "1", 3, Mark::None, ""},
        {"a cell set to NULL", "4", 2, Mark::Changed, "Changed"},
        {"a value typed back as it was", "3", 2, Mark::None, ""},
        {"a new row's typed cell", "", 2, Mark::New, "New row"},
        {"a new row's empty cell", "", 3, Mark::New, "New row"},
    };
    open();
    ASSERT_TRUE(grid->acceptUserText(rowOf("1"), 2, QStringLiteral("x")));
    ASSERT_EQ(grid->SetRow(rowOf("4")), 1);
    ASSERT_EQ(grid->SetColumn(2), 1);
    ASSERT_EQ(grid->SetToNull(), 1);
    ASSERT_TRUE(grid->acceptUserText(rowOf("3"), 2, QStringLiteral("z")));
    ASSERT_TRUE(grid->acceptUserText(rowOf("3"), 2, QStringLiteral("c")));
    const long added = grid->InsertRow(0);
    ASSERT_TRUE(grid->acceptUserText(added, 2, QStringLiteral("n")));
    // Nothing selected and the current cell a plain one, so the backgrounds show as they are.
    ASSERT_EQ(grid->SetRow(rowOf("3")), 1);
    ASSERT_EQ(grid->SetColumn(3), 1);
    grid->view()->selectionModel()->clearSelection();
    QApplication::processEvents();
    QAccessible::setActive(true);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(grid->view());
    ASSERT_TRUE(reader && reader->tableInterface());
    const QColor changed = grid::CellLook::markColor(Mark::Changed);
    const QColor fresh = grid::CellLook::markColor(Mark::New);
    EXPECT_NE(changed, fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long row = *c.id ? rowOf(QString::fromLatin1(c.id)) : added;
        const QModelIndex at = cell(row, c.column);
        EXPECT_EQ(at.data(grid::GridModel::MarkRole).toInt(), static_cast<int>(c.mark));
        const QVariant background = at.data(Qt::BackgroundRole);
        EXPECT_EQ(background.isValid(), c.mark != Mark::None);
        if (c.mark != Mark::None) {
            EXPECT_EQ(background.value<QColor>(), grid::CellLook::markColor(c.mark));
        }
        QAccessibleInterface* spoken = reader->tableInterface()->cellAt(at.row(), at.column());
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->text(QAccessible::Description), QString::fromLatin1(c.said));
        // The value is read as before: NULL stays NULL, changed or not.
        EXPECT_EQ(spoken->text(QAccessible::Name), grid->GetItem(row, c.column) ? grid->displayValue(row, c.column)
                                                                                  : grid::GridModel::kNullText);
        // The grid paints the mark: the cell's corner is the mark's colour.
        const QImage shot = grid->view()->viewport()->grab().toImage();
        const QRect r = grid->view()->visualRect(at);
        const QColor corner = shot.pixelColor(r.topLeft() + QPoint(2, 2));
        if (c.mark != Mark::None) EXPECT_EQ(corner, grid::CellLook::markColor(c.mark));
        else EXPECT_NE(corner, changed);
    }
    QAccessible::setActive(false);
    // Saved, nothing is marked any more.
    ASSERT_TRUE(grid->acceptUserText(added, 1, QStringLiteral("8")));
    saveAndCommit();
    for (const Case& c : cases) {
        const long row = *c.id ? rowOf(QString::fromLatin1(c.id)) : rowOf(QStringLiteral("8"));
        EXPECT_EQ(cell(row, c.column).data(grid::GridModel::MarkRole).toInt(), static_cast<int>(Mark::None)) << c.name;
    }
}

TEST_P(Undo, TheFormMarksItsFieldsAndDeletedRowsAreCountedOnTheRowNumbers) {
    open(kForm);
    ASSERT_EQ(grid->SetRow(1), 1);
    QApplication::processEvents();
    QWidget* record = grid->view()->indexWidget(grid->view()->currentIndex());
    ASSERT_TRUE(record);
    // The TEXT column's field is one of several lines.
    auto* t = record->findChild<grid::MultiLineEdit*>(QStringLiteral("field_t"));
    auto* f = record->findChild<QLineEdit*>(QStringLiteral("field_f"));
    ASSERT_TRUE(t && f);
    const QColor plain = f->palette().color(QPalette::Base);
    ASSERT_EQ(grid->SetColumn(2), 1);
    t->setFocus();
    t->selectAll();
    QTest::keyClicks(t, QStringLiteral("typed"));
    f->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(grid->GetItem(1, 2), QStringLiteral("typed"));
    EXPECT_EQ(t->palette().color(QPalette::Base), grid::CellLook::markColor(Mark::Changed));
    EXPECT_EQ(t->accessibleDescription(), QStringLiteral("Changed"));
    EXPECT_EQ(f->palette().color(QPalette::Base), plain);
    EXPECT_EQ(f->accessibleDescription(), QString());
    ASSERT_EQ(grid->Undo(), 1);
    QApplication::processEvents();
    record = grid->view()->indexWidget(grid->view()->currentIndex());
    ASSERT_TRUE(record);
    t = record->findChild<grid::MultiLineEdit*>(QStringLiteral("field_t"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value(), QStringLiteral("a"));
    EXPECT_EQ(t->palette().color(QPalette::Base), plain);
    EXPECT_EQ(t->accessibleDescription(), QString());

    const QAbstractItemModel* model = grid->view()->model();
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
    ASSERT_EQ(grid->DeleteRow(2), 1);
    ASSERT_EQ(grid->DeleteRow(2), 1);
    EXPECT_TRUE(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString().startsWith(QStringLiteral("2 deleted")));
    ASSERT_EQ(grid->Undo(), 1);
    EXPECT_TRUE(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString().startsWith(QStringLiteral("1 deleted")));
}

TEST_P(Undo, CtrlZInTheGridTakesBackTheLastChangeButNotWhileTyping) {
    open();
    ASSERT_TRUE(grid->acceptUserText(rowOf("1"), 2, QStringLiteral("x")));
    ASSERT_TRUE(grid->acceptUserText(rowOf("3"), 2, QStringLiteral("y")));
    QSignalSpy undone(grid.get(), &grid::DataGrid::changesundone);
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(cell(1, 2));
    QApplication::processEvents();
    QTest::keyClick(grid->view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->GetItem(rowOf("3"), 2), QStringLiteral("c"));
    EXPECT_EQ(grid->GetItem(rowOf("1"), 2), QStringLiteral("x"));
    EXPECT_EQ(undone.size(), 1);
    // In an open editor Ctrl+Z takes back the typing, as in any field; the rows keep their changes.
    grid->view()->edit(cell(1, 2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("zz"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone.size(), 1);
    EXPECT_EQ(grid->GetItem(rowOf("1"), 2), QStringLiteral("x"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, Undo, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
