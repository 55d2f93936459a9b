// Retrieval under the program's memory limit: a retrieval that would pass it stops by itself, as a
// cancel does, keeps exactly the rows read and says so once; every grid of the program shares it.
#include <optional>

#include "grid/memory_budget.h"
#include "grid_fixture.h"
#include "memory_limit_env.h"

namespace gridtest {
namespace {

class MemoryLimit : public GridTest {
protected:
    // id 1..n and a label of about 60 bytes: some 80 bytes a row as the store holds it.
    void numbers(const QString& name, int n) {
        const QString rows =
            source().dbms == Dbms::PostgreSQL
                ? QStringLiteral("INSERT INTO %1 SELECT i, 'row ' || i || ' %3' FROM generate_series(1, %2) i")
            : source().dbms == Dbms::MariaDB
                ? QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('row ', seq, ' %3') FROM seq_1_to_%2")
                : QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < %2) SELECT i, 'row ' || i || ' %3' FROM n");
        createTable(name, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(80)"),
                    {rows.arg(name).arg(n).arg(QString(48, QLatin1Char('x')))});
    }
    // Rows 1..count hold ids 1..count, in order: the rows kept are the first ones read, none lost.
    static ::testing::AssertionResult idsInOrder(const grid::DataGrid& g, long count) {
        if (g.RowCount() != count) return ::testing::AssertionFailure() << g.RowCount() << " rows, not " << count;
        for (long row = 1; row <= count; ++row)
            if (g.GetItemString(row, 1) != QString::number(row))
                return ::testing::AssertionFailure() << "row " << row << " holds id " << g.GetItemString(row, 1).toStdString();
        return ::testing::AssertionSuccess();
    }
    QStringList boxes() const {
        QStringList out;
        for (const auto& box : dialogs.messageBoxes()) out << box.title + QStringLiteral(": ") + box.text;
        return out;
    }
    static constexpr int kRows = 60000;  // about 5 MB held
};

// A limit the rows reach stops the retrieval; one they do not reach changes nothing.
TEST_P(MemoryLimit, StopsBeforeTheLimitKeepingTheRowsReadOrChangesNothing) {
    struct Case {
        const char* name;
        std::optional<int> mb;
        bool stops;
    };
    const Case cases[] = {
        {"1 MB", 1, true},
        {"3 MB", 3, true},
        {"64 MB", 64, false},
        {"the machine's share", std::nullopt, false},
    };
    const QString t = unique(QStringLiteral("g_limit"));
    numbers(t, kRows);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryLimitMb limit(c.mb);
        dialogs.clear();
        if (c.stops) dialogs.answerMessageBoxes({1});
        long ended = -1, lastRow = 0;
        const auto onEnd = QObject::connect(grid.get(), &grid::DataGrid::retrieveend, [&](long n) { ended = n; });
        const auto onRow = QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) { lastRow = row; });
        const long got = grid->Retrieve();
        QObject::disconnect(onEnd);
        QObject::disconnect(onRow);
        EXPECT_EQ(grid->stoppedAtMemoryLimit(), c.stops);
        if (!c.stops) {
            EXPECT_EQ(got, kRows);
            EXPECT_TRUE(idsInOrder(*grid, kRows));
            EXPECT_TRUE(dialogs.shown().empty()) << boxes().join('\n').toStdString();
            continue;
        }
        // Ended as a cancel ends: the rows raised so far are the rows, and retrieveend says how many.
        ASSERT_GT(got, 0);
        EXPECT_LT(got, kRows);
        EXPECT_EQ(ended, got);
        EXPECT_EQ(lastRow, got);
        EXPECT_TRUE(idsInOrder(*grid, got));
        EXPECT_LE(grid->bytesHeld(), static_cast<std::size_t>(*c.mb) * 1024 * 1024);
        // Most of the limit is used: the stop comes at the limit, not long before it.
        EXPECT_GT(grid->bytesHeld(), static_cast<std::size_t>(*c.mb) * 1024 * 1024 / 2);
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Retrieve: ") + MemoryLimitMb::stopText(got, *c.mb)});
        ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
        EXPECT_EQ(dialogs.messageBoxes().front().icon, runtime::MessageIcon::Exclamation);
        EXPECT_EQ(sqlca.SQLCode, 0);
        dialogs.expectAllUsed();
    }
}

// After a stop the grid works: an edit of a kept row is saved, and the next retrieval reads again.
TEST_P(MemoryLimit, AfterAStopAnEditIsSavedAndTheNextRetrievalReadsAgain) {
    const QString t = unique(QStringLiteral("g_limitsave"));
    numbers(t, kRows);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    long kept = 0;
    {
        const MemoryLimitMb limit(2);
        dialogs.answerMessageBoxes({1});
        kept = grid->Retrieve();
        ASSERT_TRUE(grid->stoppedAtMemoryLimit());
        ASSERT_GT(kept, 10);
        ASSERT_LT(kept, kRows);

        ASSERT_TRUE(grid->acceptUserText(kept, 2, QStringLiteral("edited at the last row kept")));
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
        EXPECT_EQ(query(source(), QStringLiteral("SELECT label FROM %1 WHERE id = %2").arg(t).arg(kept)),
                  QStringList{QStringLiteral("edited at the last row kept")});
        EXPECT_EQ(query(source(), QStringLiteral("SELECT count(*) FROM %1").arg(t)), QStringList{QString::number(kRows)});

        // The same limit stops the next retrieval again, once, its own rows released first.
        dialogs.clear();
        dialogs.answerMessageBoxes({1});
        const long again = grid->Retrieve();
        EXPECT_TRUE(grid->stoppedAtMemoryLimit());
        EXPECT_GE(again, kept - 1);
        EXPECT_LE(again, kept + 1);
        EXPECT_EQ(dialogs.messageBoxes().size(), 1u);
        EXPECT_EQ(grid->GetItemString(kept, 2), QStringLiteral("edited at the last row kept"));
    }
    dialogs.clear();
    EXPECT_EQ(grid->Retrieve(), kRows);
    EXPECT_FALSE(grid->stoppedAtMemoryLimit());
    EXPECT_TRUE(dialogs.shown().empty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(idsInOrder(*grid, kRows));
}

// Two grids share the limit: the second stops at what the first leaves, and reads every row once
// the first lets its rows go. Nothing stays counted after the grids are gone.
TEST_P(MemoryLimit, EveryGridSharesTheLimit) {
    const std::size_t before = grid::MemoryBudget::program().held();
    const QString t = unique(QStringLiteral("g_limitshared"));
    const int rows = kRows / 2;  // about 2.5 MB
    numbers(t, rows);
    const QString select = QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t);
    define(select);
    {
        const MemoryLimitMb limit(4);
        grid::DataGrid second(dialogs);
        QString error;
        ASSERT_EQ(second.Create(sqlca.SyntaxFromSQL(select, kGrid, error), error), 1) << error.toStdString();
        ASSERT_EQ(second.SetTransObject(sqlca), 1);

        EXPECT_EQ(grid->Retrieve(), rows);
        EXPECT_FALSE(grid->stoppedAtMemoryLimit());
        EXPECT_TRUE(dialogs.shown().empty()) << boxes().join('\n').toStdString();

        dialogs.answerMessageBoxes({1});
        const long got = second.Retrieve();
        EXPECT_TRUE(second.stoppedAtMemoryLimit());
        EXPECT_LT(got, rows);
        EXPECT_TRUE(idsInOrder(second, got));
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Retrieve: ") + MemoryLimitMb::stopText(got, 4)});
        EXPECT_LE(grid->bytesHeld() + second.bytesHeld(), std::size_t{4} * 1024 * 1024);
        // The first grid is untouched by the second's stop.
        EXPECT_TRUE(idsInOrder(*grid, rows));

        // The first grid's rows go (its next retrieval finds none), and the second reads them all.
        createTable(t + QStringLiteral("_none"), QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(80)"));
        define(QStringLiteral("SELECT id, label FROM %1_none").arg(t));
        EXPECT_EQ(grid->Retrieve(), 0);
        dialogs.clear();
        EXPECT_EQ(second.Retrieve(), rows);
        EXPECT_FALSE(second.stoppedAtMemoryLimit());
        EXPECT_TRUE(dialogs.shown().empty()) << boxes().join('\n').toStdString();
        EXPECT_TRUE(idsInOrder(second, rows));
    }
    grid.reset();
    EXPECT_EQ(grid::MemoryBudget::program().held(), before);
}

INSTANTIATE_TEST_SUITE_P(Drivers, MemoryLimit, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
