#include "w_connect.h"

#include <QGridLayout>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/program.h"
#include "grid/transaction.h"
#include "odbc/core/connect_string.h"
#include "odbc/f_sqlerror.h"
#include "runtime/dialog_fields.h"
#include "runtime/dialogs.h"
#include "runtime/fonts.h"
#include "runtime/frame_window.h"
#include "runtime/list_box.h"
#include "runtime/pointer.h"

namespace {

using runtime::named;
using runtime::trimBlanks;

QString connectValue(const QString& value, std::string_view specials = odbc::kTypedValueSpecials) {
    return QString::fromStdString(odbc::connectValue(value.toStdString(), specials));
}

}  // namespace

WConnect::WConnect(Program& program) : program_(program), state_(program.state()) {
    setObjectName(QStringLiteral("w_connect"));
    setWindowTitle(QStringLiteral("Connect to Database"));
    runtime::setBackground(this, QColor(192, 192, 192));
    setSheetStyle({.controlMenu = false, .minimizeBox = false, .maximizeBox = false, .resizable = false});

    // Creation order.
    cb_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cb_cancel", QStringLiteral("Cancel"));
    cb_connect = named(new QPushButton(QStringLiteral("Connect"), this), "cb_connect", QStringLiteral("Connect"));
    sle_pwd = named(new QLineEdit(this), "sle_pwd", QStringLiteral("Password :"));
    sle_uid = named(new QLineEdit(this), "sle_uid", QStringLiteral("User ID :"));
    st_3 = named(new QLabel(QStringLiteral("Password :"), this), "st_3", QStringLiteral("Password :"));
    st_2 = named(new QLabel(QStringLiteral("User ID :"), this), "st_2", QStringLiteral("User ID :"));
    st_1 = named(new QLabel(QStringLiteral("Select Data Source Name"), this), "st_1",
                 QStringLiteral("Select Data Source Name"));
    lb_dsn = named(new runtime::ListBox(this), "lb_dsn", QStringLiteral("Select Data Source Name"));

    sle_pwd->setEchoMode(QLineEdit::Password);
    for (QWidget* white : {static_cast<QWidget*>(sle_pwd), static_cast<QWidget*>(sle_uid),
                           static_cast<QWidget*>(lb_dsn)})
        runtime::setFieldColour(white, Qt::white);
    st_1->setBuddy(lb_dsn);
    st_2->setBuddy(sle_uid);
    st_3->setBuddy(sle_pwd);
    for (QPushButton* button : {cb_cancel, cb_connect})
        button->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(st_1, 0, 0);
    layout->addWidget(lb_dsn, 1, 0, 7, 1);
    layout->addWidget(st_2, 0, 1);
    layout->addWidget(sle_uid, 1, 1);
    layout->addWidget(st_3, 2, 1);
    layout->addWidget(sle_pwd, 3, 1);
    layout->setRowStretch(4, 1);
    layout->addWidget(cb_connect, 5, 1, Qt::AlignRight);
    layout->addWidget(cb_cancel, 6, 1, Qt::AlignRight);
    layout->setColumnStretch(0, 1);

    setTabOrder(lb_dsn, sle_uid);
    setTabOrder(sle_uid, sle_pwd);
    setTabOrder(sle_pwd, cb_connect);
    setTabOrder(cb_connect, cb_cancel);

    for (QWidget* child : {static_cast<QWidget*>(lb_dsn), static_cast<QWidget*>(sle_uid),
                           static_cast<QWidget*>(sle_pwd)})
        child->installEventFilter(this);
    connect(lb_dsn, &QListWidget::itemSelectionChanged, this, &WConnect::selectionChanged);
    connect(cb_connect, &QPushButton::clicked, this, &WConnect::connectClicked);
    connect(cb_cancel, &QPushButton::clicked, this, &WConnect::cancelClicked);
    buildDataSourceMenu();
    Resize(2100, 1050);
}

WConnect::~WConnect() = default;

void WConnect::open(Program& program) {
    auto* dialog = new WConnect(program);
    AppState& state = program.state();
    state.w_connect = dialog;
    // A closed window no longer answers to its class's reference, even before it is deleted.
    connect(dialog, &Window::windowClosed, dialog, [&state] { state.w_connect = nullptr; });
    program.frame()->OpenSheet(dialog, 2, runtime::Arrangement::Layer);
}

bool WConnect::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && default_) {
            default_->click();
            return true;
        }
    }
    return Window::eventFilter(watched, event);
}

void WConnect::openStep() {
    OdbcFunctions& odbc = state_.odbc;
    if (odbc.SQLAllocEnv() == -1) {
        f_sqlerror(state_, QStringLiteral("AllocEnv"));
    } else {
        QString ls_dsn, ls_description;
        while (odbc.SQLDataSources(SQL_FETCH_NEXT, ls_dsn, ls_description) == 0)
            lb_dsn->AddItem(ls_dsn);
    }
    program_.menu()->m_file.m_connect->setEnabled(false);
    // The list is first in the tab order: a keyboard user starts there.
    lb_dsn->setFocus();
    if (lb_dsn->TotalItems() == 0)
        state_.dialogs.messageBox({QStringLiteral("Marvolent"),
                                   QStringLiteral("Run ODBC Administrator to create Data Source Name\n"
                                                  "then run Marvolent again"),
                                   runtime::MessageIcon::Exclamation});
}

void WConnect::selectionChanged() {
    sle_uid->setText(QString());
    sle_pwd->setText(QString());
    state_.odbc.SQLDisconnect();
    cb_connect->setEnabled(true);
    sle_uid->setFocus();
    default_ = cb_connect;
    cb_connect->setDefault(true);
}

void WConnect::connectClicked() {
    runtime::SetPointer busy(runtime::Pointer::HourGlass);
    OdbcFunctions& odbc = state_.odbc;
    QString ls_table, ls_catalog, ls_schema, ls_dbase;

    state_.gs_dsn = trimBlanks(lb_dsn->SelectedItem());
    if (state_.gs_dsn.isEmpty()) {
        state_.dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("You must select a Data Source Name first"),
                                   runtime::MessageIcon::Exclamation});
        return;
    }
    state_.gs_uid = trimBlanks(sle_uid->text());
    state_.gs_pwd = trimBlanks(sle_pwd->text());

    if (odbc.SQLAllocConnect() < 0)
        return f_sqlerror(state_, QStringLiteral("SQLAllocConnect"));
    if (odbc.SQLConnect(state_.gs_dsn, state_.gs_uid, state_.gs_pwd) < 0)
        return f_sqlerror(state_, QStringLiteral("SQLConnect"));


    if (odbc.SQLAllocStmt() < 0)
        return f_sqlerror(state_, QStringLiteral("SQLAllocStmt"));
    if (odbc.SQLTables(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("'TABLE','VIEW'")) < 0) {
        f_sqlerror(state_, QStringLiteral("SQLTables"));
        odbc.SQLFreeStmt(SQL_CLOSE);
        return;
    }
    // The catalog and schema of each table go with its name, so a table of another schema or database
    // opens as well as one of the current.
    if (odbc.SQLBindCol(3, &ls_table) < 0) {
        f_sqlerror(state_, QStringLiteral("SQLBindCol"));
        odbc.SQLFreeStmt(SQL_CLOSE);
    } else {
        odbc.SQLBindCol(1, &ls_catalog);
        odbc.SQLBindCol(2, &ls_schema);
    }

    // The picker opens first; the catalog's rows are fetched into its list.
    runtime::Window* picker = program_.openTablePicker([&] {
        QList<TableEntry> entries;
        while (odbc.SQLFetch() == 0)
            entries.append({ls_catalog, ls_schema, ls_table});
        return entries;
    });
    odbc.SQLFreeStmt(SQL_CLOSE);

    if (odbc.SQLGetInfo(SQL_DATABASE_NAME, ls_dbase) < 0) {
        f_sqlerror(state_, QStringLiteral("SQLGetInfo"));
        odbc.SQLFreeStmt(SQL_CLOSE);
    }
    if (picker)
        picker->setTitle(QStringLiteral("Connected as ") + state_.gs_uid + QStringLiteral("@") + ls_dbase);
    // The direct connection is done with the catalog. Its login, just proved, is the transaction
    // object's: it is handed over rather than dropped and made again, which on a big catalog is most
    // of the time Connect takes.
    OdbcFunctions::LiveConnection live = odbc.releaseConnection();
    odbc.SQLDisconnect();
    Close();

    grid::Transaction& sqlca = state_.SQLCA;
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.AutoCommit = false;
    // Typed values are quoted so that none can add or change an attribute of the connection.
    sqlca.DBParm = grid::dbparmOf(QStringLiteral("DSN=") + connectValue(state_.gs_dsn, odbc::kDsnSpecials) +
                                  QStringLiteral(";UID=") + connectValue(state_.gs_uid) + QStringLiteral(";PWD=") +
                                  connectValue(state_.gs_pwd) + QStringLiteral(";"));
    if (!live.connection || sqlca.Adopt(std::move(live.environment), std::move(live.connection)) != 0)
        sqlca.Connect();
    if (sqlca.SQLCode != 0)
        state_.dialogs.messageBox({QStringLiteral("Error"), QStringLiteral("Failed connect to Database, ") + sqlca.SQLErrText,
                                   runtime::MessageIcon::StopSign});
}

void WConnect::cancelClicked() {
    state_.odbc.SQLDisconnect();
    state_.odbc.SQLFreeEnv();
    program_.menu()->m_file.m_connect->setEnabled(true);
    Close();
}
