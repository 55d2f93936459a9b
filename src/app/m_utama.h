#pragma once

#include "runtime/menu_item.h"

struct AppState;
class Program;

// The frame's menu, which doubles as its toolbars. Items are reached by path, as in
// m_utama.m_file.m_connect->setEnabled(false); each drop-down also stands for its own item
// (m_utama.m_edit->setVisible(true)). What an item does it asks of the program, never of a window.
class MUtama : public runtime::MenuItem {
public:
    explicit MUtama(Program& program);

    struct FileMenu {
        runtime::MenuItem* self;
        runtime::MenuItem* m_connect;
        runtime::MenuItem* m_print;
        runtime::MenuItem* m_separator;
        runtime::MenuItem* m_exit;
        runtime::MenuItem* operator->() const { return self; }
    } m_file;
    struct EditMenu {
        runtime::MenuItem* self;
        runtime::MenuItem* m_insert;
        runtime::MenuItem* m_delete;
        runtime::MenuItem* operator->() const { return self; }
    } m_edit;
    struct TableMenu {
        runtime::MenuItem* self;
        runtime::MenuItem* m_open;
        runtime::MenuItem* m_save;
        runtime::MenuItem* m_separator2;
        runtime::MenuItem* m_retrieve;
        runtime::MenuItem* m_sort;
        runtime::MenuItem* m_first;
        runtime::MenuItem* m_previous;
        runtime::MenuItem* m_next;
        runtime::MenuItem* m_last;
        runtime::MenuItem* m_separator3;
        runtime::MenuItem* m_close;
        runtime::MenuItem* operator->() const { return self; }
    } m_table;
    struct WindowMenu {
        runtime::MenuItem* self;
        runtime::MenuItem* m_cascade;
        runtime::MenuItem* m_tile;
        runtime::MenuItem* operator->() const { return self; }
    } m_window;
    struct HelpMenu {
        runtime::MenuItem* self;
        runtime::MenuItem* m_about;
        runtime::MenuItem* operator->() const { return self; }
    } m_help;

    // The eleven table buttons, in the order the table picker sets them.
    std::vector<runtime::MenuItem*> tableButtons() const;

    // A sheet's retrieval runs: Retrieve then only asks it to stop (gb_stop) and starts no other,
    // and its button shows the cancel picture. The sheet sets it when the retrieval starts and ends.
    void setRetrieving(bool retrieving);
    bool retrieving() const { return retrieving_; }

private:
    void connectActions();
    // Sends a named user event to the active sheet; nothing happens when no sheet is open or the
    // sheet has no such event.
    void sendToActiveSheet(const char* eventName);

    Program& program_;
    AppState& state_;
    bool retrieving_ = false;
};
