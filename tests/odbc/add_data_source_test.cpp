// The connect dialog's own data sources, driven as a user drives them: the list's context menu (right
// button, Menu key, Shift+F10) and shortcuts, the file dialog and the server dialog answered by script,
// typing into the server dialog, then connecting through the dialog and removing the source again.
// What was written is read back by the real odbcinst.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "qt_printers.h"

#include "app_fixture.h"
#include "odbc/w_add_server.h"
#include "odbc/w_connect.h"
#include "source.h"
#include "runtime/list_box.h"
#include "runtime/menu_binder.h"
#include "table/w_table.h"

namespace {

using testenv::IniFile;

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The lines odbcinst prints for a data source, less its [name] line; empty when it lists none.
std::vector<std::string> odbcinstKeys(const QString& name) {
    int status = -1;
    std::istringstream out(testenv::odbcinst({"-q", "-s", "-n", name.toStdString()}, &status));
    std::vector<std::string> lines;
    if (status != 0) return lines;
    std::string line;
    std::getline(out, line);
    while (std::getline(out, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool odbcinstLists(const QString& name) {
    std::istringstream out(testenv::odbcinst({"-q", "-s"}));
    for (std::string line; std::getline(out, line);)
        if (line == "[" + name.toStdString() + "]") return true;
    return false;
}

enum class How { RightButton, MenuKey, ShiftF10, Shortcut };

// What a user types into the server dialog.
struct ServerEntry {
    QString driverKey;  // the letter that picks the driver in its list
    QString host, port, database, name;
};

void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

void fill(WAddServer& dialog, const ServerEntry& e) {
    // The dialog takes the keyboard a turn of the event loop after it shows.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    dialog.ddlb_driver->setFocus();
    QTest::keyClicks(dialog.ddlb_driver, e.driverKey);
    retype(dialog.sle_host, e.host);
    retype(dialog.sle_port, e.port);
    retype(dialog.sle_database, e.database);
    retype(dialog.sle_name, e.name);
}

class DataSourceCommands : public ::testing::Test {
protected:
    // Destroyed last: the ini files are put back once the program is gone.
    testenv::KeptIniFiles kept;
    QTemporaryDir dir;
    AppFixture f;
    WConnect* dialog = nullptr;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        f.frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
        openDialog();
    }

    // The window manager hands the frame back its activation once a dialog over it has gone.
    void backToFrame() {
        if (QApplication::activeWindow() == &f.frame()) return;
        f.frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &f.frame(); }));
    }

    void openDialog() {
        f.menu().m_file.m_connect->Clicked();
        dialog = f.state().w_connect;
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents();
    }

    QMenu* popup(How how) {
        QWidget* list = dialog->lb_dsn;
        list->setFocus();
        switch (how) {
        case How::RightButton: {
            // As the window system turns a right click into a request for the menu.
            // On the selected data source, or below the last one when none is.
            QWidget* viewport = dialog->lb_dsn->viewport();
            const QList<QListWidgetItem*> selected = dialog->lb_dsn->selectedItems();
            const QPoint at = selected.isEmpty() ? QPoint(10, viewport->height() - 4)
                                                 : dialog->lb_dsn->visualItemRect(selected.front()).center();
            QTest::mousePress(viewport, Qt::RightButton, {}, at);
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &request);
            QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
            break;
        }
        case How::MenuKey: QTest::keyClick(list, Qt::Key_Menu); break;
        case How::ShiftF10: QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); break;
        case How::Shortcut: return nullptr;
        }
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Runs a command as the user would: through the menu opened one way, or by its shortcut.
    void run(const char* command, How how) {
        backToFrame();
        if (how == How::Shortcut) {
            QAction* action = dialog->dataSourceAction(QString::fromLatin1(command));
            ASSERT_NE(action, nullptr);
            QWidget* target = action->shortcutContext() == Qt::WidgetShortcut ? static_cast<QWidget*>(dialog->lb_dsn)
                                                                               : dialog->sle_uid;
            target->setFocus();
            const QKeySequence key = action->shortcut();
            QTest::keySequence(target, key);
            return;
        }
        QMenu* menu = popup(how);
        ASSERT_NE(menu, nullptr) << "the context menu did not open";
        ASSERT_EQ(menu->objectName(), "dsn_context_menu");
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(command)) action = a;
        ASSERT_NE(action, nullptr) << command;
        ASSERT_TRUE(action->isEnabled()) << command;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    void clickItem(const QString& name) {
        const auto found = dialog->lb_dsn->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        dialog->lb_dsn->scrollToItem(found.front());
        QTest::mouseClick(dialog->lb_dsn->viewport(), Qt::LeftButton, {},
                          dialog->lb_dsn->visualItemRect(found.front()).center());
        ASSERT_EQ(dialog->lb_dsn->SelectedItem(), name);
    }

    // From the selected data source: the user id, Tab, the password, Enter.
    void connectAs(const testenv::Login& login) {
        backToFrame();
        ASSERT_EQ(QApplication::focusWidget(), dialog->sle_uid) << "selecting moves on to the user id";
        QTest::keyClicks(dialog->sle_uid, QString::fromStdString(login.uid));
        QTest::keyClick(dialog->sle_uid, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog->sle_pwd);
        QTest::keyClicks(dialog->sle_pwd, QString::fromStdString(login.pwd));
        QTest::keyClick(dialog->sle_pwd, Qt::Key_Return);
    }

    // Removes a data source through the list: a click on it, the command, Yes.
    void remove(const QString& name, How how) {
        clickItem(name);
        f.dialogs.clear();
        f.dialogs.answerMessageBoxes({1});
        run("dsn_remove", how);
        const auto boxes = f.dialogs.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Remove the data source \"%1\"?\nIts database stays as it is.").arg(name));
        EXPECT_EQ(boxes[0].buttons, runtime::MessageButtons::YesNo);
        EXPECT_EQ(boxes[0].defaultButton, 2) << "Enter keeps it";
    }
};

struct AddCase {
    const char* label;
    How how;
    bool server;
    const char* kind;  // "sqlite new", "sqlite existing", "postgresql", "mariadb"
};

class AddEachKind : public DataSourceCommands, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddEachKind, AddsConnectsThroughTheDialogAndRemoves) {
    const AddCase& c = GetParam();
    const std::string kind = c.kind;
    const std::string systemBefore = testenv::readIniFile(IniFile::System);
    QString name, file, table;
    testenv::Login login;
    std::vector<std::string> expected;
    f.dialogs.clear();

    if (!c.server) {
        file = dir.filePath(kind == "sqlite new" ? "Fresh Orders.sqlite" : "kept rows.db");
        name = kind == "sqlite new" ? "Fresh Orders" : "kept rows";
        if (kind == "sqlite existing") {
            // A database another program made, with a table of its own.
            table = "kept_rows";
            testenv::ScopedDsn maker("Maker of kept rows", {{"Driver", testenv::kSqliteDriver}, {"Database", file.toStdString()}});
            const Source other{"kept rows", Dbms::SQLite, "Maker of kept rows", [] { return testenv::Login{}; }};
            ASSERT_TRUE(exec(other, {"CREATE TABLE kept_rows(id INTEGER PRIMARY KEY, note TEXT)"}));
        }
        expected = {"Driver=SQLite3", "Database=" + file.toStdString(), "StepAPI=1", "NoCreat=1"};
        f.dialogs.answerOpenFile(file);
        run("dsn_add_sqlite", c.how);
        ASSERT_EQ(f.dialogs.shown().size(), 1u);
        EXPECT_EQ(f.dialogs.shown()[0].kind, ScriptedDialogs::Shown::Kind::OpenFile);
        EXPECT_EQ(f.dialogs.shown()[0].title, "Add SQLite File");
        EXPECT_TRUE(f.dialogs.shown()[0].mayCreate) << "a new file's name may be typed";
        EXPECT_TRUE(QFile::exists(file));
    } else {
        const bool pg = kind == "postgresql";
        login = pg ? postgres().login() : mariadb().login();
        const std::string host = pg ? envOr("MARVOLENT_PG_HOST", "127.0.0.1") : envOr("MARVOLENT_MARIADB_HOST", "127.0.0.1");
        const std::string port = pg ? envOr("MARVOLENT_PG_PORT", "55432") : envOr("MARVOLENT_MARIADB_PORT", "53306");
        const std::string db = pg ? envOr("MARVOLENT_PG_DATABASE", "marvolent_test") : envOr("MARVOLENT_MARIADB_DATABASE", "marvolent_test");
        name = QStringLiteral("Via %1").arg(c.label);
        table = QStringLiteral("probe_%1").arg(QString::fromLatin1(c.label).toLower());
        ASSERT_TRUE(exec(pg ? postgres() : mariadb(), {"DROP TABLE IF EXISTS " + table, "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY)"}));
        expected = pg ? std::vector<std::string>{"Driver=PostgreSQL Unicode", "Servername=" + host, "Port=" + port,
                                                 "Database=" + db, "UseDeclareFetch=1", "Fetch=1000"}
                      : std::vector<std::string>{"Driver=MariaDB Unicode", "SERVER=" + host, "PORT=" + port,
                                                 "DATABASE=" + db, "OPTION=2"};
        const ServerEntry entry{pg ? "P" : "M", QString::fromStdString(host), QString::fromStdString(port),
                                QString::fromStdString(db), "  " + name + " "};
        f.dialogs.whenModal([&](QDialog& d) {
            auto* server = dynamic_cast<WAddServer*>(&d);
            EXPECT_NE(server, nullptr);
            if (!server) return 0;
            EXPECT_EQ(server->windowTitle(), "Add Server");
            QStringList drivers;
            for (int i = 0; i < server->ddlb_driver->count(); ++i) drivers << server->ddlb_driver->itemText(i);
            EXPECT_EQ(drivers, (QStringList{testenv::kPostgresDriver, testenv::kMariaDbDriver}))
                << "the installed drivers for servers";
            fill(*server, entry);
            EXPECT_EQ(server->ddlb_driver->currentText(), pg ? testenv::kPostgresDriver : testenv::kMariaDbDriver);
            QTest::keyClick(server->sle_name, Qt::Key_Return);
            return server->result();
        });
        run("dsn_add_server", c.how);
        ASSERT_EQ(f.dialogs.shown().size(), 1u) << f.dialogs.shown().back().message.text.toStdString();
        EXPECT_EQ(f.dialogs.shown()[0].objectName, "w_add_server");
    }
    f.dialogs.expectAllUsed();

    // Listed, selected, and the user id next; written where the driver manager reads it, with no password.
    EXPECT_EQ(dialog->lb_dsn->SelectedItem(), name);
    EXPECT_EQ(dialog->lb_dsn->findItems(name, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(dialog->defaultButton(), dialog->cb_connect);
    EXPECT_TRUE(odbcinstLists(name));
    EXPECT_EQ(odbcinstKeys(name), expected);
    const std::string user = testenv::readIniFile(IniFile::User);
    for (const char* secret : {"PWD", "Password", "marvolent-test"})
        EXPECT_EQ(user.find(secret), std::string::npos) << secret;
    EXPECT_EQ(testenv::readIniFile(IniFile::System), systemBefore);

    connectAs(login);
    WTable* picker = f.state().w_table;
    ASSERT_NE(picker, nullptr) << (f.dialogs.messageBoxes().empty() ? "" : f.dialogs.messageBoxes()[0].text.toStdString());
    EXPECT_EQ(f.state().gs_dsn, name);
    EXPECT_TRUE(f.state().SQLCA.connected());
    EXPECT_EQ(f.state().SQLCA.DBParm, QStringLiteral("Connectstring='DSN=%1;UID=%2;PWD=%3;'")
                                          .arg(name, QString::fromStdString(login.uid), QString::fromStdString(login.pwd)));
    if (table.isEmpty())
        EXPECT_EQ(picker->lb_table->TotalItems(), 0) << "a new, empty database";
    else
        EXPECT_EQ(picker->lb_table->findItems(table, Qt::MatchExactly).size(), 1) << table.toStdString();
    EXPECT_TRUE(picker->windowTitle().endsWith(c.server ? QStringLiteral("@marvolent_test") : "@" + file))
        << picker->windowTitle().toStdString();
    QTest::mouseClick(picker->cb_cancel, Qt::LeftButton);
    ASSERT_EQ(f.state().w_table, nullptr);

    openDialog();
    remove(name, c.how);
    EXPECT_TRUE(dialog->lb_dsn->findItems(name, Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(odbcinstLists(name));
    EXPECT_TRUE(odbcinstLists(sqlite().dsn)) << "the others stay";
    if (!c.server) {
        EXPECT_TRUE(QFile::exists(file)) << "the database file stays";
    }
    EXPECT_EQ(testenv::readIniFile(IniFile::System), systemBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AddEachKind,
    ::testing::Values(AddCase{"SqliteNewFileByRightButton", How::RightButton, false, "sqlite new"},
                      AddCase{"SqliteExistingFileByShortcut", How::Shortcut, false, "sqlite existing"},
                      AddCase{"PostgreSqlByMenuKey", How::MenuKey, true, "postgresql"},
                      AddCase{"MariaDbByShiftF10", How::ShiftF10, true, "mariadb"},
                      AddCase{"MariaDbByShortcut", How::Shortcut, true, "mariadb"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DataSourceCommands, TheMenuListsItsCommandsWithTheirKeys) {
    QMenu* menu = popup(How::RightButton);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + " " + a->shortcut().toString() + (a->isEnabled() ? "" : " (greyed)"));
    EXPECT_EQ(entries, (QStringList{"Add SQLite file... Ctrl+O", "Add server... Ctrl+N", "-",
                                    "Remove data source Del (greyed)"}))
        << "Remove needs a selected data source";
    menu->close();
    clickItem(sqlite().dsn);
    EXPECT_TRUE(dialog->dataSourceMenu()->actions().back()->isEnabled());
    // The dialog itself is as it was.
    EXPECT_EQ(dialog->windowTitle(), "Connect to Database");
    EXPECT_EQ(dialog->st_1->text(), "Select Data Source Name");
    EXPECT_EQ(dialog->cb_connect->text(), "Connect");
    EXPECT_EQ(dialog->cb_cancel->text(), "Cancel");
}

struct ServerRefusal {
    const char* label;
    ServerEntry entry;
    QString paste;      // pasted into the name at its end, for what cannot be typed
    const char* says;   // a part of the box's text
    const char* field;  // where the cursor goes back
};

TEST_F(DataSourceCommands, RefusesBadServerValuesAndTakenNamesAndKeepsTheDialogOpen) {
    testenv::ScopedDsn machine("Machine Wide", {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}},
                               IniFile::System);
    const ServerEntry ok{"P", "127.0.0.1", "55432", "marvolent_test", "Fine Name"};
    const auto with = [&ok](auto change) {
        ServerEntry e = ok;
        change(e);
        return e;
    };
    const ServerRefusal cases[] = {
        {"opening bracket", with([](ServerEntry& e) { e.name = "My[Server"; }), {}, "[ ] { }", "sle_name"},
        {"closing bracket", with([](ServerEntry& e) { e.name = "Server]"; }), {}, "[ ] { }", "sle_name"},
        {"semicolon", with([](ServerEntry& e) { e.name = "a;DRIVER=x"; }), {}, "[ ] { }", "sle_name"},
        {"equals", with([](ServerEntry& e) { e.name = "a=b"; }), {}, "[ ] { }", "sle_name"},
        {"line break", with([](ServerEntry& e) { e.name = "two"; }), "\n[Lines]", "line break", "sle_name"},
        {"too long", with([](ServerEntry& e) { e.name = QString(33, 'n'); }), {}, "at most 32 bytes", "sle_name"},
        {"no name", with([](ServerEntry& e) { e.name = ""; }), {}, "Type a name", "sle_name"},
        {"a test source's name in another case", with([](ServerEntry& e) { e.name = "marvolent test SQLITE"; }), {},
         "named \"Marvolent Test SQLite\" already", "sle_name"},
        {"a system source's name", with([](ServerEntry& e) { e.name = "Machine Wide"; }), {}, "(a system data source)",
         "sle_name"},
        {"port with a letter", with([](ServerEntry& e) { e.port = "55a32"; }), {}, "1 to 65535", "sle_port"},
        {"port too high", with([](ServerEntry& e) { e.port = "70000"; }), {}, "1 to 65535", "sle_port"},
        {"no host", with([](ServerEntry& e) { e.host = ""; }), {}, "Type the host", "sle_host"},
        {"two words for a host", with([](ServerEntry& e) { e.host = "db host"; }), {}, "may not hold blanks", "sle_host"},
    };
    const std::string user = testenv::readIniFile(IniFile::User);
    const std::string system = testenv::readIniFile(IniFile::System);
    const int listed = dialog->lb_dsn->TotalItems();
    for (const ServerRefusal& c : cases) {
        SCOPED_TRACE(c.label);
        f.dialogs.clear();
        bool stayed = false;
        QString focus, kept;
        f.dialogs.whenModal([&](QDialog& d) {
            auto& server = dynamic_cast<WAddServer&>(d);
            fill(server, c.entry);
            if (!c.paste.isEmpty()) {
                QApplication::clipboard()->setText(c.paste);
                server.sle_name->setFocus();
                QTest::keyClick(server.sle_name, Qt::Key_End);
                QTest::keyClick(server.sle_name, Qt::Key_V, Qt::ControlModifier);
                EXPECT_TRUE(server.sle_name->text().contains('\n')) << "the paste kept its line break";
            }
            kept = server.sle_name->text();
            QTest::keyClick(server.sle_name, Qt::Key_Return);
            stayed = server.isVisible();
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            EXPECT_EQ(server.sle_name->text(), kept) << "what was typed stays";
            QTest::keyClick(&server, Qt::Key_Escape);
            return 0;
        });
        run("dsn_add_server", How::Shortcut);
        EXPECT_TRUE(stayed) << "the dialog stays open for a correction";
        EXPECT_EQ(focus, c.field);
        const auto boxes = f.dialogs.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Marvolent");
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.says))) << boxes[0].text.toStdString();
        EXPECT_EQ(testenv::readIniFile(IniFile::User), user) << "nothing written";
        EXPECT_EQ(testenv::readIniFile(IniFile::System), system);
        EXPECT_EQ(dialog->lb_dsn->TotalItems(), listed) << "the list as it was";
    }
    f.dialogs.expectAllUsed();
}

TEST_F(DataSourceCommands, RefusesFilesThatCannotBeASqliteDatabaseAndSelectsOneAlreadyThere) {
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some notes, not a database\n");
    text.close();
    struct Case {
        const char* label;
        QString path;
        const char* says;  // "" when no box
    };
    const Case cases[] = {
        {"a line break", dir.filePath("two\nlines.sqlite"), "line break"},
        {"a folder", dir.path(), "is a folder"},
        {"a text file", text.fileName(), "is not a SQLite database"},
        {"a folder not there", dir.filePath("missing/new.sqlite"), "could not be made"},
        {"cancelled", QString(), ""},
    };
    const std::string user = testenv::readIniFile(IniFile::User);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        f.dialogs.clear();
        f.dialogs.answerOpenFile(c.path);
        run("dsn_add_sqlite", How::Shortcut);
        const auto boxes = f.dialogs.messageBoxes();
        if (*c.says) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.says))) << boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(testenv::readIniFile(IniFile::User), user) << "nothing written";
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("two\nlines.sqlite"))) << "no file made for a refused path";

    // The user ini cannot be written: the new file made for it goes again.
    const std::string real = testenv::odbcIniPath();
    setenv("ODBCINI", "/nonexistent-marvolent-dir/odbc.ini", 1);
    f.dialogs.clear();
    f.dialogs.answerOpenFile(dir.filePath("unwritten.sqlite"));
    run("dsn_add_sqlite", How::Shortcut);
    setenv("ODBCINI", real.c_str(), 1);
    ASSERT_EQ(f.dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(f.dialogs.messageBoxes()[0].text, "The folder of /nonexistent-marvolent-dir/odbc.ini does not exist.");
    EXPECT_EQ(f.dialogs.messageBoxes()[0].icon, runtime::MessageIcon::StopSign);
    EXPECT_FALSE(QFile::exists(dir.filePath("unwritten.sqlite")));

    // The file a data source already opens: that one is selected, none added.
    f.dialogs.clear();
    f.dialogs.answerOpenFile(QString::fromStdString(testenv::sqliteDatabasePath()));
    run("dsn_add_sqlite", How::RightButton);
    EXPECT_TRUE(f.dialogs.messageBoxes().empty());
    EXPECT_EQ(dialog->lb_dsn->SelectedItem(), sqlite().dsn);
    EXPECT_EQ(testenv::readIniFile(IniFile::User), user);

    // A file named like a data source there is gets a name of its own.
    const QString twin = dir.filePath(QStringLiteral("%1.sqlite").arg(sqlite().dsn));
    f.dialogs.answerOpenFile(twin);
    run("dsn_add_sqlite", How::Shortcut);
    EXPECT_EQ(dialog->lb_dsn->SelectedItem(), QStringLiteral("%1 2").arg(sqlite().dsn));
    EXPECT_EQ(odbcinstKeys(QStringLiteral("%1 2").arg(sqlite().dsn)).at(1), "Database=" + twin.toStdString());
}

TEST_F(DataSourceCommands, RemovesOnlyUserSourcesAndAsksFirst) {
    testenv::ScopedDsn machine("Shared Source", {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}},
                               IniFile::System);
    testenv::ScopedDsn mine("Mine To Keep", {{"Driver", testenv::kSqliteDriver}, {"Database", "/nonexistent"}});
    // The list is read as the dialog opens.
    dialog->cb_cancel->click();
    openDialog();
    const std::string system = testenv::readIniFile(IniFile::System);
    const std::string user = testenv::readIniFile(IniFile::User);

    // Nothing selected.
    dialog->lb_dsn->clearSelection();
    f.dialogs.clear();
    run("dsn_remove", How::Shortcut);
    ASSERT_EQ(f.dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(f.dialogs.messageBoxes()[0].text, "You must select a Data Source Name first");

    // A system source: refused, saying why, without asking.
    clickItem("Shared Source");
    f.dialogs.clear();
    run("dsn_remove", How::MenuKey);
    auto boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, runtime::MessageButtons::Ok);
    EXPECT_TRUE(boxes[0].text.startsWith("\"Shared Source\" is a system data source, set up for every user of this machine in " +
                                         QString::fromStdString(testenv::iniFilePath(IniFile::System))))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(testenv::odbcIniPath()))) << boxes[0].text.toStdString();
    EXPECT_EQ(testenv::readIniFile(IniFile::System), system);
    EXPECT_TRUE(odbcinstLists("Shared Source"));

    // Answered No: it stays.
    clickItem("Mine To Keep");
    f.dialogs.clear();
    f.dialogs.answerMessageBoxes({2});
    run("dsn_remove", How::RightButton);
    EXPECT_EQ(f.dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(testenv::readIniFile(IniFile::User), user);
    EXPECT_EQ(dialog->lb_dsn->findItems("Mine To Keep", Qt::MatchExactly).size(), 1);

    // Yes: it goes, and its name cannot come back while the program runs.
    remove("Mine To Keep", How::Shortcut);
    EXPECT_FALSE(odbcinstLists("Mine To Keep"));
    f.dialogs.clear();
    f.dialogs.whenModal([&](QDialog& d) {
        auto& server = dynamic_cast<WAddServer&>(d);
        fill(server, {"P", "127.0.0.1", "55432", "marvolent_test", "Mine To Keep"});
        QTest::keyClick(server.sle_name, Qt::Key_Return);
        QTest::keyClick(&server, Qt::Key_Escape);
        return 0;
    });
    run("dsn_add_server", How::Shortcut);
    boxes = f.dialogs.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("was removed while Marvolent runs")) << boxes[0].text.toStdString();
    EXPECT_FALSE(odbcinstLists("Mine To Keep"));
}

}  // namespace
