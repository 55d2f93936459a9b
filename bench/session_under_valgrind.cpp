// One short session of the whole program, as the user drives it, for scripts/valgrind-session: connect
// to a SQLite data source, list the tables, open a grid sheet and a form sheet, retrieve, edit, insert,
// delete, save, sort, print to a file and close everything, down to the frame. Each step is checked;
// the exit status is 1 when one went wrong, so that memcheck's own status stays its own.
//   session_under_valgrind [--plant leak|read]
// --plant makes a fault of the program's own for memcheck to find (a lost block, a read past a block's
// end): a run that does not fail with it proves nothing by passing without it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "main/kolvantis.h"
#include "app/m_utama.h"
#include "app/w_utama.h"
#include "bench_support.h"
#include "user_steps.h"
#include "grid/data_grid.h"
#include "grid/sort_dialog.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/w_connect.h"
#include "print/w_print.h"
#include "runtime/list_box.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

const char* kDsn = "Marvolent Session";
constexpr int kItems = 30;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

// Answers as the user would: Yes to every message, the print file for the file dialog, a descending
// sort on the second column, and the print dialog filled in for a print to that file.
class SessionDialogs : public bench::PrintedDialogs {
public:
    QString printFile;
    QStringList messages;

    int messageBox(const runtime::MessageBoxRequest& r) override {
        messages << r.text;
        return 1;
    }
    int saveFile(const runtime::SaveFileRequest&, QString& path, QString& file) override {
        path = printFile;
        file = QFileInfo(printFile).fileName();
        return 1;
    }
    int runModal(QDialog& dialog) override {
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (auto* sort = qobject_cast<grid::SortDialog*>(&dialog)) {
                sort->findChild<QComboBox*>(QStringLiteral("column_1"))->setCurrentIndex(1);
                sort->findChild<QCheckBox*>(QStringLiteral("ascending_1"))->setChecked(false);
                sort->findChild<QPushButton*>(QStringLiteral("ok"))->click();
            } else if (auto* print = qobject_cast<WPrint*>(&dialog)) {
                print->cbx_file->click();
                print->cb_ok->click();
            }
            if (dialog.isVisible()) dialog.reject();
        });
        return dialog.exec();
    }
};

bool createTables() {
    odbc::Environment env;
    odbc::Connection connection(env);
    if (!connection.connect(kDsn, "", "").ok()) return false;
    return bench::run(connection, QStringLiteral("CREATE TABLE session_items (id INTEGER PRIMARY KEY, label VARCHAR(40), "
                                                 "amount NUMERIC(12,2), taken DATE)")) &&
           bench::run(connection, QStringLiteral("INSERT INTO session_items WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                 "SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'item ' || (100 + i), "
                                                 "i * 2.5, date('2024-01-01', '+' || i || ' days') FROM n")
                                      .arg(kItems)) &&
           bench::run(connection, QStringLiteral("CREATE TABLE session_notes (id INTEGER PRIMARY KEY, title VARCHAR(60), "
                                                 "body TEXT, data BLOB)")) &&
           bench::run(connection, QStringLiteral("INSERT INTO session_notes VALUES (1, 'first', 'a short note', x'00ff'), "
                                                 "(2, 'second', NULL, NULL), (3, 'third', 'the last one', x'10')"));
}

long long scalar(const QString& sql) {
    odbc::Environment env;
    odbc::Connection connection(env);
    if (!connection.connect(kDsn, "", "").ok()) return -1;
    return bench::scalar(connection, sql);
}

char* volatile planted = nullptr;

void plant(const std::string& fault) {
    if (fault == "leak") {
        planted = new char[64];
        planted = nullptr;
    } else if (fault == "read") {
        auto* block = new int[4]();
        volatile std::size_t past = 4;
        volatile int value = block[past];
        (void)value;
        delete[] block;
    }
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    bench::privateSqliteIni(dir.path(), kDsn, dir.filePath(QStringLiteral("session.sqlite")));
    QApplication app(argc, argv);
    check(createTables(), "tables made");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--plant") plant(argv[i + 1]);

    SessionDialogs dialogs;
    dialogs.printFile = dir.filePath(QStringLiteral("items.PRN"));
    {
        Kolvantis program(dialogs);
        program.create();
        program.open(QString());
        AppState& state = program.state();
        MUtama& m = *program.menu();

        m.m_file.m_connect->Clicked();
        const auto dsn = state.w_connect ? state.w_connect->lb_dsn->findItems(kDsn, Qt::MatchExactly) : QList<QListWidgetItem*>();
        check(!dsn.isEmpty(), "the data source is listed");
        if (dsn.isEmpty()) return 1;
        state.w_connect->lb_dsn->setCurrentItem(dsn.front());
        state.w_connect->cb_connect->click();
        check(state.w_table && state.SQLCA.connected(), "connected");
        if (!state.w_table) return 1;
        check(!state.w_table->lb_table->findItems(QStringLiteral("session_items"), Qt::MatchExactly).isEmpty() &&
                  !state.w_table->lb_table->findItems(QStringLiteral("session_notes"), Qt::MatchExactly).isEmpty(),
              "the picker lists both tables");

        // The grid sheet: edit, insert, delete, save, sort, retrieve, print.
        WColumn* grid = bench::openSheet(program, QStringLiteral("session_items"), false, 120000);
        check(grid && grid->dw_1->RowCount() == kItems, "grid sheet retrieved its rows");
        if (!grid) return 1;
        grid::DataGrid& dw = *grid->dw_1;
        check(dw.acceptUserText(2, 2, QStringLiteral("edited item")), "row 2 edited");
        m.m_edit.m_insert->Clicked();
        const long added = dw.RowCount();
        check(added == kItems + 1 && dw.acceptUserText(added, 1, QStringLiteral("1000")) &&
                  dw.acceptUserText(added, 2, QStringLiteral("inserted item")) && dw.acceptUserText(added, 3, QStringLiteral("7.25")),
              "row inserted and filled");
        dw.SetRow(5);
        m.m_edit.m_delete->Clicked();
        check(dw.RowCount() == kItems, "row 5 deleted");
        m.m_table.m_save->Clicked();
        check(dialogs.messages.contains(QStringLiteral("Record Saved !")), "saved");
        check(scalar(QStringLiteral("SELECT COUNT(*) FROM session_items")) == kItems &&
                  scalar(QStringLiteral("SELECT COUNT(*) FROM session_items WHERE id = 1000 AND label = 'inserted item'")) == 1 &&
                  scalar(QStringLiteral("SELECT COUNT(*) FROM session_items WHERE id = 2 AND label = 'edited item'")) == 1 &&
                  scalar(QStringLiteral("SELECT COUNT(*) FROM session_items WHERE id = 5")) == 0,
              "the database has the edit, the insert and the delete");
        m.m_table.m_sort->Clicked();
        check(dw.GetItemString(1, 2) == QLatin1String("item 130"), "sorted on the label, descending");
        m.m_table.m_retrieve->Clicked();
        check(dw.RowCount() == kItems, "retrieved again");
        m.m_table.m_last->Clicked();
        m.m_table.m_first->Clicked();
        m.m_file.m_print->Clicked();
        check(QFileInfo(dialogs.printFile).size() > 0, "printed to a file");

        // The form sheet: walked, edited and closed with its changes saved when asked.
        WColumn* form = bench::openSheet(program, QStringLiteral("session_notes"), true, 120000);
        check(form && form->dw_1->RowCount() == 3, "form sheet retrieved its rows");
        if (!form) return 1;
        m.m_table.m_next->Clicked();
        m.m_table.m_next->Clicked();
        check(form->dw_1->acceptUserText(form->dw_1->GetRow(), 3, QStringLiteral("changed in the form")), "form field edited");
        dialogs.messages.clear();
        check(form->Close(), "form sheet closed");
        check(dialogs.messages.contains(QStringLiteral("Record Saved !")) &&
                  scalar(QStringLiteral("SELECT COUNT(*) FROM session_notes WHERE body = 'changed in the form'")) == 1,
              "its change saved on closing");
        check(grid->Close(), "grid sheet closed");
        settle();
        check(state.w_table && state.w_table->Close(), "picker closed");
        check(!state.SQLCA.connected(), "disconnected");
        m.m_file.m_exit->Clicked();
        settle();
        check(program.frame() == nullptr || !program.frame()->isVisible(), "frame closed");
        program.destroy();
    }
    settle();
    std::printf("session: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
