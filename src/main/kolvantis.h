#pragma once

#include <QString>

#include <memory>

#include "app/app_state.h"
#include "app/program.h"
#include "app/w_utama.h"

// The application object: names the application, holds the globals, opens the frame, and makes
// every window of the program, each handed this as its Program.
class Kolvantis final : public Program {
public:
    explicit Kolvantis(runtime::Dialogs& dialogs);
    ~Kolvantis();

    // Create step: the application's name and the standard objects.
    void create();
    // Open step: the toolbar and status-line defaults, then the frame. The command line is not read.
    void open(const QString& commandline);
    // Destroy step: releases the standard objects. No ODBC handle is released here.
    void destroy();

    const QString& appname() const { return appname_; }
    bool toolbarusercontrol() const { return toolbarusercontrol_; }
    const QString& microhelpdefault() const { return microhelpdefault_; }

    AppState& state() override { return state_; }
    WUtama* frame() override { return frame_.get(); }
    MUtama* menu() override;
    void openConnectDialog() override;
    runtime::Window* openTablePicker(const std::function<QList<TableEntry>()>& readTables) override;
    void openPickedTable() override;
    void listTableAgain(const QString& name) override;
    void openPrintDialog() override;
    void closePrintDialog() override;
    void openAboutBox() override;
    runtime::Window* openQuerySheet(const QString& listedTable) override;

private:
    AppState state_;
    QString appname_;
    bool toolbarusercontrol_ = true;
    QString microhelpdefault_;
    std::unique_ptr<WUtama> frame_;
};
