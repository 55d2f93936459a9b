// The connect dialog's own data sources: added from a SQLite file or a server, removed, on the
// context menu of its list. The dialog's controls and steps are those of w_connect.cpp.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

#include "app/app_state.h"
#include "odbc/core/data_source_ini.h"
#include "odbc/w_add_server.h"
#include "odbc/w_connect.h"
#include "runtime/dialogs.h"
#include "runtime/list_box.h"

namespace {

namespace ini = odbc::ini;

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

std::vector<std::string> driversOf(bool sqlite) {
    std::vector<std::string> found;
    for (const std::string& driver : ini::installedDrivers())
        if ((ini::driverKind(driver) == ini::DriverKind::SQLite) == sqlite)
            found.push_back(driver);
    return found;
}

// Why a chosen file cannot be a SQLite database, making it (empty, which SQLite takes as a new
// database) when it is not there yet; "" when it can. made tells whether it was made here.
QString sqliteFileRefusal(const QString& path, bool& made) {
    made = false;
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a SQLite database file.").arg(path);
    QFile file(path);
    if (!info.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("The file %1 could not be made: %2.").arg(path, file.errorString());
        made = true;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file %1 could not be read: %2.").arg(path, file.errorString());
    const QByteArray header = file.read(16);
    if (!header.isEmpty() && header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("%1 is not a SQLite database.").arg(path);
    return {};
}

}  // namespace

void WConnect::buildDataSourceMenu() {
    dataSourceMenu_ = new QMenu(this);
    dataSourceMenu_->setObjectName(QStringLiteral("dsn_context_menu"));
    struct Command {
        const char* name;
        const char* caption;
        QKeySequence key;
        void (WConnect::*run)();
        QWidget* scope;  // where the shortcut works
    };
    // Delete belongs to the list alone: in the user id and password it deletes typed text.
    const Command commands[] = {
        {"dsn_add_sqlite", "Add SQLite file...", QKeySequence(Qt::CTRL | Qt::Key_O), &WConnect::addSqliteFile, this},
        {"dsn_add_server", "Add server...", QKeySequence(Qt::CTRL | Qt::Key_N), &WConnect::addServer, this},
        {"dsn_remove", "Remove data source", QKeySequence(Qt::Key_Delete), &WConnect::removeDataSource, lb_dsn},
    };
    for (const Command& command : commands) {
        if (command.run == &WConnect::removeDataSource)
            dataSourceMenu_->addSeparator();
        auto* action = new QAction(QString::fromUtf8(command.caption), command.scope);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setShortcut(command.key);
        action->setShortcutContext(command.scope == lb_dsn ? Qt::WidgetShortcut : Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, command.run);
        command.scope->addAction(action);
        dataSourceMenu_->addAction(action);
        dataSourceActions_.append(action);
    }
    // A shortcut of a command the closed menu showed disabled still works; each command checks itself.
    connect(dataSourceMenu_, &QMenu::aboutToHide, this, [this] {
        for (QAction* action : dataSourceActions_)
            action->setEnabled(true);
    });

    lb_dsn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lb_dsn, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupDataSourceMenu(lb_dsn->viewport()->mapToGlobal(at)); });
    auto* open = new QAction(lb_dsn);
    open->setObjectName(QStringLiteral("dsn_open_menu"));
    open->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    open->setShortcutContext(Qt::WidgetShortcut);
    connect(open, &QAction::triggered, this, [this] {
        const QRect item = lb_dsn->visualItemRect(lb_dsn->currentItem());
        const QPoint at = item.isValid() ? item.bottomLeft() : QPoint(4, 4);
        popupDataSourceMenu(lb_dsn->viewport()->mapToGlobal(at));
    });
    lb_dsn->addAction(open);
}

QMenu* WConnect::dataSourceMenu() {
    dataSourceAction(QStringLiteral("dsn_remove"))->setEnabled(!lb_dsn->SelectedItem().isEmpty());
    return dataSourceMenu_;
}

QAction* WConnect::dataSourceAction(const QString& name) const {
    for (QAction* action : dataSourceActions_)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void WConnect::popupDataSourceMenu(const QPoint& global) { dataSourceMenu()->popup(global); }

void WConnect::refuse(const QString& why, bool failure) {
    state_.dialogs.messageBox({QStringLiteral("Marvolent"), why,
                               failure ? runtime::MessageIcon::StopSign : runtime::MessageIcon::Exclamation});
}

void WConnect::listDataSources(const QString& select) {
    lb_dsn->clear();
    OdbcFunctions& odbc = state_.odbc;
    QString ls_dsn, ls_description;
    if (odbc.henv())
        for (int direction = SQL_FETCH_FIRST; odbc.SQLDataSources(direction, ls_dsn, ls_description) == 0;
             direction = SQL_FETCH_NEXT)
            lb_dsn->AddItem(ls_dsn);
    const QList<QListWidgetItem*> found = lb_dsn->findItems(select, Qt::MatchExactly);
    if (!select.isEmpty() && !found.isEmpty()) {
        // Selecting it runs the selection's steps: the user id is next to type.
        lb_dsn->SelectItem(lb_dsn->row(found.front()) + 1);
    } else {
        lb_dsn->setFocus();
    }
}

void WConnect::addSqliteFile() {
    const std::vector<std::string> drivers = driversOf(true);
    if (drivers.empty())
        return refuse(QStringLiteral("No SQLite ODBC driver is installed (the Debian package is libsqliteodbc)."));
    QString path, file;
    const runtime::OpenFileRequest request{QStringLiteral("Add SQLite File"),
                                           QStringLiteral("SQLite databases (*.sqlite *.sqlite3 *.db *.db3);;"
                                                          "All files (*),*.sqlite"),
                                           true};
    if (state_.dialogs.openFile(request, path, file) != 1)
        return;
    if (std::string why = ini::valueRefusal("The file's path", path.toStdString()); !why.empty())
        return refuse(text(why));
    path = QFileInfo(path).absoluteFilePath();
    if (const std::string existing = ini::dataSourceOfFile(path.toStdString()); !existing.empty())
        return listDataSources(text(existing));
    bool made = false;
    if (const QString why = sqliteFileRefusal(path, made); !why.isEmpty())
        return refuse(why);
    const std::string name = ini::freeName(QFileInfo(path).completeBaseName().toStdString());
    const std::string failed = ini::writeUserDataSource(name, drivers.front(), ini::sqliteKeys(path.toStdString()));
    if (!failed.empty()) {
        if (made)
            QFile::remove(path);
        return refuse(text(failed), true);
    }
    listDataSources(text(name));
}

void WConnect::addServer() {
    QStringList drivers;
    for (const std::string& driver : driversOf(false))
        drivers << text(driver);
    if (drivers.isEmpty())
        return refuse(QStringLiteral("No ODBC driver for a server is installed (the Debian packages are "
                                     "odbc-postgresql and odbc-mariadb)."));
    WAddServer dialog(state_.dialogs, drivers, this);
    if (state_.dialogs.runModal(dialog) != QDialog::Accepted || dialog.writtenName().isEmpty())
        return;
    listDataSources(dialog.writtenName());
}

void WConnect::removeDataSource() {
    const QString name = lb_dsn->SelectedItem();
    if (name.isEmpty())
        return refuse(QStringLiteral("You must select a Data Source Name first"));
    const std::vector<std::string> mine = ini::dataSourceNames(ini::Scope::User);
    if (std::find(mine.begin(), mine.end(), name.toStdString()) == mine.end())
        return refuse(text(ini::removeUserDataSource(name.toStdString())));
    const int answer = state_.dialogs.messageBox(
        {QStringLiteral("Marvolent"),
         QStringLiteral("Remove the data source \"%1\"?\nIts database stays as it is.").arg(name),
         runtime::MessageIcon::Question, runtime::MessageButtons::YesNo, 2});
    if (answer != 1)
        return;
    if (const std::string failed = ini::removeUserDataSource(name.toStdString()); !failed.empty())
        return refuse(text(failed), true);
    listDataSources({});
}
