#pragma once

#include <functional>

#include <QHash>

#include "runtime/window.h"
#include "table/table_catalog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Program;
struct AppState;

namespace runtime {
class ListBox;
}

// The table picker: the sheet that stands for an open connection. It lists the tables and views,
// opens a table sheet for the selected one, and ends the connection when it closes.
class WTable : public runtime::Window {
    Q_OBJECT
public:
    static const QString kGridStyle;
    static const QString kFormStyle;

    explicit WTable(Program& program);
    ~WTable() override;

    // Opens the picker for the connection just made as a sheet of the frame, listing these tables
    // and their count; null when the frame did not take it.
    static WTable* open(Program& program, const std::function<QList<TableEntry>()>& readTables);

    // Lists the catalog's tables, showing each under its display name.
    void listTables(const QList<TableEntry>& entries, const CatalogScope& scope);
    // The table a listed name stands for (the bare name itself when it was never listed).
    TableEntry entryFor(const QString& shownName) const;
    // Where bare names resolve on the connection the list was read from.
    const CatalogScope& scope() const { return scope_; }

    // Opens a table sheet; 1 on success, -1 on failure.
    int f_opensheet();

    void openStep() override;
    void activateStep() override;
    int closeQueryStep() override;
    void closeStep() override;

    QPushButton* cb_open;
    QPushButton* cb_cancel;
    QLabel* st_1;
    QLabel* st_ntab;
    runtime::ListBox* lb_table;
    QRadioButton* rb_grid;
    QRadioButton* rb_form;
    QGroupBox* gb_1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openClicked();

    Program& program_;
    AppState& state_;
    QHash<QString, TableEntry> entries_;
    CatalogScope scope_;
};
