// A server that dies, stops answering or is held up by another session while a table sheet reads or
// saves: control comes back, the user is told the driver's reason, the grid keeps its rows and
// unsaved changes, and the database holds only what a save reported as done.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "grid/data_grid.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"
#include "odbc/w_connect.h"
#include "qt_printers.h"
#include "runtime/list_box.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"
#include "victim_server.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ServerCase {
    const char* label;
    Dbms dbms;
    // What the driver says, in part, when the server went away in the middle of a call.
    QStringList lost;
    // ... and when a statement ran out of time waiting for a lock.
    QStringList timedOut;
    // The first text each driver sends for the table list.
    const char* tableList;
    // Where a retrieval is struck: when the client sends this text, once so many bytes of the answer
    // are in when set; and whether rows before that point reach the grid. The PostgreSQL driver
    // fetches 1000 rows at a time through a cursor, the MariaDB driver reads the whole result before
    // the first row.
    const char* retrievalSends;
    std::size_t answerBytes;
    bool rowsArriveAsFetched;
};

// A step of a save at which the server is killed, as the client sends its text.
struct SaveStrike {
    const char* label;
    const char* clientSends;
    // The title of the box that gives the driver's reason.
    const char* reasonTitle;
};

const SaveStrike kSaveStrikes[] = {
    {"TheFirstUpdate", "UPDATE ", "Update Error"},
    // Two updates are in the open transaction by then: the server's crash must take them back.
    {"TheInsertAfterTwoUpdates", "INSERT INTO", "Update Error"},
    // Every statement went through; the commit never arrives.
    {"TheCommit", "COMMIT", "Commit Error"},
};

struct Case {
    const ServerCase* server;
    const SaveStrike* strike;
    std::string name;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const ServerCase kServers[] = {
    {"PostgreSQL", Dbms::PostgreSQL,
     {"server closed the connection unexpectedly", "The connection has been lost", "Connection reset by peer",
      "could not send data to server", "no connection to the server"},
     {"statement timeout"},
     "from pg_catalog.pg_class c, pg_catalog.pg_namespace n",
     // The second fetch through the cursor.
     "SAVEPOINT _EXEC_SVP", 0, true},
    {"MariaDB", Dbms::MariaDB,
     {"Lost connection to server", "Server has gone away", "Connection reset by peer"},
     {"max_statement_time exceeded", "Lock wait timeout exceeded", "Query execution was interrupted"},
     "FROM INFORMATION_SCHEMA.TABLES", "SELECT id,label FROM t_fault", 20000, false},
};

std::vector<Case> serverCases() {
    std::vector<Case> cases;
    for (const ServerCase& s : kServers) cases.push_back({&s, nullptr, s.label});
    return cases;
}

std::vector<Case> saveCases() {
    std::vector<Case> cases;
    for (const ServerCase& s : kServers)
        for (const SaveStrike& k : kSaveStrikes) cases.push_back({&s, &k, std::string(s.label) + "_" + k.label});
    return cases;
}

constexpr int kRows = 3000;
const QString kTable = QStringLiteral("t_fault");
// Far below a hang, well above what any step takes on a loaded machine.
constexpr auto kBound = 10s;

bool saysOneOf(const QString& text, const QStringList& phrases) {
    for (const QString& p : phrases)
        if (text.contains(p, Qt::CaseInsensitive)) return true;
    return false;
}

class SheetFault : public ::testing::TestWithParam<Case> {
protected:
    const ServerCase& sc() const { return *GetParam().server; }

    void SetUp() override {
        server = std::make_unique<VictimServer>(sc().dbms);
        ASSERT_TRUE(server->start());
        const QString rows =
            sc().dbms == Dbms::PostgreSQL
                ? "INSERT INTO t_fault SELECT i, 'row ' || i FROM generate_series(1, " + QString::number(kRows) + ") i"
                : "INSERT INTO t_fault SELECT seq, CONCAT('row ', seq) FROM seq_1_to_" + QString::number(kRows);
        ASSERT_TRUE(exec(server->source(), {"CREATE TABLE t_fault (id INTEGER PRIMARY KEY, label VARCHAR(40) NOT NULL)", rows}));
    }

    // The program connected through dsn (the server's own, or a relay's), its sheet on the table open.
    WColumn* openSheet(const std::string& dsn) {
        dsn_ = dsn;
        source_ = Source{sc().label, sc().dbms, dsn_.c_str(), [this] { return server->login(); }};
        sheetFixture = std::make_unique<SheetFixture>(*source_);
        if (!sheetFixture->state().w_table) return nullptr;
        WColumn* sheet = sheetFixture->open(kTable);
        if (sheet) {
            EXPECT_EQ(sheet->dw_1->RowCount(), kRows);
        }
        return sheet;
    }

    SheetFixture& f() { return *sheetFixture; }

    // Freezes the server during the sheet's next retrieval and, once every row that did arrive is in,
    // cancels as the user does (the Retrieve button while rows come). Returns how long the retrieval
    // took to give control back after the cancel.
    std::optional<Clock::duration> cancelWhileFrozen(Relay& relay, WColumn* sheet);

    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& box : sheetFixture->dialogs().messageBoxes()) texts << box.title + ": " + box.text;
        return texts;
    }

    void edit(WColumn* sheet, long row, int column, const QString& text) {
        ASSERT_TRUE(sheet->dw_1->acceptUserText(row, column, text)) << sheet->dw_1->errorText().toStdString();
    }

    // The labels the server holds for these ids, read after it was started again when it had died.
    std::vector<std::string> stored(const std::string& ids) {
        if (!server->running()) {
            EXPECT_TRUE(server->start());
        }
        std::vector<std::string> rows;
        for (const QString& row : query(server->source(), QString::fromStdString("SELECT id, label FROM t_fault WHERE id IN (" + ids + ") ORDER BY id")))
            rows.push_back(row.toStdString());
        return rows;
    }
    std::string count() {
        if (!server->running()) {
            EXPECT_TRUE(server->start());
        }
        const QStringList rows = query(server->source(), "SELECT count(*) FROM t_fault");
        return rows.empty() ? "" : rows.front().toStdString();
    }

    // The grid's row holding id (rows come in no fixed order).
    static long rowOf(grid::DataGrid* dw, int id) {
        for (long r = 1; r <= dw->RowCount(); ++r)
            if (dw->GetItemString(r, 1) == QString::number(id)) return r;
        return 0;
    }

    // Three changes the save must keep or write whole: two edits and a new row.
    void makeChanges(WColumn* sheet) {
        ASSERT_GT(rowOf(sheet->dw_1, 2), 0);
        ASSERT_GT(rowOf(sheet->dw_1, 5), 0);
        edit(sheet, rowOf(sheet->dw_1, 2), 2, "mine 2");
        edit(sheet, rowOf(sheet->dw_1, 5), 2, "mine 5");
        sheet->dw_1->ScrollToRow(sheet->dw_1->InsertRow(0));
        edit(sheet, kRows + 1, 1, QString::number(kRows + 1));
        edit(sheet, kRows + 1, 2, "new row");
    }
    void expectChangesKept(WColumn* sheet) {
        grid::DataGrid* dw = sheet->dw_1;
        EXPECT_EQ(dw->RowCount(), kRows + 1);
        EXPECT_EQ(dw->ModifiedCount(), 3);
        EXPECT_EQ(dw->GetItemString(rowOf(dw, 2), 2), "mine 2");
        EXPECT_EQ(dw->GetItemString(rowOf(dw, 5), 2), "mine 5");
        EXPECT_EQ(dw->GetItemString(kRows + 1, 1), QString::number(kRows + 1));
        EXPECT_EQ(dw->GetItemString(kRows + 1, 2), "new row");
        EXPECT_EQ(dw->GetItemString(rowOf(dw, 3), 2), "row 3");
        EXPECT_TRUE(sheet->ib_modified) << "the sheet still counts the changes as unsaved";
        EXPECT_TRUE(f().menu().m_table.m_save->enabled());
    }
    // Makes the three changes in a sheet opened through relay and saves them while the relay loses
    // the COMMIT: "Commit Error" then "Could not save data", and the outcome is left unknown.
    WColumn* saveLosingTheCommit(Relay& relay) {
        WColumn* sheet = openSheet(relay.dsn());
        EXPECT_NE(sheet, nullptr);
        if (!sheet) return nullptr;
        makeChanges(sheet);
        save();
        EXPECT_TRUE(relay.fired());
        const QStringList texts = boxTexts();
        EXPECT_EQ(texts.size(), 2) << texts.join("\n").toStdString();
        EXPECT_TRUE(texts.value(0).startsWith("Commit Error: ")) << texts.value(0).toStdString();
        EXPECT_EQ(texts.value(1), "Marvolent: Could not save data");
        EXPECT_TRUE(sheet->dw_1->outcomeUnknown()) << "a commit that went unanswered may have been made";
        return sheet;
    }
    // The Save button, as the user presses it; bounded, so a save that hangs fails the test.
    void save() {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_save->Clicked();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the save did not end";
    }
    // The save was reported done, and the database, asked on a connection of its own, holds each change
    // once: the edited values and the new row, no more rows than that.
    void expectSavedOnce(WColumn* sheet) {
        EXPECT_EQ(boxTexts(), QStringList{"Marvolent: Record Saved !"});
        EXPECT_EQ(sheet->dw_1->ModifiedCount(), 0);
        EXPECT_FALSE(sheet->ib_modified);
        EXPECT_FALSE(sheet->dw_1->outcomeUnknown());
        EXPECT_EQ(stored(kChangedIds), kSaved);
        EXPECT_EQ(count(), std::to_string(kRows + 1));
        EXPECT_TRUE(f().state().SQLCA.connected());
        EXPECT_FALSE(f().state().SQLCA.connectionLost());
    }
    const std::string kChangedIds = "2, 5, " + std::to_string(kRows + 1);
    const std::vector<std::string> kUnchanged{"2|row 2", "5|row 5"};
    const std::vector<std::string> kSaved{"2|mine 2", "5|mine 5", std::to_string(kRows + 1) + "|new row"};

    std::unique_ptr<VictimServer> server;
    std::unique_ptr<SheetFixture> sheetFixture;

private:
    std::string dsn_;
    std::optional<Source> source_;
};

// A second session of the test login on the victim, its work in an open transaction.
class OtherSession {
public:
    explicit OtherSession(const VictimServer& server) : connection_(env_) {
        const odbc::Result r = connection_.driverConnect(server.connectString());
        EXPECT_TRUE(r.ok()) << r.describe();
        connection_.setAutocommit(false);
    }
    ~OtherSession() { connection_.rollback(); }
    void run(const std::string& sql) {
        odbc::Statement s(connection_);
        const odbc::Result r = s.execDirect(sql);
        EXPECT_TRUE(r.ok()) << sql << ": " << r.describe();
        while (s.fetch().ok()) {
        }
    }
    void rollback() { EXPECT_TRUE(connection_.rollback().ok()); }

private:
    odbc::Environment env_;
    odbc::Connection connection_;
};

TEST_P(SheetFault, KilledWhileTheTablesAreListedTheConnectSaysWhyAndWorksOnceTheServerIsBack) {
    Relay relay(*server, {sc().tableList, true, Relay::Action::Kill});
    AppFixture app;
    app.menu().m_file.m_connect->Clicked();
    WConnect* dialog = app.state().w_connect;
    ASSERT_NE(dialog, nullptr);
    const auto hits = dialog->lb_dsn->findItems(QString::fromStdString(relay.dsn()), Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1);
    dialog->lb_dsn->setCurrentItem(hits.front());
    dialog->sle_uid->setText(QString::fromStdString(server->login().uid));
    dialog->sle_pwd->setText(QString::fromStdString(server->login().pwd));
    {
        Watchdog watchdog(*server, kBound);
        dialog->cb_connect->click();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the connect did not return while the server was gone";
    }
    EXPECT_TRUE(relay.fired());
    const auto boxes = app.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].title.startsWith("SQLTables ODBC : ")) << boxes[0].title.toStdString();
    EXPECT_TRUE(saysOneOf(boxes[0].text, sc().lost)) << boxes[0].text.toStdString();
    EXPECT_EQ(app.state().w_table, nullptr) << "no picker for a connection that listed nothing";
    EXPECT_FALSE(app.state().SQLCA.connected());
    EXPECT_EQ(app.state().w_connect, dialog);

    ASSERT_TRUE(server->start());
    app.dialogs.clear();
    dialog->cb_connect->click();
    EXPECT_TRUE(app.dialogs.shown().empty()) << app.dialogs.shown().front().message.text.toStdString();
    ASSERT_NE(app.state().w_table, nullptr);
    EXPECT_EQ(app.state().w_table->lb_table->findItems(kTable, Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(app.state().SQLCA.connected());
}

// Rows before the fault kept, in order: as many as arrived, none after.
void expectRowsUpToTheFault(grid::DataGrid* dw, bool rowsArrive) {
    const long kept = dw->RowCount();
    if (rowsArrive) {
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, kRows) << "the fault struck before the last row";
        for (long r = 1; r <= kept; ++r)
            ASSERT_EQ(dw->GetItemString(r, 2), "row " + dw->GetItemString(r, 1)) << "row " << r;
    } else {
        EXPECT_EQ(kept, 0);
    }
    EXPECT_EQ(dw->ModifiedCount(), 0);
}

TEST_P(SheetFault, KilledDuringARetrievalKeepsTheRowsReadAndSaysWhy) {
    Relay relay(*server, {"never sent", false, Relay::Action::Kill});
    WColumn* sheet = openSheet(relay.dsn());
    ASSERT_NE(sheet, nullptr);
    relay.arm({sc().retrievalSends, false, Relay::Action::Kill, sc().answerBytes});
    {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_retrieve->Clicked();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the retrieval did not end once the server was gone";
    }
    EXPECT_TRUE(relay.fired()) << relay.clientBytes().substr(relay.clientBytes().size() > 600 ? relay.clientBytes().size() - 600 : 0);
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Retrieve Error: ")) << texts[0].toStdString();
    EXPECT_TRUE(saysOneOf(texts[0], sc().lost)) << texts[0].toStdString();
    const long kept = sheet->dw_1->RowCount();
    EXPECT_TRUE(texts[0].contains(QString("the %1 rows read before the error are kept").arg(kept))) << texts[0].toStdString();
    expectRowsUpToTheFault(sheet->dw_1, sc().rowsArriveAsFetched);
    EXPECT_EQ(sheet->il_nrow, kept);
    EXPECT_EQ(f().state().SQLCA.SQLCode, -1);
    EXPECT_EQ(count(), std::to_string(kRows));
}

class SaveFault : public SheetFault {};

TEST_P(SaveFault, KilledDuringASaveLosesNoChangeAndWritesNothing) {
    const SaveStrike& strike = *GetParam().strike;
    Relay relay(*server, {strike.clientSends, true, Relay::Action::Kill});
    WColumn* sheet = openSheet(relay.dsn());
    ASSERT_NE(sheet, nullptr);
    makeChanges(sheet);
    {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_save->Clicked();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the save did not end once the server was gone";
    }
    EXPECT_TRUE(relay.fired());
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts[0].startsWith(QString(strike.reasonTitle) + ": ")) << texts[0].toStdString();
    EXPECT_TRUE(saysOneOf(texts[0], sc().lost)) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "Marvolent: Could not save data");
    expectChangesKept(sheet);
    EXPECT_EQ(stored(kChangedIds), kUnchanged);
    EXPECT_EQ(count(), std::to_string(kRows));
}

// The user's Cancel is seen without a row arriving to look for it.
TEST_P(SheetFault, FrozenDuringARetrievalTheUsersCancelReturnsWithinASecondKeepingTheRows) {
    Relay relay(*server, {"never sent", false, Relay::Action::Kill});
    WColumn* sheet = openSheet(relay.dsn());
    ASSERT_NE(sheet, nullptr);
    const std::optional<Clock::duration> tookAfterCancel = cancelWhileFrozen(relay, sheet);
    ASSERT_TRUE(tookAfterCancel);
    EXPECT_LT(*tookAfterCancel, 1s) << std::chrono::duration<double>(*tookAfterCancel).count() << " s";
    EXPECT_TRUE(f().dialogs().shown().empty()) << "a cancel is no error";
    expectRowsUpToTheFault(sheet->dw_1, sc().rowsArriveAsFetched);
    EXPECT_EQ(sheet->il_nrow, sheet->dw_1->RowCount());
    EXPECT_EQ(f().frame().microHelp(), "Retrieval Canceled at row : " + QString::number(sheet->dw_1->RowCount()));
    EXPECT_FALSE(f().state().gb_stop) << "the cancel was taken, not left for the next retrieval";

    // The server is found dead: the call the grid gave up on ends, and its connection is let go.
    // (Thawed instead, the MariaDB server can take the driver's KILL QUERY halfway through sending
    // the result and never finish it, which leaves the call waiting for good.)
    server->kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f().state().SQLCA.busy(); }, 5000)) << "the connection stayed busy";
    EXPECT_EQ(count(), std::to_string(kRows));
}

// A server that stays frozen: the program still closes, without waiting for it.
TEST_P(SheetFault, FrozenAndCancelledTheProgramStillCloses) {
    Relay relay(*server, {"never sent", false, Relay::Action::Kill});
    WColumn* sheet = openSheet(relay.dsn());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(cancelWhileFrozen(relay, sheet));
    Watchdog watchdog(*server, kBound);
    const Clock::time_point closing = Clock::now();
    f().dialogs().answerMessageBoxes({1, 1, 1});
    f().menu().m_file.m_exit->Clicked();
    sheetFixture.reset();
    const Clock::duration took = Clock::now() - closing;
    watchdog.disarm();
    EXPECT_FALSE(watchdog.fired()) << "closing waited for the frozen server";
    EXPECT_LT(took, 5s) << std::chrono::duration<double>(took).count() << " s";
}

std::optional<Clock::duration> SheetFault::cancelWhileFrozen(Relay& relay, WColumn* sheet) {
    relay.arm({sc().retrievalSends, false, Relay::Action::Freeze, sc().answerBytes});
    std::optional<Clock::time_point> cancelledAt;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, sheet, [&] {
        if (!relay.fired()) return;
        watch.stop();
        QTimer::singleShot(300, sheet, [&] {
            cancelledAt = Clock::now();
            f().menu().m_table.m_retrieve->Clicked();
        });
    });
    QObject::connect(sheet->dw_1, &grid::DataGrid::retrievestart, &watch, qOverload<>(&QTimer::start));
    std::optional<Clock::duration> took;
    {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_retrieve->Clicked();
        if (cancelledAt) took = Clock::now() - *cancelledAt;
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the retrieval did not end after the cancel";
    }
    EXPECT_TRUE(relay.fired());
    return took;
}

TEST_P(SheetFault, ARowLockedByAnotherSessionEndsTheSaveWithAReasonThenTheSaveWorks) {
    WColumn* sheet = openSheet(server->dsn());
    ASSERT_NE(sheet, nullptr);
    OtherSession other(*server);
    other.run("SELECT label FROM t_fault WHERE id = 5 FOR UPDATE");
    makeChanges(sheet);
    f().state().SQLCA.UpdateTimeout = 1;
    {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_save->Clicked();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the save waited for the lock without end";
    }
    QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Update Error: ")) << texts[0].toStdString();
    EXPECT_TRUE(saysOneOf(texts[0], sc().timedOut)) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "Marvolent: Could not save data");
    expectChangesKept(sheet);
    EXPECT_EQ(stored(kChangedIds), kUnchanged) << "the row before the locked one was rolled back";

    other.rollback();
    f().dialogs().clear();
    f().menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(sheet->dw_1->ModifiedCount(), 0);
    EXPECT_EQ(stored(kChangedIds), kSaved);
}

TEST_P(SheetFault, AChangeMadeMeanwhileFailsTheSaveLosesNothingAndARetryAfterRetrievingWorks) {
    WColumn* sheet = openSheet(server->dsn());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(exec(server->source(), {"UPDATE t_fault SET label = 'theirs' WHERE id = 5"}));
    makeChanges(sheet);
    f().menu().m_table.m_save->Clicked();
    QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Update Error: ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("changed or deleted by someone else since it was retrieved")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "Marvolent: Could not save data");
    expectChangesKept(sheet);
    EXPECT_EQ(stored(kChangedIds), (std::vector<std::string>{"2|row 2", "5|theirs"}));

    // Retrieved again (the changes given up), made again, saved.
    f().dialogs().clear();
    f().dialogs().answerMessageBoxes({1});
    f().menu().m_table.m_retrieve->Clicked();
    EXPECT_EQ(sheet->dw_1->GetItemString(rowOf(sheet->dw_1, 5), 2), "theirs");
    EXPECT_EQ(sheet->dw_1->ModifiedCount(), 0);
    makeChanges(sheet);
    f().dialogs().clear();
    f().menu().m_table.m_save->Clicked();
    EXPECT_EQ(boxTexts(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(stored(kChangedIds), kSaved);
}

// The server ends the program's session (an administrator, a restarted backend) after the edits:
// the save connects again and writes them, without a word to the user but the usual one.
TEST_P(SheetFault, SessionEndedBetweenTheEditsAndTheSaveTheSaveConnectsAgainAndWritesEachChangeOnce) {
    WColumn* sheet = openSheet(server->dsn());
    ASSERT_NE(sheet, nullptr);
    makeChanges(sheet);
    ASSERT_TRUE(server->endSession(*f().state().SQLCA.connection()));
    save();
    expectSavedOnce(sheet);
}

// Found before any row came, the lost connection costs the user nothing: the rows are read again at
// once. The save after it works too.
TEST_P(SheetFault, SessionEndedBeforeARetrievalTheRetrievalConnectsAgainAndReadsEveryRow) {
    WColumn* sheet = openSheet(server->dsn());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(server->endSession(*f().state().SQLCA.connection()));
    {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_retrieve->Clicked();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the retrieval did not end";
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
    EXPECT_EQ(sheet->dw_1->RowCount(), kRows);
    EXPECT_EQ(sheet->il_nrow, kRows);
    EXPECT_EQ(f().state().SQLCA.SQLCode, 0);
    EXPECT_EQ(sheet->dw_1->GetItemString(rowOf(sheet->dw_1, 7), 2), "row 7");
    makeChanges(sheet);
    save();
    expectSavedOnce(sheet);
}

// A server that is down at the first save and back for the second: the first says why and keeps
// everything (the picker still will not close over the open sheet), the second writes it all once.
TEST_P(SheetFault, DownAtTheFirstSaveAndBackForTheSecondTheChangesAreWrittenOnce) {
    WColumn* sheet = openSheet(server->dsn());
    ASSERT_NE(sheet, nullptr);
    makeChanges(sheet);
    server->kill();
    save();
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Update Error: ")) << texts[0].toStdString();
    EXPECT_TRUE(saysOneOf(texts[0], sc().lost)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("Connecting to the server again failed")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("No change was lost")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], "Marvolent: Could not save data");
    expectChangesKept(sheet);
    EXPECT_TRUE(f().state().SQLCA.connectionLost());

    f().dialogs().clear();
    ASSERT_NE(f().state().w_table, nullptr);
    EXPECT_FALSE(f().state().w_table->Close());
    EXPECT_EQ(boxTexts(), QStringList{"Marvolent: There is still a table open\nClose all tables, then try again"});
    ASSERT_NE(f().state().w_table, nullptr);

    ASSERT_TRUE(server->start());
    f().dialogs().clear();
    save();
    expectSavedOnce(sheet);
}

// Killed as the COMMIT is sent: the save cannot know whether it was made, so the next one first asks
// the database which of the kept changes it holds. Here the COMMIT never reached the server, so
// nothing is held and everything is sent, once; the test holds whether the asking finds nothing or
// is not there at all.
TEST_P(SheetFault, KilledAtTheCommitTheNextSaveOnceTheServerIsBackWritesEachChangeOnce) {
    Relay relay(*server, {"COMMIT", true, Relay::Action::Kill});
    WColumn* sheet = saveLosingTheCommit(relay);
    ASSERT_NE(sheet, nullptr);
    expectChangesKept(sheet);

    ASSERT_TRUE(server->start());
    f().dialogs().clear();
    save();
    expectSavedOnce(sheet);
}

// The network cut once the server has begun to answer the COMMIT: the commit was made and the
// program cannot tell. The next save must not write anything a second time.
TEST_P(SheetFault, CutAsTheCommitIsAnsweredNothingIsWrittenTwice) {
    Relay relay(*server, {"COMMIT", true, Relay::Action::Cut, 1});
    WColumn* sheet = saveLosingTheCommit(relay);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(stored(kChangedIds), kSaved) << "the commit was made";

    // The next save asks the database first, finds every change there, sends none again, and says so.
    f().dialogs().clear();
    save();
    const QStringList again = boxTexts();
    ASSERT_EQ(again.size(), 2) << again.join("\n").toStdString();
    EXPECT_TRUE(again[0].startsWith("Marvolent: The database already held all 3 kept changes")) << again[0].toStdString();
    EXPECT_EQ(again[1], "Marvolent: Record Saved !");
    EXPECT_EQ(sheet->dw_1->ModifiedCount(), 0);
    EXPECT_FALSE(sheet->dw_1->outcomeUnknown());
    EXPECT_EQ(stored(kChangedIds), kSaved);
    EXPECT_EQ(count(), std::to_string(kRows + 1));
}

// A server that hung during a retrieval the user cancelled, then restarted by its administrator: the
// call left behind ends, and the save made after it connects again and writes every change once.
TEST_P(SheetFault, FrozenThenRestartedTheSaveAfterTheCancelledRetrievalWritesEachChangeOnce) {
    Relay relay(*server, {"never sent", false, Relay::Action::Kill});
    WColumn* sheet = openSheet(relay.dsn());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(cancelWhileFrozen(relay, sheet));
    // A new row: the MariaDB driver kept no row of the cancelled read to edit.
    const long row = sheet->dw_1->InsertRow(0);
    edit(sheet, row, 1, QString::number(kRows + 1));
    edit(sheet, row, 2, "new row");
    server->kill();
    ASSERT_TRUE(server->start());
    f().dialogs().clear();
    save();
    EXPECT_EQ(boxTexts(), QStringList{"Marvolent: Record Saved !"});
    EXPECT_EQ(sheet->dw_1->ModifiedCount(), 0);
    EXPECT_EQ(stored(std::to_string(kRows + 1)), std::vector<std::string>{std::to_string(kRows + 1) + "|new row"});
    EXPECT_EQ(count(), std::to_string(kRows + 1));
}

// The network cut in the middle of a retrieval, the server running on. Rows already shown stay, with
// the reason, and the next retrieval works; a driver that had shown none yet (MariaDB's reads the
// whole result first) reads again at once, and the user sees only the rows.
TEST_P(SheetFault, CutDuringARetrievalTheNextRetrievalWorks) {
    Relay relay(*server, {"never sent", false, Relay::Action::Kill});
    WColumn* sheet = openSheet(relay.dsn());
    ASSERT_NE(sheet, nullptr);
    relay.arm({sc().retrievalSends, false, Relay::Action::Cut, sc().answerBytes});
    auto retrieve = [&] {
        Watchdog watchdog(*server, kBound);
        f().menu().m_table.m_retrieve->Clicked();
        watchdog.disarm();
        EXPECT_FALSE(watchdog.fired()) << "the retrieval did not end";
    };
    retrieve();
    EXPECT_TRUE(relay.fired());
    if (sc().rowsArriveAsFetched) {
        const QStringList texts = boxTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
        EXPECT_TRUE(texts[0].startsWith("Retrieve Error: ")) << texts[0].toStdString();
        EXPECT_TRUE(saysOneOf(texts[0], sc().lost)) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QString("the %1 rows read before the error are kept").arg(sheet->dw_1->RowCount())))
            << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains("Connecting to the server again failed")) << texts[0].toStdString();
        expectRowsUpToTheFault(sheet->dw_1, true);
        EXPECT_FALSE(f().state().SQLCA.connectionLost()) << "connected again for the next call";
        f().dialogs().clear();
        retrieve();
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
    EXPECT_EQ(sheet->dw_1->RowCount(), kRows);
    EXPECT_EQ(sheet->il_nrow, kRows);
    EXPECT_EQ(f().state().SQLCA.SQLCode, 0);
}

// Down at a retrieval, which says why, and at the next, which says why connecting failed; back once
// the sheet was closed: the sheet opened next builds its grid and reads every row on a connection
// made again.
TEST_P(SheetFault, DownAtARetrievalAndBackTheNextSheetOpensAndReadsEveryRow) {
    WColumn* sheet = openSheet(server->dsn());
    ASSERT_NE(sheet, nullptr);
    server->kill();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        f().dialogs().clear();
        {
            Watchdog watchdog(*server, kBound);
            f().menu().m_table.m_retrieve->Clicked();
            watchdog.disarm();
        }
        const QStringList texts = boxTexts();
        ASSERT_EQ(texts.size(), 1) << attempt << ": " << texts.join("\n").toStdString();
        EXPECT_TRUE(texts[0].startsWith("Retrieve Error: ")) << texts[0].toStdString();
        if (attempt == 1) {
            EXPECT_TRUE(saysOneOf(texts[0], sc().lost)) << texts[0].toStdString();
        }
        EXPECT_TRUE(texts[0].contains("Connecting to the server again failed")) << texts[0].toStdString();
        EXPECT_TRUE(f().state().SQLCA.connectionLost());
        EXPECT_EQ(f().state().SQLCA.SQLCode, -1);
        EXPECT_EQ(f().menu().m_table.m_retrieve->toolbaritemtext(), "Retrieve Rows") << attempt;
        EXPECT_EQ(sheet->il_nrow, 0);
    }
    ASSERT_TRUE(sheet->Close());

    ASSERT_TRUE(server->start());
    f().dialogs().clear();
    WColumn* again = f().open(kTable);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
    EXPECT_EQ(again->dw_1->RowCount(), kRows) << again->dw_1->shownError().toStdString();
    EXPECT_FALSE(f().state().SQLCA.connectionLost());
}

const auto caseName = [](const auto& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Servers, SheetFault, ::testing::ValuesIn(serverCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Steps, SaveFault, ::testing::ValuesIn(saveCases()), caseName);

}  // namespace
}  // namespace faults
