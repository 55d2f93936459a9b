#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "main/kolvantis.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "print/w_print.h"
#include "runtime/window.h"
#include "scripted_dialogs.h"

// The scripted dialogs, keeping the whole save-file request too (its default extension included).
class PrintDialogs : public ScriptedDialogs {
public:
    int saveFile(const runtime::SaveFileRequest& request, QString& path, QString& file) override {
        saveRequests.push_back(request);
        return ScriptedDialogs::saveFile(request, path, file);
    }
    std::vector<runtime::SaveFileRequest> saveRequests;
};

// Stands in for a table sheet: answers the dialog's print-information request with what the test
// sets, and keeps every settings string it is sent instead of printing.
class ProbeSheet : public runtime::Window {
public:
    explicit ProbeSheet(AppState& state) {
        setObjectName(QStringLiteral("probe"));
        addUserEvent(QStringLiteral("ue_infoprt"), [this, &state](const runtime::EventArgs&) {
            ++infoRequests;
            state.gs_printer = printer();
            state.gs_page = page;
        });
        addUserEvent(QStringLiteral("ue_print"), [this](const runtime::EventArgs& args) { sent << args.stringArg(); });
    }
    std::function<QString()> printer = [] { return QStringLiteral("Laser 5"); };
    QString page = QStringLiteral("1");
    QStringList sent;
    int infoRequests = 0;
};

// The program with the print item usable, optionally a probe sheet as the active sheet.
struct PrintFixture {
    enum class Sheet { None, Probe };

    explicit PrintFixture(Sheet with = Sheet::Probe, QSize screen = {1024, 768}) : app(dialogs) {
        app.state().screenSize = [screen] { return screen; };
        app.create();
        app.open(QString());
        // A table sheet enables the item when it becomes active; the dialog's own cases need it
        // with other sheets, or none, too.
        menu().m_file.m_print->setEnabled(true);
        if (with == Sheet::Probe) {
            probe = new ProbeSheet(state());
            frame().OpenSheet(probe, 4);
        }
    }
    AppState& state() { return app.state(); }
    WUtama& frame() { return *app.frame(); }
    MUtama& menu() { return *app.menu(); }

    // Chooses File > Print and runs drive while the dialog is open; the dialog is closed afterwards
    // unless drive (or a sheet) closed it.
    void withDialog(const std::function<void(WPrint&)>& drive) {
        dialogs.whenModal([drive](QDialog& dialog) {
            drive(static_cast<WPrint&>(dialog));
            return 0;
        });
        menu().m_file.m_print->Clicked();
    }

    PrintDialogs dialogs;
    Kolvantis app;
    ProbeSheet* probe = nullptr;
};
