#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "grid/data_grid.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

struct ViewCase {
    const char* label;
    const Source& (*source)();
    // Made over the base table %1 (id INTEGER PRIMARY KEY, label VARCHAR(20), rows 1 and 2); %2 names
    // the object opened.
    QStringList make;
    bool readOnly;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.label; }

const QString kPlainView = "CREATE VIEW %2 AS SELECT id, label FROM %1";
const QString kDistinctView = "CREATE VIEW %2 AS SELECT DISTINCT id, label FROM %1";

class ViewSheet : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override {
        const QString suffix = uniqueSuffix();
        base_ = "vbase_" + suffix;
        view_ = "vview_" + suffix;
        drop();
        for (const QString& sql : QStringList{"CREATE TABLE " + base_ + " (id INTEGER PRIMARY KEY, label VARCHAR(20))",
                                              "INSERT INTO " + base_ + " VALUES (1, 'one')",
                                              "INSERT INTO " + base_ + " VALUES (2, 'two')"})
            ASSERT_TRUE(exec(source(), {sql})) << sql.toStdString();
        for (const QString& sql : GetParam().make) {
            // Not arg(): a statement without %1 would take the base table's name for %2.
            const QString statement = QString(sql).replace("%1", base_).replace("%2", view_);
            ASSERT_TRUE(exec(source(), {statement}));
        }
    }
    void TearDown() override { drop(); }
    void drop() {
        exec(source(), {"DROP VIEW IF EXISTS " + view_});
        if (&source() == &postgres()) {
            exec(source(), {"DROP MATERIALIZED VIEW IF EXISTS " + view_});
            exec(source(), {"DROP FUNCTION IF EXISTS " + view_ + "_upd()"});
        }
        exec(source(), {"DROP TABLE IF EXISTS " + base_});
    }
    const Source& source() const { return GetParam().source(); }
    QString base_, view_;
};

TEST_P(ViewSheet, IsReadOnlyAtOpenOnlyWhereTheServerSaysSo) {
    SheetFixture f(source());
    WColumn* sheet = f.open(view_);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(sheet->title(), "Table " + view_);
    ASSERT_EQ(sheet->dw_1->RowCount(), 2);
    EXPECT_EQ(sheet->readOnly(), GetParam().readOnly);
    EXPECT_EQ(sheet->dw_1->view()->accessibleDescription(), GetParam().readOnly ? "Read-only" : "");
    EXPECT_TRUE(f.dialogs().shown().empty()) << "no box at open";

    // The user types over the first row's label.
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    const QString before = sheet->dw_1->GetItemString(1, 2);
    const long id = sheet->dw_1->GetItemString(1, 1).toLong();
    const QModelIndex cell = view->model()->index(0, 1);
    view->setFocus();
    view->setCurrentIndex(cell);
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor && view->isAncestorOf(editor)) {
        editor->selectAll();
        QTest::keyClicks(editor, "changed");
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        QTest::keyClicks(view, "changed");
    }
    QApplication::processEvents();

    if (GetParam().readOnly) {
        EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), before);
        EXPECT_FALSE(sheet->ib_modified);
        // Nor are rows added or taken away.
        f.menu().m_edit.m_delete->Clicked();
        f.menu().m_edit.m_insert->Clicked();
        QApplication::processEvents();
        EXPECT_EQ(sheet->dw_1->RowCount(), 2);
        EXPECT_EQ(sheet->dw_1->DeletedCount(), 0);
        EXPECT_FALSE(sheet->ib_modified);
        EXPECT_FALSE(f.menu().m_table.m_save->enabled());
        EXPECT_TRUE(sheet->Close());
        EXPECT_TRUE(f.dialogs().shown().empty()) << "nothing was left to save";
    } else {
        EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), "changed");
        ASSERT_TRUE(sheet->ib_modified);
        f.dialogs().answerMessageBoxes({1});
        f.menu().m_table.m_save->Clicked();
        const auto boxes = f.dialogs().messageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, "Record Saved !") << boxes.front().text.toStdString();
        EXPECT_EQ(query(f.source(), "SELECT label FROM " + base_ + " WHERE id = " + QString::number(id)), QStringList{"changed"});
    }
    f.dialogs().expectAllUsed();
}

TEST_P(ViewSheet, FormFieldsFollowTheSameState) {
    SheetFixture f(source());
    WColumn* sheet = f.open(view_, true);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    auto* field = sheet->dw_1->findChild<QLineEdit*>("field_label");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->isReadOnly(), GetParam().readOnly);
    EXPECT_EQ(sheet->readOnly(), GetParam().readOnly);
}

INSTANTIATE_TEST_SUITE_P(Servers, ViewSheet, ::testing::Values(
    ViewCase{"SqliteView", &sqlite, {kPlainView}, true},
    // SQLite counts no changed row through the trigger: a save could never be confirmed.
    ViewCase{"SqliteViewWithAnInsteadOfUpdateTrigger", &sqlite,
             {kPlainView, "CREATE TRIGGER %2_upd INSTEAD OF UPDATE ON %2 BEGIN "
                          "UPDATE %1 SET label = NEW.label WHERE id = OLD.id; END"},
             true},
    ViewCase{"PostgresViewWithAnInsteadOfUpdateTrigger", &postgres,
             {kDistinctView,
              "CREATE FUNCTION %2_upd() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "UPDATE %1 SET label = NEW.label WHERE id = OLD.id; RETURN NEW; END $$",
              "CREATE TRIGGER %2_upd INSTEAD OF UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION %2_upd()"},
             false},
    ViewCase{"PostgresMaterializedView", &postgres, {"CREATE MATERIALIZED VIEW %2 AS SELECT id, label FROM %1"}, true},
    ViewCase{"PostgresDistinctView", &postgres, {kDistinctView}, true},
    ViewCase{"PostgresSimpleView", &postgres, {kPlainView}, false},
    ViewCase{"MariaDbDistinctView", &mariadb, {kDistinctView}, true},
    ViewCase{"MariaDbSimpleView", &mariadb, {kPlainView}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A table is never taken for a view, whatever its name.
TEST(ViewSheet, ATableNamedLikeAQuoteStaysWritable) {
    const QString name = "o'view_" + uniqueSuffix();
    const QString quoted = "\"" + name + "\"";
    ASSERT_TRUE(exec(sqlite(), {"DROP TABLE IF EXISTS " + quoted}));
    ASSERT_TRUE(exec(sqlite(), {"CREATE TABLE " + quoted + " (id INTEGER PRIMARY KEY, label VARCHAR(20))"}));
    ASSERT_TRUE(exec(sqlite(), {"INSERT INTO " + quoted + " VALUES (1, 'one')"}));
    {
        SheetFixture f;
        WColumn* sheet = f.open(name);
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->readOnly());
        EXPECT_EQ(sheet->dw_1->RowCount(), 1);
        f.dialogs().expectAllUsed();
    }
    exec(sqlite(), {"DROP TABLE IF EXISTS " + quoted});
}

}  // namespace
