#include <QAbstractItemView>
#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "grid/data_grid.h"
#include "runtime/micro_help.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

// The running count of a retrieval on the status line: exact for every row to whoever reads it,
// painted once a frame at most, and what is on screen at the end is the last text.
namespace {

QString runningCount(long row) { return "Click Cancel to stop retrieval, rows retrieved : " + QString::number(row); }

// The status bar's name, found as a screen reader finds it, among the frame's children.
QString statusName(QWidget& frame) {
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&frame);
    for (int i = 0; top && i < top->childCount(); ++i)
        if (QAccessibleInterface* child = top->child(i); child && child->role() == QAccessible::StatusBar)
            return child->text(QAccessible::Name);
    return QStringLiteral("<no status bar>");
}

// Paints of a widget, each with the status text it drew.
class PaintLog : public QObject {
public:
    explicit PaintLog(runtime::MicroHelp* line) : line_(line) { line->installEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted << line_->text();
        return false;
    }

private:
    runtime::MicroHelp* line_;
};

// Rows 1..n, made by each server's own generator.
QString fill(const Source& source, const QString& name, int rows) {
    if (QLatin1String(source.label) == QLatin1String("MariaDB"))
        return "INSERT INTO " + name + " SELECT seq, CONCAT('row ', seq) FROM seq_1_to_" + QString::number(rows);
    return "INSERT INTO " + name + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           QString::number(rows) + ") SELECT i, 'row ' || i FROM n";
}

class RunningCount : public ::testing::TestWithParam<Source> {
protected:
    static constexpr int kRows = 30000;
    void SetUp() override {
        name_ = "running_" + uniqueSuffix();
        for (const QString& sql : {"DROP TABLE IF EXISTS " + name_,
                                   "CREATE TABLE " + name_ + " (id INTEGER PRIMARY KEY, label VARCHAR(40) NOT NULL)",
                                   fill(GetParam(), name_, kRows)}) {
            ASSERT_TRUE(exec(GetParam(), {sql}));
        }
    }
    void TearDown() override { exec(GetParam(), {"DROP TABLE " + name_}); }
    QString name_;
};

TEST_P(RunningCount, IsExactAtEveryRowAndPaintedOnceAFrameWithTheLastTextOnScreen) {
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name_);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->dw_1->RowCount(), kRows);
    runtime::MicroHelp* line = f.frame().microHelpLine();
    ASSERT_TRUE(line->isVisible());
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->paintPending(); }, 5000));

    // Small blocks, each waited for: the event loop turns between blocks, hundreds of times.
    grid::Retriever::Options small;
    small.maxArrayRows = 50;
    small.blockBytes = 1024;
    small.maxQueuedBlocks = 1;
    sheet->dw_1->setRetrieveOptions(small);
    PaintLog log(line);
    int announced = 0;  // announcements of new rows by the view's model
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, sheet, [&] { ++announced; });
    long rows = 0, wrongText = 0, wrongName = 0, firstWrong = 0;
    // After the sheet's own handler: what anyone reads once it has set the count.
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        ++rows;
        const QString expected = runningCount(row);
        if (f.frame().microHelp() != expected && ++wrongText == 1) firstWrong = row;
        // Asking the accessible interface costs more than a row: every 97th row, and the last ones.
        if ((row % 97 == 0 || row > kRows - 3) && statusName(f.frame()) != expected && ++wrongName == 1 && !firstWrong)
            firstWrong = row;
    });
    QElapsedTimer clock;
    clock.start();
    f.menu().m_table.m_retrieve->Clicked();
    SheetFixture::settle(sheet);
    const double frames = static_cast<double>(clock.elapsed()) / line->frameInterval();

    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(wrongText, 0) << "first at row " << firstWrong;
    EXPECT_EQ(wrongName, 0) << "first at row " << firstWrong;
    // Once a frame at most; the slack is for the first frame, the end's own text and a paint the
    // start's changes to the window may ask for.
    EXPECT_LE(log.painted.size(), frames + 3) << log.painted.size() << " paints for " << kRows << " rows";
    // Once a frame at most, the first at once and the rest at the end.
    EXPECT_LE(announced, frames + 2) << announced << " announcements for " << kRows << " rows";
    EXPECT_GE(announced, 1);
    for (const QString& text : log.painted)
        EXPECT_TRUE(text.startsWith("Click Cancel to stop retrieval, rows retrieved : ") || text.startsWith("Number of rows : "))
            << text.toStdString();
    // Every row is known to the view and its header at the end.
    EXPECT_EQ(view->model()->rowCount(), kRows);
    EXPECT_EQ(view->verticalHeader()->count(), kRows);

    // Nothing stale on screen: the last text set is painted once the event loop turns.
    const QString last = "Number of rows : " + QString::number(kRows);
    EXPECT_EQ(f.frame().microHelp(), last);
    EXPECT_EQ(statusName(f.frame()), last);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty() && log.painted.back() == last; }, 5000))
        << (log.painted.isEmpty() ? std::string("no paint") : log.painted.back().toStdString());
    EXPECT_FALSE(line->paintPending());
}

TEST_P(RunningCount, ACancelledRetrievalLeavesItsReportOnScreen) {
    SheetFixture f(GetParam());
    WColumn* sheet = f.open(name_);
    ASSERT_NE(sheet, nullptr);
    runtime::MicroHelp* line = f.frame().microHelpLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->paintPending(); }, 5000));
    PaintLog log(line);
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
        if (row == 1000) f.menu().m_table.m_retrieve->Clicked();
    });
    f.menu().m_table.m_retrieve->Clicked();
    SheetFixture::settle(sheet);
    // Taken at the next row, or by the sheet's watch when that row is slow to come (a slow build
    // between PostgreSQL's blocks of 1000): either way at the row the report names.
    const long kept = sheet->dw_1->RowCount();
    EXPECT_TRUE(kept == 1000 || kept == 1001) << kept;
    const QString report = "Retrieval Canceled at row : " + QString::number(kept);
    EXPECT_EQ(f.frame().microHelp(), report);
    EXPECT_EQ(sheet->dw_1->view()->model()->rowCount(), kept);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty() && log.painted.back() == report; }, 5000))
        << (log.painted.isEmpty() ? std::string("no paint") : log.painted.back().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Sources, RunningCount, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// Between rows the event loop may turn (a retrieval turns it between blocks): the line is painted
// once a frame however often it turns, and the last text is painted.
TEST(RunningCountLine, ChangesBetweenTurnsOfTheEventLoopArePaintedOnceAFrame) {
    QWidget frame;
    auto* line = new runtime::MicroHelp(&frame);
    line->setGeometry(0, 0, 400, 24);
    frame.resize(400, 24);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->paintPending(); }, 5000));
    PaintLog log(line);
    QElapsedTimer clock;
    clock.start();
    constexpr int kChanges = 3000;
    for (int row = 1; row <= kChanges; ++row) {
        line->setText(runningCount(row));
        ASSERT_EQ(line->text(), runningCount(row));
        QCoreApplication::processEvents();
    }
    const double frames = static_cast<double>(clock.elapsed()) / line->frameInterval();
    EXPECT_LE(log.painted.size(), frames + 2) << log.painted.size() << " paints for " << kChanges << " changes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty() && log.painted.back() == runningCount(kChanges); }, 5000));
    // A text set again is no change and asks for no paint.
    const qsizetype before = log.painted.size();
    line->setText(runningCount(kChanges));
    EXPECT_FALSE(line->paintPending());
    QTest::qWait(3 * line->frameInterval());
    EXPECT_EQ(log.painted.size(), before);
}

}  // namespace
