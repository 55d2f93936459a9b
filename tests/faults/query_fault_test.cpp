// A query sheet on a server of the test's own that stops answering (SIGSTOP) or ends the sheet's
// session: a cancel gives control back within a second and the sheet goes on once the server does;
// a lost connection says whether the work waiting for Commit went with it; the program still closes.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "app/m_utama.h"
#include "app/w_utama.h"
#include "grid/data_grid.h"
#include "grid/transaction.h"
#include "odbc/core/connection.h"
#include "qt_printers.h"
#include "query/sql_editor.h"
#include "query/w_query.h"
#include "sheet_fixture.h"
#include "victim_server.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr auto kBound = 10s;

class QueryFault : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        server = std::make_unique<VictimServer>(GetParam());
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(exec(server->source(), {"CREATE TABLE t_query (id INTEGER PRIMARY KEY, label VARCHAR(40) NOT NULL)",
                                            "INSERT INTO t_query VALUES (1, 'one')", "INSERT INTO t_query VALUES (2, 'two')"}));
        dsn_ = server->dsn();
        source_ = Source{server->label(), server->dbms(), dsn_.c_str(), [this] { return server->login(); }};
        f = std::make_unique<SheetFixture>(*source_);
    }
    void TearDown() override {
        if (server->frozen()) server->thaw();
        f.reset();
    }

    // A query sheet through the frame's Ctrl+Shift+N, connected.
    WQuery* open() {
        f->frame().findChild<QAction*>(QStringLiteral("query_new"))->trigger();
        auto* sheet = qobject_cast<WQuery*>(f->frame().GetActiveSheet());
        EXPECT_NE(sheet, nullptr);
        if (!sheet) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->connectAttempted() && !sheet->running(); }, 20000));
        EXPECT_TRUE(sheet->connected()) << sheet->messages().toStdString();
        return sheet;
    }
    static void run(WQuery* sheet, const QString& text) {
        sheet->editor->setFocus();
        sheet->editor->replaceAll(text);
        QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Runs text with the server frozen, and cancels as the user does once it has run 400 ms.
    std::optional<Clock::duration> runFrozenAndCancel(WQuery* sheet, const QString& text) {
        Frozen frozen(*server);
        std::optional<Clock::time_point> cancelledAt;
        QTimer::singleShot(400, sheet, [&] {
            cancelledAt = Clock::now();
            f->menu().m_table.m_retrieve->Clicked();
        });
        Watchdog watchdog(*server, kBound);
        run(sheet, text);
        const Clock::time_point back = Clock::now();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the statement did not come back after the cancel";
        // The sheet is usable while the server still sleeps: the editor takes keys, a run is refused at once.
        QTest::keyClicks(sheet->editor, " -- typed while frozen");
        EXPECT_TRUE(sheet->editor->text().endsWith(" -- typed while frozen"));
        const Clock::time_point refusedFrom = Clock::now();
        run(sheet, "SELECT 1");
        EXPECT_LT(Clock::now() - refusedFrom, 1s) << "a run on the busy connection waited";
        EXPECT_TRUE(sheet->messages().contains("busy until it does")) << sheet->messages().toStdString();
        if (!cancelledAt) return std::nullopt;
        return back - *cancelledAt;
    }

    std::unique_ptr<VictimServer> server;
    std::unique_ptr<SheetFixture> f;
    std::string dsn_;
    std::optional<Source> source_;
};

TEST_P(QueryFault, FrozenServerTheCancelReturnsWithinASecondAndTheSheetGoesOnOnceItAnswers) {
    struct Step {
        const char* what;
        const char* statement;
    };
    const Step steps[] = {
        {"a SELECT", "SELECT id, label FROM t_query"},
        {"an UPDATE", "UPDATE t_query SET label = 'frozen' WHERE id = 2"},
    };
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    run(sheet, "INSERT INTO t_query VALUES (50, 'waiting')");
    ASSERT_EQ(sheet->pendingStatements(), 1);
    int freed = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ++freed;
        const std::optional<Clock::duration> took = runFrozenAndCancel(sheet, step.statement);
        ASSERT_TRUE(took);
        EXPECT_LT(*took, 1s) << std::chrono::duration<double>(*took).count() << " s";
        EXPECT_TRUE(sheet->messages().contains("The server has not answered")) << sheet->messages().toStdString();
        // Thawed, the server answers the call given up on, and the sheet takes its connection back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->messages().count("free again") == freed; }, 10000))
            << sheet->messages().toStdString();
        run(sheet, "SELECT id, label FROM t_query WHERE id = 1");
        ASSERT_EQ(sheet->dw_1->RowCount(), 1) << sheet->messages().toStdString();
        EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), "one");
        EXPECT_GE(sheet->pendingStatements(), 1) << "the work that waited is still counted";
    }
    sheet->commit();
    EXPECT_EQ(sheet->pendingStatements(), 0) << sheet->messages().toStdString();
    EXPECT_EQ(query(server->source(), "SELECT id FROM t_query WHERE id = 50"), QStringList{"50"}) << "the work before the freeze was committed";
}

// Run statement and Run script while a statement of the sheet waits on the server: refused at once
// and silently, as the run itself refuses them, and the refused text goes into no history.
TEST_P(QueryFault, ARunAskedForWhileOneWaitsIsRefusedWithoutATrace) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    run(sheet, "SELECT id FROM t_query WHERE id = 1");
    ASSERT_EQ(sheet->history().entries().size(), 1u);
    server->freeze();
    bool asked = false;
    std::size_t historyAfter = 0;
    QString messagesBefore, messagesAfter;
    QTimer::singleShot(200, sheet, [&] {
        asked = sheet->running();
        messagesBefore = sheet->messages();
        sheet->editor->replaceAll("SELECT 2");
        QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        historyAfter = sheet->history().entries().size();
        messagesAfter = sheet->messages();
    });
    QTimer::singleShot(400, sheet, [&] { f->menu().m_table.m_retrieve->Clicked(); });
    Watchdog watchdog(*server, kBound);
    run(sheet, "UPDATE t_query SET label = 'x' WHERE id = 1");
    watchdog.disarm();
    ASSERT_TRUE(asked) << "the first run was still waiting on the server";
    EXPECT_EQ(historyAfter, 2u) << "only the UPDATE went into the history";
    EXPECT_EQ(messagesAfter, messagesBefore);
    server->thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->messages().contains("stays busy") || sheet->messages().contains("free again"); },
                                10000));
    ASSERT_EQ(sheet->history().entries().size(), 2u);
    EXPECT_EQ(sheet->history().entries().back().text, "UPDATE t_query SET label = 'x' WHERE id = 1");
}

// The sheet closes at once with the server still frozen; what waited is rolled back by the server
// when the connection it held ends.
TEST_P(QueryFault, FrozenAndCancelledTheSheetStillCloses) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QPointer<WQuery> alive(sheet);
    run(sheet, "INSERT INTO t_query VALUES (51, 'waiting')");
    server->freeze();
    std::optional<Clock::time_point> cancelledAt;
    QTimer::singleShot(400, sheet, [&] {
        cancelledAt = Clock::now();
        f->menu().m_table.m_retrieve->Clicked();
    });
    run(sheet, "UPDATE t_query SET label = 'x' WHERE id = 1");
    ASSERT_TRUE(cancelledAt);
    Watchdog watchdog(*server, kBound);
    const Clock::time_point closing = Clock::now();
    // The work cannot be committed with the server not answering: "Close anyway ?" Yes.
    f->dialogs().clear();
    f->dialogs().answerMessageBoxes({1});
    f->menu().m_table.m_close->Clicked();
    QApplication::processEvents();
    const Clock::duration took = Clock::now() - closing;
    watchdog.disarm();
    EXPECT_FALSE(watchdog.fired()) << "closing waited for the frozen server";
    EXPECT_LT(took, 1s) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_TRUE(alive.isNull() || !f->frame().sheets().contains(alive.data())) << "the sheet closed";
    ASSERT_EQ(f->dialogs().messageBoxes().size(), 1u);
    EXPECT_TRUE(f->dialogs().messageBoxes().front().text.startsWith("Changes Not Committed !\n\nThe server has not answered"));
    server->thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return query(server->source(), "SELECT count(*) FROM t_query WHERE id = 51") ==
                                             QStringList{"0"}; },
                                10000))
        << "the work never committed is rolled back by the server";
}

TEST_P(QueryFault, ALostConnectionSaysWhetherTheWorkWaitingWentWithIt) {
    struct Case {
        const char* what;
        bool waiting;
    };
    for (const Case c : {Case{"work waiting", true}, Case{"nothing waiting", false}}) {
        SCOPED_TRACE(c.what);
        WQuery* sheet = open();
        ASSERT_NE(sheet, nullptr);
        if (c.waiting) {
            run(sheet, "INSERT INTO t_query VALUES (60, 'waiting')");
            ASSERT_EQ(sheet->pendingStatements(), 1);
        }
        odbc::Connection* connection = sheet->transaction().connection();
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(server->endSession(*connection));
        f->dialogs().clear();
        run(sheet, "UPDATE t_query SET label = 'after' WHERE id = 1");
        const QString said = sheet->messages();
        EXPECT_TRUE(said.contains("The connection to the server was lost")) << said.toStdString();
        if (c.waiting) {
            ASSERT_EQ(f->dialogs().messageBoxes().size(), 1u);
            EXPECT_EQ(f->dialogs().messageBoxes().front().text,
                      "The connection to the server was lost.\n\nThe work of 1 statement not committed is gone: the server "
                      "rolled it back when the connection ended.");
        } else {
            EXPECT_TRUE(f->dialogs().messageBoxes().empty());
            EXPECT_TRUE(said.contains("nothing is lost")) << said.toStdString();
        }
        EXPECT_EQ(sheet->pendingStatements(), 0);
        EXPECT_EQ(query(server->source(), "SELECT count(*) FROM t_query WHERE id = 60"), QStringList{"0"});
        // The next statement connects again and runs.
        run(sheet, "UPDATE t_query SET label = 'again' WHERE id = 1");
        EXPECT_TRUE(sheet->messages().contains("Connecting again")) << sheet->messages().toStdString();
        EXPECT_EQ(sheet->pendingStatements(), 1) << sheet->messages().toStdString();
        sheet->rollback();
        EXPECT_EQ(query(server->source(), "SELECT label FROM t_query WHERE id = 1"), QStringList{"one"});
        f->dialogs().answerMessageBoxes({2});
        sheet->Close();
        QApplication::processEvents();
    }
}

// The sheet's Save is the table sheet's: the session the server ended before it is connected again
// and every change is written once, in a new transaction, and the sheet's statements go on after it.
TEST_P(QueryFault, ASaveAfterTheServerEndedTheSessionConnectsAgainAndWritesEachChangeOnce) {
    WQuery* sheet = open();
    ASSERT_NE(sheet, nullptr);
    run(sheet, "SELECT id, label FROM t_query ORDER BY id");
    ASSERT_EQ(sheet->dw_1->RowCount(), 2) << sheet->messages().toStdString();
    ASSERT_EQ(sheet->readOnlyReason(), QString());
    long two = 0;
    for (long r = 1; r <= sheet->dw_1->RowCount(); ++r)
        if (sheet->dw_1->GetItemString(r, 1) == "2") two = r;
    ASSERT_GT(two, 0);
    ASSERT_TRUE(sheet->dw_1->acceptUserText(two, 2, "saved after the end"));
    f->menu().m_edit.m_insert->Clicked();
    const long added = sheet->dw_1->GetRow();
    ASSERT_TRUE(sheet->dw_1->acceptUserText(added, 1, "70"));
    ASSERT_TRUE(sheet->dw_1->acceptUserText(added, 2, "inserted"));
    ASSERT_TRUE(server->endSession(*sheet->transaction().connection()));
    f->dialogs().clear();
    f->menu().m_table.m_save->Clicked();
    QStringList boxes;
    for (const auto& box : f->dialogs().messageBoxes()) boxes << box.title + ": " + box.text;
    EXPECT_EQ(boxes, QStringList{"Marvolent: Record Saved !"});
    EXPECT_FALSE(sheet->ib_modified);
    EXPECT_EQ(query(server->source(), "SELECT id, label FROM t_query ORDER BY id"),
              (QStringList{"1|one", "2|saved after the end", "70|inserted"}));
    run(sheet, "UPDATE t_query SET label = 'then' WHERE id = 1");
    EXPECT_EQ(sheet->pendingStatements(), 1) << sheet->messages().toStdString();
    sheet->rollback();
    EXPECT_EQ(query(server->source(), "SELECT label FROM t_query WHERE id = 1"), QStringList{"one"});
}

INSTANTIATE_TEST_SUITE_P(Servers, QueryFault, ::testing::Values(Dbms::PostgreSQL, Dbms::MariaDB),
                         [](const auto& info) { return std::string(info.param == Dbms::PostgreSQL ? "PostgreSQL" : "MariaDB"); });

}  // namespace
}  // namespace faults
