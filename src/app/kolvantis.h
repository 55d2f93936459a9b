#pragma once

#include <QString>

#include <memory>

#include "app/app_state.h"

// The application object: names the application, holds the globals and opens the frame.
class Kolvantis {
public:
    explicit Kolvantis(runtime::Dialogs& dialogs);
    ~Kolvantis();

    // Create step: the application's name and the standard objects.
    void create();
    // Open step: the toolbar and status-line defaults, then the frame. The command line is not read.
    void open(const QString& commandline);
    // Destroy step: releases the standard objects. No ODBC handle is released here.
    void destroy();

    AppState& state() { return state_; }
    const QString& appname() const { return appname_; }
    bool toolbarusercontrol() const { return toolbarusercontrol_; }
    const QString& microhelpdefault() const { return microhelpdefault_; }

private:
    AppState state_;
    QString appname_;
    bool toolbarusercontrol_ = true;
    QString microhelpdefault_;
    std::unique_ptr<class WUtama> frame_;
};
