#pragma once

#include <QSize>

#include <memory>

#include "main/kolvantis.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "scripted_dialogs.h"

// A running program with scripted dialogs and a screen of known size.
struct AppFixture {
    explicit AppFixture(QSize screen = {1024, 768}) : app(dialogs) {
        app.state().screenSize = [screen] { return screen; };
        app.create();
        app.open(QString());
    }
    AppState& state() { return app.state(); }
    WUtama& frame() { return *app.frame(); }
    MUtama& menu() { return *app.menu(); }

    ScriptedDialogs dialogs;
    Kolvantis app;
};
