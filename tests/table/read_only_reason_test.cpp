// A sheet that cannot write its table says why, in a line above its rows and to the screen reader,
// the moment the user tries to type, insert or delete there; no box, and the menu stays as it was.
// The grid of the sheet is named by its table.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/m_utama.h"
#include "grid/data_grid.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

enum class Why { View, NoKey };

struct ReadOnlyCase {
    const char* label;
    const Source& (*source)();
    // %1 the base table (id INTEGER PRIMARY KEY, label VARCHAR(20), rows 1 and 2), %2 the object opened.
    QStringList make;
    QString drop;
    Why why;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.label; }

const QString kDropView = "DROP VIEW IF EXISTS %2";
const QString kDropTable = "DROP TABLE IF EXISTS %2";

enum class Attempt { TypeALetter, F2, DoubleClick, InsertKey, DeleteKey, PasteKey, TypeInTheForm };

const char* attemptName(Attempt a) {
    switch (a) {
    case Attempt::TypeALetter: return "a letter typed";
    case Attempt::F2: return "F2";
    case Attempt::DoubleClick: return "a double-click";
    case Attempt::InsertKey: return "Ctrl+I (Insert)";
    case Attempt::DeleteKey: return "Ctrl+Delete (Delete)";
    case Attempt::PasteKey: return "Ctrl+V (Paste)";
    case Attempt::TypeInTheForm: return "a letter typed in a form's field";
    }
    return "";
}

// What the menu shows: every item's caption and state.
QStringList menuState(MUtama& m) {
    QStringList out;
    for (runtime::MenuItem* item : {m.m_edit.m_insert, m.m_edit.m_delete, m.m_table.m_save, m.m_table.m_retrieve,
                                    m.m_table.m_sort, m.m_table.m_first, m.m_table.m_last, m.m_file.m_print})
        out << QStringLiteral("%1=%2").arg(item->text()).arg(item->enabled());
    return out;
}

class ReadOnlyReason : public ::testing::TestWithParam<ReadOnlyCase> {
protected:
    void SetUp() override {
        const QString suffix = uniqueSuffix();
        base_ = "rbase_" + suffix;
        object_ = "robj_" + suffix;
        drop();
        for (const QString& sql : QStringList{"CREATE TABLE " + base_ + " (id INTEGER PRIMARY KEY, label VARCHAR(20))",
                                              "INSERT INTO " + base_ + " VALUES (1, 'one')",
                                              "INSERT INTO " + base_ + " VALUES (2, 'two')"})
            ASSERT_TRUE(exec(source(), {sql})) << sql.toStdString();
        for (const QString& sql : GetParam().make) {
            const QString statement = named(sql);
            ASSERT_TRUE(exec(source(), {statement}));
        }
    }
    void TearDown() override { drop(); }
    QString named(const QString& sql) const { return QString(sql).replace("%1", base_).replace("%2", object_); }
    void drop() {
        exec(source(), {named(GetParam().drop)});
        exec(source(), {"DROP TABLE IF EXISTS " + base_});
    }
    const Source& source() const { return GetParam().source(); }
    QString reason() const {
        return GetParam().why == Why::View
                   ? QStringLiteral("Read-only: the database does not update this view, so no change to its rows could be saved.")
                   : QStringLiteral("Read-only: nothing tells this table's rows apart (no primary key or unique index), so a "
                                    "change could not be saved to the one row meant.");
    }
    QString base_, object_;
};

TEST_P(ReadOnlyReason, IsSaidInTheSheetOnceTheUserTriesToChangeItsRows) {
    for (const Attempt attempt : {Attempt::TypeALetter, Attempt::F2, Attempt::DoubleClick, Attempt::InsertKey,
                                  Attempt::DeleteKey, Attempt::PasteKey, Attempt::TypeInTheForm}) {
        SCOPED_TRACE(attemptName(attempt));
        SheetFixture f(source());
        WColumn* sheet = f.open(object_, attempt == Attempt::TypeInTheForm);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->readOnly());
        ASSERT_EQ(sheet->dw_1->RowCount(), 2);
        f.frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
        auto* notice = sheet->dw_1->findChild<QLabel*>(QStringLiteral("grid_notice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->isVisible()) << "nothing is said before the user tries";
        EXPECT_EQ(sheet->dw_1->shownNotice(), QString());
        const QStringList menuBefore = menuState(f.menu());
        const QStringList rowsBefore = {sheet->dw_1->GetItemString(1, 1), sheet->dw_1->GetItemString(1, 2),
                                        sheet->dw_1->GetItemString(2, 1), sheet->dw_1->GetItemString(2, 2)};
        QAccessible::setActive(true);
        static int alerts;
        static QObject* watched;
        alerts = 0;
        watched = notice;
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::Alert && event->object() == watched) ++alerts;
        });

        QAbstractItemView* view = sheet->dw_1->view();
        view->setFocus();
        if (auto* table = qobject_cast<QTableView*>(view)) table->setCurrentIndex(table->model()->index(0, 1));
        QApplication::processEvents();
        const QPoint cell = view->visualRect(view->currentIndex()).center();
        switch (attempt) {
        case Attempt::TypeALetter: QTest::keyClicks(view, QStringLiteral("x")); break;
        case Attempt::F2: QTest::keyClick(view, Qt::Key_F2); break;
        case Attempt::DoubleClick:
            // As a mouse sends it: the first click, then the second press that makes it double.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
            break;
        case Attempt::InsertKey: QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier); break;
        case Attempt::DeleteKey: QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier); break;
        case Attempt::PasteKey: QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier); break;
        case Attempt::TypeInTheForm: {
            // The current record's first one-line field: the label, or the reading.
            QLineEdit* field = nullptr;
            for (auto* f : sheet->dw_1->findChildren<QLineEdit*>())
                if (f->objectName().startsWith(QLatin1String("field_")) && f->objectName() != QLatin1String("field_id") && !field) field = f;
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("x"));
            break;
        }
        }
        QApplication::processEvents();
        // Again: the line is said once, and stays.
        if (attempt == Attempt::TypeALetter) {
            QTest::keyClicks(view, QStringLiteral("yz"));
            QApplication::processEvents();
        }
        QAccessible::installUpdateHandler(nullptr);

        EXPECT_EQ(sheet->dw_1->shownNotice(), reason());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(sheet->rect().contains(notice->geometry().translated(sheet->dw_1->pos())))
            << "the line is inside the sheet";
        QAccessibleInterface* said = QAccessible::queryAccessibleInterface(notice);
        ASSERT_NE(said, nullptr);
        EXPECT_EQ(said->text(QAccessible::Name), reason());
        // Announcements reach a handler only where a screen reader's bridge is up (not offscreen).
        if (QAccessible::isActive()) {
            EXPECT_EQ(alerts, 1) << "announced once as it appears";
        }
        QAccessible::setActive(false);
        EXPECT_TRUE(f.dialogs().shown().empty()) << "no box";
        EXPECT_EQ(menuState(f.menu()), menuBefore) << "the menu's captions and states stay";
        EXPECT_EQ(sheet->dw_1->RowCount(), 2);
        EXPECT_EQ(sheet->dw_1->DeletedCount(), 0);
        EXPECT_EQ((QStringList{sheet->dw_1->GetItemString(1, 1), sheet->dw_1->GetItemString(1, 2), sheet->dw_1->GetItemString(2, 1),
                               sheet->dw_1->GetItemString(2, 2)}),
                  rowsBefore);
        EXPECT_FALSE(sheet->ib_modified);
        EXPECT_EQ(sheet->dw_1->GetRow(), 1) << "a letter typed moves to no other row";
        EXPECT_TRUE(sheet->Close());
        EXPECT_TRUE(f.dialogs().shown().empty()) << "nothing was left to save";
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ReadOnlyReason, ::testing::Values(
    ReadOnlyCase{"SqliteView", &sqlite, {"CREATE VIEW %2 AS SELECT id, label FROM %1"}, kDropView, Why::View},
    ReadOnlyCase{"PostgresDistinctView", &postgres, {"CREATE VIEW %2 AS SELECT DISTINCT id, label FROM %1"}, kDropView, Why::View},
    ReadOnlyCase{"MariaDbDistinctView", &mariadb, {"CREATE VIEW %2 AS SELECT DISTINCT id, label FROM %1"}, kDropView, Why::View},
    // Floats alone tell no row apart: no "=" finds a row by them for certain.
    ReadOnlyCase{"PostgresTableWithoutAKey", &postgres,
                 {"CREATE TABLE %2 (reading DOUBLE PRECISION, weight REAL)", "INSERT INTO %2 VALUES (1.5, 2.5)",
                  "INSERT INTO %2 VALUES (3.5, 4.5)"},
                 kDropTable, Why::NoKey},
    ReadOnlyCase{"MariaDbTableWithoutAKey", &mariadb,
                 {"CREATE TABLE %2 (reading DOUBLE, weight FLOAT)", "INSERT INTO %2 VALUES (1.5, 2.5)", "INSERT INTO %2 VALUES (3.5, 4.5)"},
                 kDropTable, Why::NoKey}),
    [](const auto& info) { return std::string(info.param.label); });

// A sheet that writes its table says nothing: typing opens the cell.
TEST(ReadOnlyReasonWritable, ATableWithAKeySaysNothingAndTakesTheTyping) {
    const QString name = "rwritable_" + uniqueSuffix();
    makeNumberedSqliteTable(name, 2);
    SheetFixture f;
    WColumn* sheet = f.open(name);
    ASSERT_NE(sheet, nullptr);
    f.frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
    auto* view = qobject_cast<QTableView*>(sheet->dw_1->view());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(sheet->dw_1->GetItemString(1, 2), QStringLiteral("x"));
    EXPECT_EQ(sheet->dw_1->shownNotice(), QString());
    f.dialogs().answerMessageBoxes({2});
    EXPECT_TRUE(sheet->Close());
}

// The screen reader names the sheet's rows by the table in its title, in both styles.
TEST(SheetGridName, IsTheTableOfTheSheet) {
    const QString name = "rnamed_" + uniqueSuffix();
    makeNumberedSqliteTable(name, 2);
    for (const bool form : {false, true}) {
        SCOPED_TRACE(form ? "form" : "grid");
        SheetFixture f;
        WColumn* sheet = f.open(name, form);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), "Table " + name);
        QAccessible::setActive(true);
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(sheet->dw_1->view());
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->text(QAccessible::Name), name);
        QAccessible::setActive(false);
        EXPECT_TRUE(sheet->Close());
    }
}

}  // namespace
