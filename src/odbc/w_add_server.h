#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace runtime {
class Dialogs;
}

// The small dialog behind "Add server..." of the connect dialog's list: a driver of those installed,
// the host, port and database, and the name the new user data source gets. OK checks every value and
// writes the data source (without any password); a refusal is shown in a box and the dialog stays
// open with what was typed.
class WAddServer : public QDialog {
    Q_OBJECT
public:
    WAddServer(runtime::Dialogs& dialogs, const QStringList& drivers, QWidget* parent = nullptr);

    QComboBox* ddlb_driver;
    QLineEdit* sle_host;
    QLineEdit* sle_port;
    QLineEdit* sle_database;
    QLineEdit* sle_name;
    QPushButton* cb_ok;
    QPushButton* cb_cancel;

    // The name of the data source written; empty until OK succeeded.
    QString writtenName() const { return written_; }

private:
    void driverChanged();
    void okClicked();
    // Shows why a value was refused and puts the cursor back in its field.
    void refuse(const std::string& why, QWidget* field);

    runtime::Dialogs& dialogs_;
    QString written_;
    QString portDefault_;
};
