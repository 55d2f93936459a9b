#pragma once

#include "runtime/window.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct AppState;

namespace runtime {
class ListBox;
}

// The connect dialog: lists the data sources, tests the login directly through ODBC, opens the table
// picker with the catalog's tables and connects the transaction object.
class WConnect : public runtime::Window {
    Q_OBJECT
public:
    explicit WConnect(AppState& state);
    ~WConnect() override;

    // Opens the dialog as a sheet of the frame.
    static void open(AppState& state);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void connectClicked();
    void cancelClicked();

    AppState& state_;
    QPushButton* default_ = nullptr;
};
