#include "sheet_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "grid/data_grid.h"
#include "odbc/w_connect.h"
#include "runtime/list_box.h"
#include "table/w_column.h"
#include "table/w_table.h"

SheetFixture::SheetFixture(const Source& source) : source_(source) {
    const testenv::Login login = source.login();
    menu().m_file.m_connect->Clicked();
    WConnect* dialog = state().w_connect;
    const auto hits = dialog->lb_dsn->findItems(source.dsn, Qt::MatchExactly);
    EXPECT_EQ(hits.size(), 1);
    if (hits.isEmpty())
        return;
    dialog->lb_dsn->setCurrentItem(hits.front());
    dialog->sle_uid->setText(QString::fromStdString(login.uid));
    dialog->sle_pwd->setText(QString::fromStdString(login.pwd));
    dialog->cb_connect->click();
    EXPECT_NE(state().w_table, nullptr);
    EXPECT_TRUE(state().SQLCA.connected()) << state().SQLCA.SQLErrText.toStdString();
}

WColumn* SheetFixture::open(const QString& table, bool form) {
    WTable* picker = state().w_table;
    if (!picker)
        return nullptr;
    // The picker was filled at connect: a table made since is not listed yet.
    if (picker->lb_table->findItems(table, Qt::MatchExactly).isEmpty())
        picker->listTables({{QString(), QString(), table}}, CatalogScope{});
    picker->lb_table->setCurrentItem(picker->lb_table->findItems(table, Qt::MatchExactly).front());
    (form ? picker->rb_form : picker->rb_grid)->setChecked(true);
    picker->cb_open->click();
    auto* sheet = qobject_cast<WColumn*>(frame().GetActiveSheet());
    EXPECT_NE(sheet, nullptr);
    if (sheet)
        settle(sheet);
    return sheet;
}

void SheetFixture::settle(WColumn* sheet) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->timerRunning() && !sheet->dw_1->isRetrieving(); }, 30000))
        << "the sheet's first retrieval did not end";
}

void makeNumberedSqliteTable(const QString& name, int rows) {
    QStringList sql{"DROP TABLE IF EXISTS " + name, "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, label VARCHAR(20))"};
    if (rows > 0)
        sql << "INSERT INTO " + name + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   QString::number(rows) + ") SELECT i, 'row ' || i FROM n";
    ASSERT_TRUE(exec(sqlite(), sql));
}
