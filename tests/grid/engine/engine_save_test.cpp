// The engine's save on every real driver, with no widget: every kind of change written once and read
// back, a session the server ended before the save or at its COMMIT, and a save after a COMMIT whose
// answer was lost, which asks the database what it holds before it sends anything. Every row of the
// table is read back on a connection of the test's own.
#include <cstring>

#include "engine_fixture.h"
#include "odbc/core/statement.h"

namespace gridtest {
namespace {

class EngineSave : public EngineTest {
protected:
    const char* floatType() const { return pick("DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE"); }
    // A keyed table of three rows with a TEXT and a float column, retrieved.
    QString threeRows(const QString& base) {
        const QString t = unique(base);
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v TEXT, f %1").arg(QLatin1String(floatType())),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'one', 0.1)").arg(t), QStringLiteral("INSERT INTO %1 VALUES (2, 'two', 0.1)").arg(t),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'three', 0.1)").arg(t)});
        define(QStringLiteral("SELECT id, v, f FROM %1").arg(t));
        EXPECT_EQ(retrieve(), 3);
        return t;
    }
    // Four kept changes: an update, a float update, a delete and an insert.
    void fourChanges() {
        ASSERT_NO_FATAL_FAILURE(type(rowOf(QStringLiteral("1")), 2, QStringLiteral("ONE")));
        ASSERT_NO_FATAL_FAILURE(type(rowOf(QStringLiteral("2")), 3, QStringLiteral("2.5")));
        deleteRow(rowOf(QStringLiteral("3")));
        const long added = insertRow();
        ASSERT_NO_FATAL_FAILURE(type(added, 1, QStringLiteral("4")));
        ASSERT_NO_FATAL_FAILURE(type(added, 2, QStringLiteral("four")));
    }
    const QStringList kFourSaved{"1|ONE|0.1", "2|two|2.5", "4|four|<null>"};

    // Written and the transaction ended as the COMMIT whose answer was lost did: made or not.
    void writeAndLoseTheAnswer(bool made) {
        const grid::EngineResult written = engine.write(false);
        ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
        ASSERT_EQ(made ? sqlca.Commit() : sqlca.Rollback(), 0) << sqlca.SQLErrText.toStdString();
        engine.setOutcomeUnknown();
    }
    static std::string why(const grid::SaveResult& r) { return r.ok() ? std::string() : r.error->text().toStdString(); }
};

TEST_P(EngineSave, WritesEachChangeOnceAndHoldsWhatTheTableHolds) {
    const QString t = threeRows(QStringLiteral("e_save"));
    ASSERT_NO_FATAL_FAILURE(fourChanges());
    EXPECT_EQ(model().modifiedCount(), 3);
    EXPECT_EQ(model().deletedCount(), 1);
    const grid::SaveResult saved = engine.save();
    ASSERT_TRUE(saved.ok()) << why(saved);
    EXPECT_TRUE(saved.foundHeld.isEmpty());
    EXPECT_EQ(table(t), kFourSaved);
    EXPECT_EQ(engineRows(), table(t));
    EXPECT_FALSE(model().rows().hasChanges());
    const QStringList shown = engineRows();
    ASSERT_EQ(retrieve(), 3);
    EXPECT_EQ(engineRows(), shown) << "a retrieval after the save changes no cell";
}

// A save that fails keeps every change, ends the transaction, and says why by its kind; the next
// save after the cause is gone writes them all.
TEST_P(EngineSave, AFailedSaveRollsBackKeepsEveryChangeAndTheNextOneWritesThem) {
    const QString t = threeRows(QStringLiteral("e_fail"));
    ASSERT_NO_FATAL_FAILURE(fourChanges());
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'theirs' WHERE id = 1").arg(t)}));
    grid::SaveResult saved = engine.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error->kind, EngineError::Kind::Failed);
    EXPECT_FALSE(saved.error->fromDriver()) << "the engine itself found the conflict";
    EXPECT_TRUE(saved.error->message.contains(QLatin1String("changed or deleted by someone else"))) << why(saved);
    EXPECT_TRUE(saved.error->boxText().contains(QLatin1String("No change was lost"))) << why(saved);
    EXPECT_EQ(table(t), (QStringList{"1|theirs|0.1", "2|two|0.1", "3|three|0.1"}));
    EXPECT_EQ(model().modifiedCount(), 3);
    EXPECT_EQ(model().deletedCount(), 1);

    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'one' WHERE id = 1").arg(t)}));
    saved = engine.save();
    ASSERT_TRUE(saved.ok()) << why(saved);
    EXPECT_EQ(table(t), kFourSaved);
}

// ---------------------------------------------------------------------------------------------------
// A save after a COMMIT whose answer was lost: the database is asked what it holds, row by row by
// what the lost save read back before its COMMIT, and only the rest is sent.

// Four kept changes of a keyed table (an update, a float update, a delete, an insert), the lost
// COMMIT made or not, and a change another session made after it to a row it had written.
TEST_P(EngineSave, WhatTheLostCommitWroteIsNotSentAgain) {
    struct Case {
        const char* label;
        bool made;
        bool theyChangedRowOne;
        const char* found;  // how the report begins; "" for none
        bool saved;         // what the next save comes to
        QStringList after;  // the table after it
    };
    const std::vector<Case> cases{
        {"not made", false, false, "", true, {"1|ONE|0.1", "2|two|2.5", "4|four|<null>"}},
        {"made", true, false, "The database already held all 4 kept changes", true, {"1|ONE|0.1", "2|two|2.5", "4|four|<null>"}},
        // Row 1 no longer holds what the lost save wrote: it is not taken as held, and sent again it
        // finds someone else's change, so nothing of the next save is kept and theirs stays.
        {"made, then row 1 changed by someone else", true, true, "The database already held 3 of the 4 kept changes", false, {"1|theirs|0.1", "2|two|2.5", "4|four|<null>"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const QString t = threeRows(QStringLiteral("e_unknown"));
        ASSERT_NO_FATAL_FAILURE(fourChanges());
        ASSERT_NO_FATAL_FAILURE(writeAndLoseTheAnswer(k.made));
        if (k.theyChangedRowOne) {
            ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET v = 'theirs' WHERE id = 1").arg(t)}));
        }
        // Sent again, the made insert would fail on its key and the made delete find no row.
        const grid::SaveResult saved = engine.save();
        EXPECT_EQ(saved.ok(), k.saved) << why(saved);
        EXPECT_EQ(engine.foundHeld().left(static_cast<int>(std::strlen(k.found))), QLatin1String(k.found)) << engine.foundHeld().toStdString();
        EXPECT_EQ(engine.foundHeld().isEmpty(), QLatin1String(k.found).isEmpty());
        if (saved.ok()) {
            EXPECT_EQ(saved.foundHeld, engine.foundHeld());
        }
        EXPECT_EQ(table(t), k.after);
        if (k.saved) {
            EXPECT_FALSE(model().rows().hasChanges());
            const QStringList shown = engineRows();
            ASSERT_EQ(retrieve(), 3);
            EXPECT_EQ(engineRows(), shown) << "a retrieval after the save changes no cell";
        }
    }
}

// A held change typed in another form than the database keeps it (2.50 into a float column, kept as
// 2.5) is not sent again: nothing was typed in the row since the lost save sent it.
TEST_P(EngineSave, AHeldChangeTheDatabaseKeptInItsOwnFormIsNotSentAgain) {
    const QString t = threeRows(QStringLiteral("e_form"));
    ASSERT_NO_FATAL_FAILURE(type(rowOf(QStringLiteral("2")), 3, QStringLiteral("2.50")));
    ASSERT_NO_FATAL_FAILURE(writeAndLoseTheAnswer(true));
    // What tells, on the engine's own session, whether the save writes: SQLite's count of changed
    // rows, MariaDB's count of UPDATE statements, PostgreSQL's version of the row.
    const auto writes = [&] {
        const std::string sql = dbms() == Dbms::SQLite       ? "SELECT total_changes()"
                                : dbms() == Dbms::PostgreSQL ? "SELECT xmin FROM " + t.toStdString() + " WHERE id = 2"
                                                             : "SHOW SESSION STATUS LIKE 'Com_update'";
        odbc::Statement s(*sqlca.connection());
        std::optional<std::string> value;
        const odbc::Result r = s.execDirect(sql);
        EXPECT_TRUE(r.ok()) << r.describe();
        if (r.ok() && s.fetch().ok()) s.getText(dbms() == Dbms::MariaDB ? 2 : 1, value);
        return value.value_or("<none>");
    };
    const std::string before = writes();
    const grid::SaveResult saved = engine.save();
    ASSERT_TRUE(saved.ok()) << why(saved);
    EXPECT_TRUE(saved.foundHeld.startsWith(QLatin1String("The database already held the kept change"))) << saved.foundHeld.toStdString();
    EXPECT_EQ(writes(), before) << "the held change was sent again";
    EXPECT_FALSE(model().rows().hasChanges());
    EXPECT_EQ(table(t), (QStringList{"1|one|0.1", "2|two|2.5", "3|three|0.1"}));
    EXPECT_EQ(engineRows(), table(t));
    const QStringList shown = engineRows();
    ASSERT_EQ(retrieve(), 3);
    EXPECT_EQ(engineRows(), shown) << "a retrieval after the save changes no cell";
}

// The insert whose generated key the lost save read back is known by that key alone: an older row
// with the same typed values is not it, and an insert made is not made twice.
TEST_P(EngineSave, AnInsertIsKnownByTheKeyItWasGivenNotByATwin) {
    const char* generated = pick("INTEGER PRIMARY KEY", "SERIAL PRIMARY KEY", "INTEGER AUTO_INCREMENT PRIMARY KEY");
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "made" : "not made");
        const QString t = unique(QStringLiteral("e_unknown_twin"));
        createTable(t, QStringLiteral("id %1, v TEXT").arg(QLatin1String(generated)), {QStringLiteral("INSERT INTO %1 (v) VALUES ('x')").arg(t)});
        define(QStringLiteral("SELECT id, v FROM %1").arg(t));
        ASSERT_EQ(retrieve(), 1);
        const long added = insertRow();
        ASSERT_NO_FATAL_FAILURE(type(added, 2, QStringLiteral("x")));
        ASSERT_NO_FATAL_FAILURE(writeAndLoseTheAnswer(made));
        const grid::SaveResult saved = engine.save();
        ASSERT_TRUE(saved.ok()) << why(saved);
        EXPECT_EQ(saved.foundHeld.isEmpty(), !made) << saved.foundHeld.toStdString();
        EXPECT_EQ(count(t, QStringLiteral("v = 'x'")), QStringLiteral("2"));
        EXPECT_EQ(engineRows(), table(t));
    }
}

// A row the lost save deleted that another session then deleted and inserted again with the same
// key is another row: it is not deleted.
TEST_P(EngineSave, ADeleteNeverTakesTheRowThatTookItsKey) {
    std::vector<const char*> inserted{"'new'"};
    // Only PostgreSQL's row versions tell the same values inserted again from the row deleted.
    if (dbms() == Dbms::PostgreSQL) inserted.push_back("'three'");
    for (const char* value : inserted) {
        SCOPED_TRACE(value);
        const QString t = unique(QStringLiteral("e_unknown_del"));
        createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, v TEXT"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(t), QStringLiteral("INSERT INTO %1 VALUES (3, 'three')").arg(t)});
        define(QStringLiteral("SELECT id, v FROM %1").arg(t));
        ASSERT_EQ(retrieve(), 2);
        deleteRow(rowOf(QStringLiteral("3")));
        ASSERT_NO_FATAL_FAILURE(writeAndLoseTheAnswer(false));
        ASSERT_TRUE(exec(source(), {QStringLiteral("DELETE FROM %1 WHERE id = 3").arg(t),
                                    QStringLiteral("INSERT INTO %1 VALUES (3, %2)").arg(t, QLatin1String(value))}));
        const grid::SaveResult saved = engine.save();
        EXPECT_FALSE(saved.ok());
        EXPECT_TRUE(!saved.ok() && saved.error->message.contains(QLatin1String("someone else"))) << why(saved);
        EXPECT_EQ(table(t), (QStringList{"1|one", QStringLiteral("3|%1").arg(QString::fromLatin1(value).remove(QLatin1Char('\'')))}));
        EXPECT_EQ(model().deletedCount(), 1) << "the delete stays kept";
    }
}

// Without a key or rowid, where a lost COMMIT went cannot be told: the caller is asked, and without
// an answer nothing is sent on a guess. SQLite's rowid tells it, and nothing is asked.
TEST_P(EngineSave, WithoutAKeyTheCallerIsAskedAndWithoutAnAnswerNothingIsSent) {
    struct Case {
        const char* label;
        std::optional<grid::Unknowable> answer;  // nullopt: no one to ask
        bool saved;
        const char* copies;  // rows (2, 'b') afterwards
    };
    const std::vector<Case> cases{
        {"no one to ask", std::nullopt, false, "1"},
        {"save nothing", grid::Unknowable::SaveNothing, false, "1"},
        {"count as saved", grid::Unknowable::CountAsSaved, true, "1"},
        {"send again", grid::Unknowable::SendAgain, true, "2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const QString t = unique(QStringLiteral("e_unknown_ins"));
        createTable(t, QStringLiteral("x INTEGER, v TEXT, f %1").arg(QLatin1String(floatType())),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'a', 0.5)").arg(t)});
        define(QStringLiteral("SELECT x, v, f FROM %1").arg(t));
        ASSERT_EQ(retrieve(), 1);
        const long added = insertRow();
        ASSERT_NO_FATAL_FAILURE(type(added, 1, QStringLiteral("2")));
        ASSERT_NO_FATAL_FAILURE(type(added, 2, QStringLiteral("b")));
        ASSERT_NO_FATAL_FAILURE(type(added, 3, QStringLiteral("1.5")));
        ASSERT_NO_FATAL_FAILURE(writeAndLoseTheAnswer(true));
        std::vector<std::size_t> asked;
        grid::AskUnknowable ask;
        if (k.answer)
            ask = [&](std::size_t changes) {
                asked.push_back(changes);
                return *k.answer;
            };
        const grid::SaveResult saved = engine.save(ask);
        if (dbms() == Dbms::SQLite) {
            ASSERT_TRUE(saved.ok()) << why(saved);
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(count(t, QStringLiteral("x = 2 AND v = 'b'")), QStringLiteral("1"));
            return;
        }
        EXPECT_EQ(saved.ok(), k.saved) << why(saved);
        if (!saved.ok()) {
            EXPECT_EQ(saved.error->kind, EngineError::Kind::Declined);
        }
        EXPECT_EQ(asked, k.answer ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
        EXPECT_EQ(count(t, QStringLiteral("x = 2 AND v = 'b'")), QLatin1String(k.copies));
        EXPECT_EQ(model().rows().hasChanges(), !k.saved);
        EXPECT_EQ(engine.outcomeUnknown(), !k.saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, EngineSave, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------------
// The servers end sessions.

class EngineSaveServer : public EngineSave {};

// Ended between the edits and the save: the save connects again and writes every change once.
TEST_P(EngineSaveServer, ASessionEndedBeforeTheSaveIsConnectedAgainAndEachChangeWrittenOnce) {
    const QString t = threeRows(QStringLiteral("e_ended"));
    ASSERT_NO_FATAL_FAILURE(fourChanges());
    ASSERT_TRUE(endSession());
    const grid::SaveResult saved = engine.save();
    ASSERT_TRUE(saved.ok()) << why(saved);
    EXPECT_EQ(table(t), kFourSaved);
    EXPECT_EQ(engineRows(), table(t));
    EXPECT_TRUE(sqlca.connected());
    EXPECT_FALSE(sqlca.connectionLost());
}

// Ended after every statement of the save ran and before its COMMIT: the COMMIT fails on a lost
// connection, so whether it was made cannot be known. Nothing is sent again then; the connection is
// made again at once, and the next save first asks what the database holds (here: nothing, as the
// session took its work with it), then writes every change once.
TEST_P(EngineSaveServer, ACommitThatLostItsConnectionLeavesTheOutcomeUnknownAndTheNextSaveAsksFirst) {
    const QString t = threeRows(QStringLiteral("e_commit"));
    const QString session = sessionId();
    ASSERT_NO_FATAL_FAILURE(fourChanges());
    const grid::EngineResult written = engine.write(false);
    ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
    ASSERT_TRUE(endSession(session));
    const grid::EngineResult committed = engine.commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error().kind, EngineError::Kind::CommitFailed);
    EXPECT_TRUE(committed.error().connectionLost);
    EXPECT_FALSE(committed.error().reason().isEmpty());
    EXPECT_TRUE(engine.outcomeUnknown());
    EXPECT_TRUE(sqlca.connected());
    EXPECT_FALSE(sqlca.connectionLost()) << "connected again at once";
    EXPECT_EQ(model().modifiedCount(), 3) << "every change is kept";
    EXPECT_EQ(model().deletedCount(), 1);
    EXPECT_EQ(table(t), (QStringList{"1|one|0.1", "2|two|0.1", "3|three|0.1"}));

    const grid::SaveResult saved = engine.save();
    ASSERT_TRUE(saved.ok()) << why(saved);
    EXPECT_TRUE(saved.foundHeld.isEmpty()) << saved.foundHeld.toStdString();
    EXPECT_FALSE(engine.outcomeUnknown());
    EXPECT_EQ(table(t), kFourSaved);
    EXPECT_EQ(engineRows(), table(t));
}

// A COMMIT made whose answer was lost, and the session ended since: the next save connects again,
// finds every change held, and sends none of them twice.
TEST_P(EngineSaveServer, AfterAMadeCommitsLostAnswerAndAnEndedSessionNothingIsSentTwice) {
    const QString t = threeRows(QStringLiteral("e_whole"));
    const QString session = sessionId();
    ASSERT_NO_FATAL_FAILURE(fourChanges());
    ASSERT_TRUE(engine.write(false).ok());
    ASSERT_EQ(sqlca.Commit(), 0);
    ASSERT_TRUE(endSession(session));
    engine.setOutcomeUnknown();
    const grid::SaveResult saved = engine.save();
    ASSERT_TRUE(saved.ok()) << why(saved);
    EXPECT_TRUE(saved.foundHeld.startsWith(QLatin1String("The database already held all 4 kept changes"))) << saved.foundHeld.toStdString();
    EXPECT_EQ(table(t), kFourSaved);
    EXPECT_FALSE(sqlca.connectionLost());
}

INSTANTIATE_TEST_SUITE_P(Drivers, EngineSaveServer, ::testing::Values(postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
