#include "w_add_server.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "odbc/core/data_source_ini.h"
#include "runtime/dialog_fields.h"
#include "runtime/dialogs.h"
#include "runtime/fonts.h"

namespace {

using runtime::named;
using runtime::trimBlanks;

QString defaultPort(odbc::ini::DriverKind kind) {
    switch (kind) {
    case odbc::ini::DriverKind::PostgreSQL: return QStringLiteral("5432");
    case odbc::ini::DriverKind::MariaDB: return QStringLiteral("3306");
    default: return {};
    }
}

}  // namespace

WAddServer::WAddServer(runtime::Dialogs& dialogs, const QStringList& drivers, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("w_add_server"));
    setWindowTitle(QStringLiteral("Add Server"));
    runtime::setBackground(this, QColor(192, 192, 192));

    ddlb_driver = named(new QComboBox(this), "ddlb_driver", QStringLiteral("Driver :"));
    ddlb_driver->addItems(drivers);
    sle_host = named(new QLineEdit(QStringLiteral("localhost"), this), "sle_host", QStringLiteral("Host :"));
    sle_port = named(new QLineEdit(this), "sle_port", QStringLiteral("Port :"));
    sle_database = named(new QLineEdit(this), "sle_database", QStringLiteral("Database :"));
    sle_name = named(new QLineEdit(this), "sle_name", QStringLiteral("Data Source Name :"));
    cb_ok = named(new QPushButton(QStringLiteral("OK"), this), "cb_ok", QStringLiteral("OK"));
    cb_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cb_cancel", QStringLiteral("Cancel"));
    for (QLineEdit* field : {sle_host, sle_port, sle_database, sle_name})
        runtime::setFieldColour(field, Qt::white);

    auto* form = new QFormLayout;
    const auto row = [this, form](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setFont(runtime::windowFont());
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("Driver :"), ddlb_driver);
    row(QStringLiteral("Host :"), sle_host);
    row(QStringLiteral("Port :"), sle_port);
    row(QStringLiteral("Database :"), sle_database);
    row(QStringLiteral("Data Source Name :"), sle_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cb_ok);
    buttons->addWidget(cb_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    cb_ok->setDefault(true);
    cb_cancel->setAutoDefault(false);
    connect(cb_ok, &QPushButton::clicked, this, &WAddServer::okClicked);
    connect(cb_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ddlb_driver, &QComboBox::currentIndexChanged, this, &WAddServer::driverChanged);
    driverChanged();
    resize(sizeHint().expandedTo(QSize(420, 0)));
}

void WAddServer::driverChanged() {
    // The port follows the driver until the user types one of their own.
    const QString port = defaultPort(odbc::ini::driverKind(ddlb_driver->currentText().toStdString()));
    if (sle_port->text().isEmpty() || sle_port->text() == portDefault_)
        sle_port->setText(port);
    portDefault_ = port;
}

void WAddServer::refuse(const std::string& why, QWidget* field) {
    dialogs_.messageBox({QStringLiteral("Marvolent"), QString::fromStdString(why), runtime::MessageIcon::Exclamation});
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

void WAddServer::okClicked() {
    namespace ini = odbc::ini;
    const std::string driver = ddlb_driver->currentText().toStdString();
    const std::string host = trimBlanks(sle_host->text()).toStdString();
    const std::string port = trimBlanks(sle_port->text()).toStdString();
    const std::string database = trimBlanks(sle_database->text()).toStdString();
    const std::string name = trimBlanks(sle_name->text()).toStdString();
    if (driver.empty())
        return refuse("Choose the driver of the server.", ddlb_driver);
    if (std::string why = ini::hostRefusal(host); !why.empty())
        return refuse(why, sle_host);
    if (std::string why = ini::portRefusal(port); !why.empty())
        return refuse(why, sle_port);
    if (std::string why = ini::valueRefusal("The database", database); !why.empty())
        return refuse(why, sle_database);
    if (std::string why = ini::nameRefusal(name); !why.empty())
        return refuse(why, sle_name);
    if (std::string why = ini::nameTakenRefusal(name); !why.empty())
        return refuse(why, sle_name);
    const std::string failed =
        ini::writeUserDataSource(name, driver, ini::serverKeys(ini::driverKind(driver), host, port, database));
    if (!failed.empty()) {
        dialogs_.messageBox({QStringLiteral("Marvolent"), QString::fromStdString(failed), runtime::MessageIcon::StopSign});
        return;
    }
    written_ = QString::fromStdString(name);
    accept();
}
