#include "w_table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/program.h"
#include "app/sheet_style.h"
#include "odbc/core/identifier_rules.h"
#include "odbc/f_sqlerror.h"
#include "runtime/dialog_fields.h"
#include "runtime/dialogs.h"
#include "runtime/frame_window.h"
#include "runtime/list_box.h"
#include "runtime/pointer.h"

const QString WTable::kGridStyle = gridSheetStyle();
const QString WTable::kFormStyle = formSheetStyle();

using runtime::named;

WTable::WTable(Program& program) : program_(program), state_(program.state()) {
    setObjectName(QStringLiteral("w_table"));
    setWindowTitle(QStringLiteral("Open Table"));
    runtime::setBackground(this, QColor(192, 192, 192));

    // Creation order.
    cb_open = named(new QPushButton(QStringLiteral("Open"), this), "cb_open", QStringLiteral("Open"));
    cb_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cb_cancel", QStringLiteral("Cancel"));
    st_1 = named(new QLabel(QStringLiteral("List of tables :"), this), "st_1", QStringLiteral("List of tables :"));
    st_ntab = named(new QLabel(QStringLiteral("Number of tables : "), this), "st_ntab",
                    QStringLiteral("Number of tables : "));
    lb_table = named(new runtime::ListBox(this), "lb_table", QStringLiteral("List of tables :"));
    rb_grid = named(new QRadioButton(QStringLiteral("Grid"), this), "rb_grid", QStringLiteral("Grid"));
    rb_form = named(new QRadioButton(QStringLiteral("Form"), this), "rb_form", QStringLiteral("Form"));
    gb_1 = named(new QGroupBox(QStringLiteral("Style"), this), "gb_1", QStringLiteral("Style"));
    rb_grid->setChecked(true);
    st_1->setBuddy(lb_table);
    runtime::setFieldColour(lb_table, Qt::white);

    auto* styleBox = new QVBoxLayout(gb_1);
    styleBox->addWidget(rb_grid);
    styleBox->addWidget(rb_form);
    auto* layout = new QGridLayout(this);
    layout->addWidget(st_1, 0, 0);
    layout->addWidget(lb_table, 1, 0, 4, 1);
    layout->addWidget(st_ntab, 5, 0);
    layout->addWidget(gb_1, 1, 1);
    layout->setRowStretch(2, 1);
    layout->addWidget(cb_open, 3, 1);
    layout->addWidget(cb_cancel, 4, 1);
    layout->setColumnStretch(0, 1);

    setTabOrder(lb_table, rb_grid);
    setTabOrder(rb_grid, rb_form);
    setTabOrder(rb_form, cb_open);
    setTabOrder(cb_open, cb_cancel);

    connect(cb_open, &QPushButton::clicked, this, &WTable::openClicked);
    // Enter or a double-click on a table is the Open button pressed.
    lb_table->installEventFilter(this);
    connect(lb_table, &QListWidget::itemDoubleClicked, cb_open, &QPushButton::click);
    connect(cb_cancel, &QPushButton::clicked, this, [this] { Close(); });
    Resize(1850, 1150);
}

WTable::~WTable() = default;

WTable* WTable::open(Program& program, const std::function<QList<TableEntry>()>& readTables) {
    auto* picker = new WTable(program);
    AppState& state = program.state();
    state.w_table = picker;
    connect(picker, &Window::windowClosed, picker, [&state] { state.w_table = nullptr; });
    if (program.frame()->OpenSheet(picker, 2, runtime::Arrangement::Layer) != 1) {
        delete picker;
        return nullptr;
    }
    picker->lb_table->SetRedraw(false);
    const QList<TableEntry> tables = readTables();
    CatalogScope scope;
    if (odbc::Connection* connection = state.odbc.connection())
        scope = CatalogScope::of(*connection, tables);
    picker->listTables(tables, scope);
    picker->lb_table->SetRedraw(true);
    const int nrow = picker->lb_table->TotalItems();
    picker->st_ntab->setText(picker->st_ntab->text() + QString::number(nrow));
    return picker;
}

bool WTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lb_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            cb_open->click();
            return true;
        }
    }
    return Window::eventFilter(watched, event);
}

void WTable::listTables(const QList<TableEntry>& entries, const CatalogScope& scope) {
    scope_ = scope;
    const QStringList names = displayNames(entries, scope);
    entries_.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries_.insert(names[i], entries[i]);
    lb_table->AddItems(names);
}

TableEntry WTable::entryFor(const QString& shownName) const {
    return entries_.value(shownName, TableEntry{QString(), QString(), shownName});
}

void WTable::openStep() {
    MUtama& m = *program_.menu();
    m.m_edit->setEnabled(true);
    m.m_edit->setVisible(true);
    m.m_table->setEnabled(true);
    m.m_table->setVisible(true);
    for (runtime::MenuItem* item : m.tableButtons())
        item->setToolbaritemvisible(true);
    for (runtime::MenuItem* item : m.tableButtons())
        item->setToolbaritembarindex(2);
    lb_table->setFocus();  // first in the tab order
}

void WTable::activateStep() {
    MUtama& m = *program_.menu();
    for (runtime::MenuItem* item : {m.m_edit.m_insert, m.m_edit.m_delete, m.m_table.m_retrieve, m.m_table.m_sort,
                                    m.m_table.m_next, m.m_table.m_previous, m.m_table.m_first, m.m_table.m_last,
                                    m.m_table.m_save, m.m_file.m_print})
        item->setEnabled(false);
    program_.frame()->SetMicroHelp(QStringLiteral("Marvolent"));
}

int WTable::closeQueryStep() {
    runtime::FrameWindow& w_utama = *program_.frame();
    int li_count = 0;
    for (runtime::Window* sheet = w_utama.GetFirstSheet(); sheet; sheet = w_utama.GetNextSheet(sheet))
        ++li_count;
    if (li_count >= 2) {
        state_.dialogs.messageBox({QStringLiteral("Marvolent"),
                                   QStringLiteral("There is still a table open\nClose all tables, then try again"),
                                   runtime::MessageIcon::Exclamation});
        return 1;
    }
    return 0;
}

void WTable::closeStep() {
    state_.odbc.SQLDisconnect();
    state_.odbc.SQLFreeEnv();
    MUtama& m = *program_.menu();
    m.m_file.m_connect->setEnabled(true);
    state_.SQLCA.Disconnect();
    m.m_edit->setEnabled(false);
    m.m_edit->setVisible(false);
    m.m_table->setEnabled(false);
    m.m_table->setVisible(false);
    m.m_file.m_print->setEnabled(false);
    for (runtime::MenuItem* item : m.tableButtons())
        item->setToolbaritemvisible(false);
    for (runtime::MenuItem* item : m.tableButtons())
        item->setToolbaritembarindex(1);
}

int WTable::f_opensheet() {
    if (!state_.newTableSheet)
        return -1;
    runtime::Window* lw_sheet = state_.newTableSheet();
    if (!lw_sheet)
        return -1;
    return program_.frame()->OpenSheet(lw_sheet, 4, runtime::Arrangement::Layer);
}

void WTable::openClicked() {
    const QString ls_name = lb_table->SelectedItem().trimmed();
    if (ls_name.isEmpty()) {
        state_.dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("You must select a table first"),
                                   runtime::MessageIcon::Exclamation});
        return;
    }
    runtime::SetPointer busy(runtime::Pointer::HourGlass);
    OdbcFunctions& odbc = state_.odbc;
    const TableEntry table = entryFor(ls_name);
    // Whatever fails below, the SELECT and table of the last table opened must not stand in for this one.
    state_.gs_sqlselect.clear();
    state_.gs_sqltable = TableEntry{};
    QStringList fld;
    // Found at open, not at the first save: its sheet then writes to no table.
    bool readOnly = false;
    odbc::IdentifierRules rules;
    [&] {
        if (odbc.SQLAllocConnect() < 0)
            return f_sqlerror(state_, QStringLiteral("SQLAllocConnect"));
        if (odbc.SQLConnect(state_.gs_dsn, state_.gs_uid, state_.gs_pwd) < 0)
            return f_sqlerror(state_, QStringLiteral("SQLConnect"));
        if (odbc.SQLAllocStmt() < 0)
            return f_sqlerror(state_, QStringLiteral("SQLAllocStmt"));
        // The names are patterns to the catalog function: "_" and "%" must match only themselves.
        QString escape;
        odbc.SQLGetInfo(SQL_SEARCH_PATTERN_ESCAPE, escape);
        const auto part = [](const QString& s) { return s.isEmpty() ? std::optional<QString>() : s; };
        const auto collect = [&] {
            QString schema, name, ls_colname;
            odbc.SQLBindCol(2, &schema);
            odbc.SQLBindCol(3, &name);
            odbc.SQLBindCol(4, &ls_colname);
            while (odbc.SQLFetch() == 0) {
                // A driver that ignores the escape may still return look-alikes; keep this table's own.
                if (name != table.name || (!table.schema.isEmpty() && schema != table.schema))
                    continue;
                fld << ls_colname;
            }
            odbc.SQLFreeStmt(SQL_CLOSE);
            odbc.SQLFreeStmt(SQL_UNBIND);
        };
        const std::optional<QString> catalog = part(table.catalog), schema = part(exactPattern(table.schema, escape));
        const QString pattern = exactPattern(table.name, escape);
        if (odbc.SQLColumns(catalog, schema, pattern, std::nullopt) < 0) {
            f_sqlerror(state_, QStringLiteral("SQLColumns"));
            odbc.SQLFreeStmt(SQL_CLOSE);
            odbc.SQLDisconnect();
            return;
        }
        collect();
        // SQLite's wide call misses names with characters outside the BMP; the narrow one finds them.
        if (fld.isEmpty() && odbc.SQLColumnsNarrow(catalog, schema, pattern, std::nullopt) >= 0)
            collect();
        if (odbc::Connection* connection = odbc.connection())
            rules = odbc::IdentifierRules::of(*connection);
        // A listed table may keep its columns from the catalog (MariaDB's performance_schema for a
        // login without rights on it) or be gone by now: the server itself says which.
        if (fld.isEmpty() &&
            odbc.describeColumns(QStringLiteral("SELECT * FROM ") + fromName(table, scope_, rules) +
                                     QStringLiteral(" WHERE 1=0"),
                                 fld) < 0) {
            f_sqlerror(state_, QStringLiteral("SQLColumns"));
            odbc.SQLDisconnect();
            return;
        }
        if (fld.isEmpty())
            state_.dialogs.messageBox({QStringLiteral("Marvolent"),
                                       QStringLiteral("The table %1 has no columns to show.").arg(ls_name),
                                       runtime::MessageIcon::Exclamation});
        else if (odbc::Connection* connection = odbc.connection())
            readOnly = serverSaysReadOnly(*connection, table);
        odbc.SQLDisconnect();
    }();

    // Each failure above has been reported; a sheet opened now would show no table or another one.
    if (fld.isEmpty())
        return;
    state_.gs_sqlselect = selectStatement(fld, table, scope_, rules);
    state_.gs_sqltable = readOnly ? TableEntry{} : table;
    state_.gs_style = rb_grid->isChecked() ? kGridStyle : kFormStyle;
    if (f_opensheet() == -1) {
        state_.dialogs.messageBox({QStringLiteral("Marvolent"), QStringLiteral("Error in opening sheet"),
                                   runtime::MessageIcon::None});
        return;
    }
    if (runtime::Window* lw_sheet = program_.frame()->GetActiveSheet())
        lw_sheet->setTitle(QStringLiteral("Table ") + ls_name);
    lb_table->DeleteItem(lb_table->SelectedIndex());
    MUtama& m = *program_.menu();
    for (runtime::MenuItem* item : {m.m_window.m_cascade, m.m_window.m_tile, m.m_edit.m_insert, m.m_edit.m_delete,
                                    m.m_table.m_retrieve, m.m_table.m_sort, m.m_file.m_print})
        item->setEnabled(true);
}
