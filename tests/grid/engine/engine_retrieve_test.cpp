// The engine's retrieval on every real driver, with no widget: its reports, a cancel, what it refuses
// while it runs, and a session the server ended before or during it.
#include <QCoreApplication>

#include "engine_fixture.h"

namespace gridtest {
namespace {

class EngineRetrieve : public EngineTest {};

TEST_P(EngineRetrieve, ReportsTheStartEachRowInOrderAndTheEndAndSaysWhenThereAreNone) {
    const QString t = createNumbered(QStringLiteral("e_rows"), 2500);
    define(QStringLiteral("SELECT id, label, note, f FROM %1 ORDER BY id").arg(t));
    QStringList events;
    long expected = 1;
    bool inOrder = true;
    QObject::connect(&engine, &grid::GridEngine::retrieveStarted, [&] { events << QStringLiteral("start"); });
    QObject::connect(&engine, &grid::GridEngine::rowRetrieved, [&](long row) {
        inOrder = inOrder && row == expected && engine.rowCount() == row && engine.retrieving();
        ++expected;
    });
    QObject::connect(&engine, &grid::GridEngine::retrieveEnded, [&] {
        events << QStringLiteral("end %1%2").arg(engine.retrieved().rows).arg(engine.retrieving() ? " running" : "");
    });
    EXPECT_EQ(retrieve(), 2500);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, 2501);
    EXPECT_EQ(events, (QStringList{"start", "end 2500"}));
    EXPECT_EQ(model().shown(), 2500) << "the model has announced every row";
    EXPECT_EQ(value(rowOf(QStringLiteral("2500")), 2), QStringLiteral("row 2500"));
    EXPECT_EQ(value(rowOf(QStringLiteral("2500")), 3), QStringLiteral("note 2500"));
    EXPECT_EQ(value(rowOf(QStringLiteral("6")), 4).toDouble(), 1.5);
    EXPECT_EQ(sqlca.SQLCode, 0);

    define(QStringLiteral("SELECT id, label, note, f FROM %1 WHERE id < 0").arg(t));
    events.clear();
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(events, (QStringList{"start", "end 0"}));
    EXPECT_EQ(sqlca.SQLCode, 100);
}

TEST_P(EngineRetrieve, ACancelFromTheRowHandlerKeepsTheRowsUpToItAndTheNextRetrievalIsWhole) {
    const QString t = createNumbered(QStringLiteral("e_cancel"), 30000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    long cancelAt = 1234;
    QObject::connect(&engine, &grid::GridEngine::rowRetrieved, [&](long row) {
        if (row == cancelAt) engine.cancelRetrieve();
    });
    EXPECT_EQ(retrieve(), 1234);
    EXPECT_EQ(engine.rowCount(), 1234);
    EXPECT_EQ(value(1234, 1), QStringLiteral("1234"));
    EXPECT_FALSE(engine.retrieved().givenUp);
    cancelAt = 0;
    EXPECT_EQ(retrieve(), 30000);
}

// While rows come, nothing that would change them or the connection is done beside the read: each is
// refused at once with its reason, and the retrieval goes on to its last row.
TEST_P(EngineRetrieve, WhileItRunsWhatWouldChangeTheRowsIsRefusedAndNothingIsLost) {
    const QString t = createNumbered(QStringLiteral("e_busy"), 3000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    struct Refused {
        const char* call;
        std::optional<EngineError> error;
    };
    std::vector<Refused> refused;
    int commit = 0;
    QString state;
    bool recordsMadeUp = true;
    QObject::connect(&engine, &grid::GridEngine::rowRetrieved, [&](long row) {
        if (row != 10) return;
        const auto keep = [&](const char* call, const grid::EngineResult& r) {
            refused.push_back({call, r.ok() ? std::nullopt : std::optional<EngineError>(r.error())});
        };
        keep("retrieve", engine.retrieve());
        keep("write", engine.write());
        keep("create", engine.create(engine.definition()->toText()));
        commit = sqlca.Commit();
        state = sqlca.SQLState;
        recordsMadeUp = !sqlca.lastError().records.empty();
    });
    EXPECT_EQ(retrieve(), 3000);
    ASSERT_EQ(refused.size(), 3u);
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.call);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->kind, EngineError::Kind::Refused);
        EXPECT_TRUE(r.error->message.contains(QLatin1String("not possible while rows are being retrieved"))) << r.error->message.toStdString();
    }
    EXPECT_EQ(commit, -1);
    EXPECT_EQ(state, QStringLiteral("HY010"));
    EXPECT_FALSE(recordsMadeUp) << "no driver record is made up for the transaction's own refusal";
    EXPECT_EQ(value(rowOf(QStringLiteral("3000")), 2), QStringLiteral("row 3000"));
    EXPECT_EQ(sqlca.Commit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, EngineRetrieve, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// The servers end sessions: found gone before a retrieval, the connection is made again and every row
// read; found gone during one, the rows read are kept, the error said, and the connection made again.
class EngineRetrieveServer : public EngineTest {};

TEST_P(EngineRetrieveServer, ASessionEndedBeforeARetrievalIsConnectedAgainAndEveryRowIsRead) {
    const QString t = createNumbered(QStringLiteral("e_ended"), 3000);
    define(QStringLiteral("SELECT id, label, note, f FROM %1 ORDER BY id").arg(t));
    ASSERT_EQ(retrieve(), 3000);
    ASSERT_TRUE(endSession());
    EXPECT_EQ(retrieve(), 3000) << (error() ? error()->text().toStdString() : "");
    EXPECT_EQ(value(rowOf(QStringLiteral("7")), 3), QStringLiteral("note 7"));
    EXPECT_EQ(sqlca.SQLCode, 0);
    EXPECT_FALSE(sqlca.connectionLost());
}

INSTANTIATE_TEST_SUITE_P(Drivers, EngineRetrieveServer, ::testing::Values(postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// PostgreSQL's driver fetches through a cursor as rows are taken (MariaDB's has the whole result
// before the first row), so a session can end halfway.
class EngineRetrievePostgreSQL : public EngineTest {};

TEST_P(EngineRetrievePostgreSQL, ASessionEndedDuringARetrievalKeepsTheRowsReadAndTheNextRetrievalIsWhole) {
    const QString t = createNumbered(QStringLiteral("e_midway"), 5000);
    define(QStringLiteral("SELECT id, label FROM %1 ORDER BY id").arg(t));
    const QString session = sessionId();
    sqlca.Rollback();
    // The worker keeps little more than a row array ahead of the handler.
    grid::Retriever::Options close;
    close.maxArrayRows = 50;
    close.blockBytes = 1024;
    close.maxQueuedBlocks = 1;
    engine.setRetrieveOptions(close);
    long endAt = 10;
    QObject::connect(&engine, &grid::GridEngine::rowRetrieved, [&](long row) {
        if (row == endAt) EXPECT_TRUE(endSession(session));
    });
    EXPECT_EQ(retrieve(), -1);
    ASSERT_TRUE(error());
    EXPECT_EQ(error()->kind, EngineError::Kind::Failed);
    EXPECT_TRUE(error()->fromDriver());
    EXPECT_TRUE(error()->message.startsWith(QStringLiteral("The rows could not all be retrieved; the %1 rows read before the error are kept.")
                                                .arg(engine.rowCount())))
        << error()->message.toStdString();
    EXPECT_GE(engine.rowCount(), 10);
    EXPECT_LT(engine.rowCount(), 5000);
    EXPECT_EQ(value(engine.rowCount(), 1), QString::number(engine.rowCount()));
    EXPECT_EQ(sqlca.SQLCode, -1);
    EXPECT_FALSE(sqlca.connectionLost()) << "connected again at once";
    endAt = 0;
    EXPECT_EQ(retrieve(), 5000);
}

INSTANTIATE_TEST_SUITE_P(Drivers, EngineRetrievePostgreSQL, ::testing::Values(postgres()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
