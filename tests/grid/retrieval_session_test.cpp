// A retrieval session on its own: what it reports, in which order, and what it no longer reports.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <vector>

#include "grid/retrieval_session.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

class Session : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_session"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(20)"),
                    {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                    "WHERE i < %2) SELECT i, 'row ' || i FROM n")
                         .arg(table)
                         .arg(kRows)});
        define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(table));
    }

    enum class Report { Rows, Ended, GivenUp };
    struct Heard {
        Report report;
        std::uint64_t session;
    };

    static constexpr long kRows = 3000;
    QString table;
};

TEST_P(Session, EveryReportCarriesItsIdAndTheEndComesOnceAndLast) {
    struct Case {
        const char* name;
        std::size_t blockBytes;
        std::size_t maxArrayRows;
        long cancelAfter;  // rows taken; 0: to the end
    };
    const Case cases[] = {
        {"to the end", 256 * 1024, 1000, 0},
        {"in small blocks", 64, 1, 0},
        {"row arrays", 1 << 20, 100, 0},
        {"cancelled midway", 64, 1, 1200},
    };
    std::uint64_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid::Retriever::Options options;
        options.blockBytes = c.blockBytes;
        options.maxArrayRows = c.maxArrayRows;
        grid::ConnectionLoan loan(sqlca, grid::ConnectionLoan::Use::Read);
        ASSERT_TRUE(loan) << loan.whyNot().toStdString();
        auto session = std::make_unique<grid::RetrievalSession>(++id, loan.connection(), *grid->definition(), sqlca.traits(), options);
        std::vector<Heard> heard;
        long taken = 0;
        QEventLoop loop;
        QObject::connect(session.get(), &grid::RetrievalSession::rowsReady, [&](std::uint64_t s) {
            heard.push_back({Report::Rows, s});
            grid::PackedBlock block;
            while (session->takeBlock(block)) {
                taken += static_cast<long>(block.rowStarts.size());
                if (c.cancelAfter && taken >= c.cancelAfter && !session->cancelled()) session->cancel();
            }
        });
        QObject::connect(session.get(), &grid::RetrievalSession::ended, [&](std::uint64_t s) {
            heard.push_back({Report::Ended, s});
            loop.quit();
        });
        QObject::connect(session.get(), &grid::RetrievalSession::givenUp, [&](std::uint64_t s) {
            heard.push_back({Report::GivenUp, s});
            loop.quit();
        });
        session->start();
        loop.exec();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
        EXPECT_TRUE(session->workerEnded());
        EXPECT_TRUE(session->join().ok());
        ASSERT_FALSE(heard.empty());
        for (const Heard& h : heard) EXPECT_EQ(h.session, id);
        long ends = 0;
        for (const Heard& h : heard) ends += h.report == Report::Ended;
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(heard.back().report, Report::Ended) << "a report came after the end";
        if (c.cancelAfter)
            EXPECT_LT(taken, kRows);
        else
            EXPECT_EQ(taken, kRows);
    }
}

// A session destroyed with reports of its worker still pending delivers none of them.
TEST_P(Session, ADestroyedSessionReportsNothingMore) {
    grid::Retriever::Options options;
    options.blockBytes = 64;
    options.maxArrayRows = 1;
    grid::ConnectionLoan loan(sqlca, grid::ConnectionLoan::Use::Read);
    ASSERT_TRUE(loan) << loan.whyNot().toStdString();
    long heard = 0;
    {
        grid::RetrievalSession session(7, loan.connection(), *grid->definition(), sqlca.traits(), options);
        QObject::connect(&session, &grid::RetrievalSession::rowsReady, [&](std::uint64_t) { ++heard; });
        QObject::connect(&session, &grid::RetrievalSession::ended, [&](std::uint64_t) { ++heard; });
        session.start();
        // The worker posts its first report (and may end) before the session goes.
        while (!session.workerEnded()) {
            grid::PackedBlock block;
            session.takeBlock(block);
        }
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(heard, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Session, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
