#pragma once

#include "runtime/window.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class Program;
struct AppState;

namespace runtime {
class ListBox;
}

// The connect dialog: lists the data sources, tests the login directly through ODBC, opens the table
// picker with the catalog's tables and connects the transaction object.
class WConnect : public runtime::Window {
    Q_OBJECT
public:
    explicit WConnect(Program& program);
    ~WConnect() override;

    // Opens the dialog as a sheet of the frame.
    static void open(Program& program);

    void openStep() override;

    QPushButton* cb_cancel;
    QPushButton* cb_connect;
    QLineEdit* sle_pwd;
    QLineEdit* sle_uid;
    QLabel* st_3;
    QLabel* st_2;
    QLabel* st_1;
    runtime::ListBox* lb_dsn;

    // The button Enter presses; none until a data source is selected.
    QPushButton* defaultButton() const { return default_; }

    // The data-source commands of the list's context menu (w_connect_sources.cpp). Adding writes a user
    // data source, lists the data sources anew and selects it, as a click would.
    void addSqliteFile();
    void addServer();
    void removeDataSource();
    // The context menu, its states brought up to date, as it would pop up; not shown.
    QMenu* dataSourceMenu();
    QAction* dataSourceAction(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void connectClicked();
    void cancelClicked();
    void buildDataSourceMenu();
    void popupDataSourceMenu(const QPoint& global);
    // Lists the data sources anew and selects the one named (none for an empty name).
    void listDataSources(const QString& select);
    void refuse(const QString& why, bool failure = false);

    Program& program_;
    AppState& state_;
    QPushButton* default_ = nullptr;
    QMenu* dataSourceMenu_ = nullptr;
    QList<QAction*> dataSourceActions_;
};
