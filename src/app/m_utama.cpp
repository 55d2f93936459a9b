#include "m_utama.h"

#include "app/app_state.h"
#include "app/program.h"
#include "runtime/frame_window.h"

using runtime::MenuItem;

namespace {

struct ButtonSpec {
    const char* picture;
    const char* tip;
    bool visible;
    int order;
    int space;
};

MenuItem* add(MenuItem* parent, const char* name, const char* text, const ButtonSpec& button = {}) {
    auto* item = new MenuItem(QString::fromLatin1(name), QString::fromUtf8(text), parent);
    if (button.picture) {
        item->setToolbaritemname(QString::fromLatin1(button.picture));
        item->setToolbaritemtext(QString::fromUtf8(button.tip));
        item->setToolbaritemvisible(button.visible);
        item->setToolbaritemorder(button.order);
        item->setToolbaritemspace(button.space);
    }
    return item;
}

}  // namespace

MUtama::MUtama(Program& program)
    : MenuItem(QStringLiteral("m_utama"), QString()), program_(program), state_(program.state()) {
    m_file.self = add(this, "m_file", "&File");
    m_file.m_connect = add(m_file.self, "m_connect", "&Connect", {"Database!", "Connect to Database", true, 0, 0});
    m_file.m_print = add(m_file.self, "m_print", "&Print", {"Print!", "Print", true, 0, 0});
    m_file.m_print->setEnabled(false);
    m_file.m_separator = add(m_file.self, "m_-", "-");
    m_file.m_exit = add(m_file.self, "m_exit", "E&xit", {"Exit!", "Exit", true, 0, 0});

    m_edit.self = add(this, "m_edit", "&Edit");
    m_edit->setVisible(false);
    m_edit->setToolbaritemvisible(false);
    m_edit.m_insert = add(m_edit.self, "m_insert", "&Insert", {"Insert5!", "Insert a Row", false, 2, 0});
    m_edit.m_delete = add(m_edit.self, "m_delete", "&Delete", {"DeleteRow!", "Delete a Row", false, 3, 0});

    m_table.self = add(this, "m_table", "&Table");
    m_table->setVisible(false);
    m_table->setToolbaritemvisible(false);
    m_table.m_open = add(m_table.self, "m_open", "&Open", {"Preview!", "Open a Table", false, 0, 0});
    m_table.m_save = add(m_table.self, "m_save", "Sa&ve", {"Save!", "Save Table", false, 4, 0});
    m_table.m_separator2 = add(m_table.self, "m_-2", "-");
    m_table.m_retrieve = add(m_table.self, "m_retrieve", "&Retrieve", {"Retrieve5!", "Retrieve Rows", false, 0, 0});
    m_table.m_sort = add(m_table.self, "m_sort", "Sort", {"Sort!", "Sort Rows", false, 1, 0});
    m_table.m_first = add(m_table.self, "m_first", "First", {"VCRFirst!", "First Row", false, 5, 1});
    m_table.m_previous = add(m_table.self, "m_previous", "Previous", {"VCRPrior!", "Previous Row", false, 6, 0});
    m_table.m_next = add(m_table.self, "m_next", "Next", {"VCRNext!", "Next Row", false, 7, 0});
    m_table.m_last = add(m_table.self, "m_last", "Last", {"VCRLast!", "Last Row", false, 8, 0});
    m_table.m_separator3 = add(m_table.self, "m_-3", "-");
    m_table.m_close = add(m_table.self, "m_close", "Clo&se", {"NotFound!", "Close Table", false, 9, 0});

    m_window.self = add(this, "m_window", "&Window");
    m_window.m_cascade = add(m_window.self, "m_cascade", "C&ascade");
    m_window.m_cascade->setEnabled(false);
    m_window.m_tile = add(m_window.self, "m_tile", "Ti&le");
    m_window.m_tile->setEnabled(false);

    m_help.self = add(this, "m_help", "&Help");
    m_help.m_about = add(m_help.self, "m_about", "A&bout...");

    // The usual keys of these commands, shown beside the captions; the access keys stay as they are.
    // Delete alone stays with the grid's cell, and Ctrl+Home and Ctrl+End with an open field.
    const auto keys = [](std::initializer_list<QKeyCombination> list) {
        QList<QKeySequence> sequences;
        for (QKeyCombination key : list)
            sequences << QKeySequence(key);
        return sequences;
    };
    m_file.m_print->setShortcuts(keys({Qt::CTRL | Qt::Key_P}));
    m_edit.m_insert->setShortcuts(keys({Qt::CTRL | Qt::Key_I}));
    m_edit.m_delete->setShortcuts(keys({Qt::CTRL | Qt::Key_Delete}));
    m_table.m_save->setShortcuts(keys({Qt::CTRL | Qt::Key_S}));
    m_table.m_retrieve->setShortcuts(keys({Qt::CTRL | Qt::Key_R, QKeyCombination(Qt::Key_F5)}));
    m_table.m_first->setShortcuts(keys({Qt::CTRL | Qt::Key_Home}));
    m_table.m_last->setShortcuts(keys({Qt::CTRL | Qt::Key_End}));
    m_table.m_close->setShortcuts(keys({Qt::CTRL | Qt::Key_W}));

    connectActions();
}

std::vector<MenuItem*> MUtama::tableButtons() const {
    return {m_edit.m_insert, m_edit.m_delete, m_table.m_open,     m_table.m_close,
            m_table.m_save,  m_table.m_retrieve, m_table.m_sort, m_table.m_next,
            m_table.m_previous, m_table.m_first, m_table.m_last};
}

void MUtama::setRetrieving(bool retrieving) {
    retrieving_ = retrieving;
    m_table.m_retrieve->setToolbaritemname(retrieving ? QStringLiteral("RetrieveCancel!") : QStringLiteral("Retrieve5!"));
}

void MUtama::sendToActiveSheet(const char* eventName) {
    runtime::FrameWindow* w_utama = program_.frame();
    if (!w_utama)
        return;
    runtime::Window* lw_sheet = w_utama->GetActiveSheet();
    if (!lw_sheet)
        return;
    lw_sheet->TriggerEvent(QString::fromLatin1(eventName));
}

void MUtama::connectActions() {
    m_file.m_exit->setAction([this] {
        // The handles go only once every sheet has agreed to close: a table sheet kept open at its
        // unsaved-changes question still opens, retrieves and saves through them.
        const auto release = [this] {
            state_.odbc.SQLDisconnect();
            state_.odbc.SQLFreeEnv();
        };
        if (runtime::FrameWindow* w_utama = program_.frame())
            w_utama->closeWith(release);
        else
            release();
    });

    m_file.m_connect->setAction([this] {
        if (program_.frame())
            program_.openConnectDialog();
    });
    m_file.m_print->setAction([this] { program_.openPrintDialog(); });
    m_table.m_open->setAction([this] { program_.openPickedTable(); });

    m_edit.m_insert->setAction([this] { sendToActiveSheet("ue_insert"); });
    m_edit.m_delete->setAction([this] { sendToActiveSheet("ue_delete"); });
    m_table.m_save->setAction([this] { sendToActiveSheet("ue_save"); });
    m_table.m_sort->setAction([this] { sendToActiveSheet("ue_sort"); });
    m_table.m_first->setAction([this] { sendToActiveSheet("ue_first"); });
    m_table.m_previous->setAction([this] { sendToActiveSheet("ue_prev"); });
    m_table.m_next->setAction([this] { sendToActiveSheet("ue_next"); });
    m_table.m_last->setAction([this] { sendToActiveSheet("ue_last"); });

    m_table.m_retrieve->setAction([this] {
        runtime::FrameWindow* w_utama = program_.frame();
        if (!w_utama)
            return;
        runtime::Window* lw_sheet = w_utama->GetActiveSheet();
        if (!lw_sheet)
            return;
        // While a retrieval runs choosing Retrieve only asks the retrieving sheet to stop.
        if (retrieving_) {
            state_.gb_stop = true;
            return;
        }
        lw_sheet->TriggerEvent(QStringLiteral("ue_retrieve"));
    });

    m_table.m_close->setAction([this] {
        runtime::FrameWindow* w_utama = program_.frame();
        if (!w_utama)
            return;
        if (runtime::Window* lw_sheet = w_utama->GetActiveSheet())
            lw_sheet->Close();
    });

    m_window.m_cascade->setAction([this] {
        if (runtime::FrameWindow* w_utama = program_.frame())
            w_utama->ArrangeSheets(runtime::Arrangement::Cascade);
    });
    m_window.m_tile->setAction([this] {
        if (runtime::FrameWindow* w_utama = program_.frame())
            w_utama->ArrangeSheets(runtime::Arrangement::Tile);
    });

    m_help.m_about->setAction([this] { program_.openAboutBox(); });
}
