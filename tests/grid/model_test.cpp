// The grid's model keeps Qt's model contract through every change the engine makes, checked by Qt's
// own tester, and what each change leaves where is read back through the model.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>

#include "grid_fixture.h"

namespace gridtest {
namespace {

constexpr int kRows = 50;

class Model : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        const QString t = createNumberedTable(QStringLiteral("g_model"), kRows);
        define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
        model = grid->view()->model();
        tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The id shown in row r (from 0) as the model gives it; "" for a new row.
    QString idAt(int r) const { return model->data(model->index(r, 0), Qt::DisplayRole).toString(); }

    QAbstractItemModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

struct Change {
    const char* name;
    std::function<void(grid::DataGrid&)> make;
    int rows;                // the model's rows after it
    int probe;               // a row (from 0) to read back, with
    const char* probeId;     // its id then
    int followed;            // the row a persistent index on the first row is at after it; -1: gone
};

TEST_P(Model, EveryChangeKeepsTheContractAndItsRowsInPlace) {
    const Change changes[] = {
        {"retrieve", [](grid::DataGrid&) {}, kRows, kRows - 1, "50", 0},
        {"insert at the start", [](grid::DataGrid& g) { EXPECT_EQ(g.InsertRow(1), 1); }, kRows + 1, 0, "", 1},
        {"insert in the middle", [](grid::DataGrid& g) { EXPECT_EQ(g.InsertRow(25), 25); }, kRows + 1, 25, "25", 0},
        {"insert at the end", [](grid::DataGrid& g) { EXPECT_EQ(g.InsertRow(0), kRows + 1); }, kRows + 1, kRows, "", 0},
        {"delete at the start", [](grid::DataGrid& g) { EXPECT_EQ(g.DeleteRow(1), 1); }, kRows - 1, 0, "2", -1},
        {"delete in the middle", [](grid::DataGrid& g) { EXPECT_EQ(g.DeleteRow(25), 1); }, kRows - 1, 24, "26", 0},
        {"delete at the end", [](grid::DataGrid& g) { EXPECT_EQ(g.DeleteRow(kRows), 1); }, kRows - 1, kRows - 2, "49", 0},
        {"set", [](grid::DataGrid& g) { EXPECT_EQ(g.SetItem(3, 1, QStringLiteral("700")), 1); }, kRows, 2, "700", 0},
        {"sort", [](grid::DataGrid& g) {
             EXPECT_EQ(g.SetSort(QStringLiteral("id D")), 1);
             EXPECT_EQ(g.Sort(), 1);
         }, kRows, 0, "50", kRows - 1},
        // Taken back, each change leaves the rows where they were.
        {"insert undone", [](grid::DataGrid& g) {
             EXPECT_EQ(g.InsertRow(1), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 0, "1", 0},
        {"delete undone", [](grid::DataGrid& g) {
             EXPECT_EQ(g.DeleteRow(25), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 24, "25", 0},
        {"first row's delete undone", [](grid::DataGrid& g) {
             EXPECT_EQ(g.DeleteRow(1), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 0, "1", -1},
        {"several deleted, undone", [](grid::DataGrid& g) {
             QItemSelectionModel* s = g.view()->selectionModel();
             s->clearSelection();
             for (int r : {2, 3, 9})
                 s->select(g.view()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
             EXPECT_EQ(g.DeleteSelectedRows(), 3);
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 9, "10", 0},
        {"set undone", [](grid::DataGrid& g) {
             EXPECT_EQ(g.SetItem(3, 1, QStringLiteral("700")), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 2, "3", 0},
        {"paste undone", [](grid::DataGrid& g) {
             QGuiApplication::clipboard()->setText(QStringLiteral("801\tx\n802\ty"));
             EXPECT_EQ(g.SetRow(5), 1);
             EXPECT_EQ(g.SetColumn(1), 1);
             EXPECT_EQ(g.Paste(), 1) << g.errorText().toStdString();
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 5, "6", 0},
        {"undone after a sort", [](grid::DataGrid& g) {
             EXPECT_EQ(g.DeleteRow(2), 1);
             EXPECT_EQ(g.SetSort(QStringLiteral("id D")), 1);
             EXPECT_EQ(g.Sort(), 1);
             EXPECT_EQ(g.Undo(), 1);
         }, kRows, 0, "50", kRows - 1},
        {"new row reverted", [](grid::DataGrid& g) {
             EXPECT_EQ(g.InsertRow(1), 1);
             EXPECT_EQ(g.SetRow(1), 1);
             EXPECT_EQ(g.RevertRow(), 1);
         }, kRows, 0, "1", 0},
        {"all reverted", [](grid::DataGrid& g) {
             EXPECT_EQ(g.InsertRow(4), 4);
             EXPECT_EQ(g.DeleteRow(10), 1);
             EXPECT_EQ(g.SetItem(3, 2, QStringLiteral("x")), 1);
             EXPECT_EQ(g.RevertAll(), 1);
         }, kRows, 9, "10", -1},
        {"retrieve again", [](grid::DataGrid& g) { EXPECT_EQ(g.Retrieve(), kRows); }, kRows, 0, "1", -1},
        {"cancel midway", [](grid::DataGrid& g) {
             auto c = QObject::connect(&g, &grid::DataGrid::retrieverow, [&g](long row) { if (row == 20) g.DBCancel(); });
             EXPECT_EQ(g.Retrieve(), 20);
             QObject::disconnect(c);
         }, 20, 19, "20", -1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(grid->Retrieve(), kRows);
        ASSERT_EQ(model->rowCount(), kRows);
        const QPersistentModelIndex first(model->index(0, 0));
        c.make(*grid);
        EXPECT_EQ(model->rowCount(), c.rows);
        EXPECT_EQ(grid->RowCount(), c.rows);
        EXPECT_EQ(idAt(c.probe), QString::fromLatin1(c.probeId));
        if (c.followed < 0) {
            EXPECT_FALSE(first.isValid()) << "a row that went is still pointed at";
        } else {
            ASSERT_TRUE(first.isValid());
            EXPECT_EQ(first.row(), c.followed);
            EXPECT_EQ(first.data().toString(), QStringLiteral("1")) << "a persistent index lost its row";
        }
        EXPECT_EQ(grid->SetSort(QString()), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, Model, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
