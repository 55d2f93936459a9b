// Keys typed right after a click land in the cell the user clicked, in both styles: the view never
// searches its rows by typed text, and a click's delayed edit gives way to a key, a shortcut or a
// focus that moved on before it was due. Driven by the mouse and the keys as a user drives them; the
// database is read back after each case.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QTableView>
#include <QTest>

#include <functional>
#include <vector>

#include "grid/definition.h"
#include "grid/find_bar.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

const QStringList kStored{"1|alpha", "2|bravo", "3|charlie"};

class TypedKeys : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (HasFatalFailure()) return;
        table = unique(QStringLiteral("g_keys"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, name TEXT"),
                    {QStringLiteral("INSERT INTO %1 VALUES (1, 'alpha')").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (2, 'bravo')").arg(table),
                     QStringLiteral("INSERT INTO %1 VALUES (3, 'charlie')").arg(table)});
    }
    // The name comes first: the form style's view would search the first column.
    void open(const QString& style) {
        define(QStringLiteral("SELECT name, id FROM %1 ORDER BY id").arg(table), style);
        retrieveWithFocus();
    }
    // As open does, over a definition that writes to no table.
    void openReadOnly(const QString& style) {
        QString error;
        const QString syntax = sqlca.SyntaxFromSQL(QStringLiteral("SELECT name, id FROM %1 ORDER BY id").arg(table), style, error);
        std::optional<grid::GridDefinition> d = grid::parseDefinition(syntax, error);
        ASSERT_TRUE(d) << error.toStdString();
        d->updateTable.clear();
        ASSERT_EQ(grid->Create(d->toText(), error), 1) << error.toStdString();
        ASSERT_EQ(grid->SetTransObject(sqlca), 1);
        retrieveWithFocus();
    }
    // Shown as the active window, retrieved, the keyboard in the view before any event is handled.
    void retrieveWithFocus() {
        show(Window::Active, {700, 500});
        ASSERT_EQ(grid->Retrieve(), 3);
        grid->view()->setFocus();
        QApplication::processEvents();
    }
    // In the form style: a click inside the name field of the record with the key id, at its right
    // end, past the text. The fields stand alike in every record's block.
    void clickFieldEnd(int id) {
        QAbstractItemView* view = grid->view();
        const QModelIndex current = view->currentIndex();
        QWidget* record = view->indexWidget(current);
        ASSERT_NE(record, nullptr);
        auto* field = record->findChild<QWidget*>(QStringLiteral("field_name"));
        ASSERT_NE(field, nullptr);
        const QRect block = view->visualRect(view->model()->index(static_cast<int>(rowOf(id) - 1), 0));
        const QRect own = view->visualRect(current);
        const QRect at = field->geometry().translated(record->pos()).translated(block.topLeft() - own.topLeft());
        // On its first line: a long text's field has several.
        click(QPoint(at.right() - 6, at.top() + field->fontMetrics().height() / 2 + 4));
    }
    long rowOf(int id) const {
        for (long r = 1; r <= grid->RowCount(); ++r)
            if (grid->GetItemString(r, 2) == QString::number(id)) return r;
        ADD_FAILURE() << "no row holds id " << id;
        return 0;
    }
    // Every row of the grid, by key: "id|name".
    QStringList gridRows() const {
        QMap<int, QString> byId;
        for (long r = 1; r <= grid->RowCount(); ++r) byId[grid->GetItemString(r, 2).toInt()] = column(static_cast<int>(r), 1);
        QStringList out;
        for (auto it = byId.cbegin(); it != byId.cend(); ++it) out << QStringLiteral("%1|%2").arg(it.key()).arg(it.value());
        return out;
    }
    QStringList stored() const { return query(source(), QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(table)); }
    QRect cellRect(int id) const {
        QAbstractItemView* view = grid->view();
        return view->visualRect(view->model()->index(static_cast<int>(rowOf(id) - 1), 0));
    }
    void click(const QPoint& at) { QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at); }
    void clickCell(int id) { click(cellRect(id).center()); }
    // Each key goes where the keyboard's focus is at that moment, as a user's keys do.
    static void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), k, mods); }
    static void pastTheDoubleClick() { QTest::qWait(QApplication::doubleClickInterval() + 150); }
    bool editing() const {
        QWidget* f = QApplication::focusWidget();
        return f && f != grid->view() && grid->view()->isAncestorOf(f);
    }
    void saveAndCommit() {
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
    }
    QString table;
};

struct GridCase {
    const char* what;
    std::function<void()> steps;
    QStringList rows;  // the grid's and then the table's, by key
    int currentId;
};

TEST_P(TypedKeys, KeysAfterAClickOnTheCurrentCellEditThatCell) {
    const GridCase cases[] = {
        {"keys at once",
         [this] {
             clickCell(1);
             clickCell(1);
             type("bz");
             key(Qt::Key_Return);
         },
         {"1|bz", "2|bravo", "3|charlie"},
         1},
        {"keys after the double-click interval",
         [this] {
             clickCell(1);
             clickCell(1);
             pastTheDoubleClick();
             type("bz");
             key(Qt::Key_Return);
         },
         {"1|bz", "2|bravo", "3|charlie"},
         1},
        {"a key that starts no row's text, at once",
         [this] {
             clickCell(2);
             clickCell(2);
             type("cq");
             key(Qt::Key_Return);
         },
         {"1|alpha", "2|cq", "3|charlie"},
         2},
        {"a double-click, then keys",
         [this] {
             QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, cellRect(3).center());
             type("ab");
             key(Qt::Key_Return);
             pastTheDoubleClick();
             EXPECT_FALSE(editing()) << "a second editor opened after the double-click";
         },
         {"1|alpha", "2|bravo", "3|ab"},
         3},
        {"Down at once: the delayed edit is dropped and the next row is typed into",
         [this] {
             clickCell(1);
             clickCell(1);
             key(Qt::Key_Down);
             pastTheDoubleClick();
             EXPECT_FALSE(editing()) << "the click's delayed edit opened after Down";
             type("q");
             key(Qt::Key_Return);
         },
         {"1|alpha", "2|q", "3|charlie"},
         2},
        {"Ctrl+C at once: the delayed edit is dropped",
         [this] {
             clickCell(2);
             clickCell(2);
             key(Qt::Key_C, Qt::ControlModifier);
             pastTheDoubleClick();
             EXPECT_FALSE(editing()) << "the click's delayed edit opened after the shortcut";
             EXPECT_EQ(QApplication::focusWidget(), grid->view());
         },
         {"1|alpha", "2|bravo", "3|charlie"},
         2},
        {"Ctrl+F at once, then typing: the text goes to the find field",
         [this] {
             clickCell(1);
             clickCell(1);
             key(Qt::Key_F, Qt::ControlModifier);
             type("charlie");
             pastTheDoubleClick();
             EXPECT_FALSE(editing()) << "the click's delayed edit took the focus from the find field";
             auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
             ASSERT_NE(field, nullptr);
             EXPECT_TRUE(grid->findBar()->isAncestorOf(field));
             EXPECT_EQ(field->text(), QStringLiteral("charlie"));
             EXPECT_EQ(grid->findBar()->findText(), QStringLiteral("charlie"));
             key(Qt::Key_Return);
         },
         {"1|alpha", "2|bravo", "3|charlie"},
         3},
        {"the focus to another window at once",
         [this] {
             clickCell(1);
             clickCell(1);
             QLineEdit other;
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             QTest::mouseClick(&other, Qt::LeftButton);
             pastTheDoubleClick();
             EXPECT_EQ(QApplication::focusWidget(), &other) << "the click's delayed edit took the focus back";
             type("xy");
             EXPECT_EQ(other.text(), QStringLiteral("xy"));
             other.close();
             grid->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
             EXPECT_FALSE(editing());
         },
         {"1|alpha", "2|bravo", "3|charlie"},
         1},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        open(kGrid);
        c.steps();
        if (HasFatalFailure()) return;
        QApplication::processEvents();
        EXPECT_FALSE(editing());
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(grid->GetRow(), rowOf(c.currentId));
        saveAndCommit();
        EXPECT_EQ(stored(), c.rows);
        // Back as it was for the next case.
        ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET name = 'alpha' WHERE id = 1").arg(table),
                                    QStringLiteral("UPDATE %1 SET name = 'bravo' WHERE id = 2").arg(table),
                                    QStringLiteral("UPDATE %1 SET name = 'charlie' WHERE id = 3").arg(table)}));
        grid->closeFindBar();
    }
}

TEST_P(TypedKeys, TheGridNeverSearchesItsRowsByTypedText) {
    // Cells that take no typing: a letter is not a search for a row there either.
    for (const QString* style : {&kGrid, &kForm}) {
        SCOPED_TRACE(style == &kGrid ? "grid" : "form");
        openReadOnly(*style);
        for (const char* keys : {"c", "b", "ch", " c"}) {
            SCOPED_TRACE(keys);
            grid->ScrollToRow(rowOf(1));
            grid->SetColumn(1);
            grid->view()->setFocus();
            QApplication::processEvents();
            type(QString::fromLatin1(keys));
            EXPECT_EQ(grid->GetRow(), rowOf(1));
            EXPECT_FALSE(grid->hasChanges());
        }
    }
    // Nor in cells that do, when asked directly.
    open(kGrid);
    grid->view()->keyboardSearch(QStringLiteral("charlie"));
    EXPECT_EQ(grid->GetRow(), rowOf(1));
    EXPECT_EQ(stored(), kStored);
}

struct FormCase {
    const char* what;
    std::function<void()> steps;
    QStringList rows;
    int currentId;
};

TEST_P(TypedKeys, TheFormStyleTypesIntoTheFieldClickedOrTheCurrentOne) {
    const FormCase cases[] = {
        {"a click at the end of another record's field, keys at once",
         [this] {
             clickFieldEnd(2);
             type("cz");
             key(Qt::Key_Return);
         },
         {"1|alpha", "2|bravocz", "3|charlie"},
         2},
        {"the same, keys after the double-click interval",
         [this] {
             clickFieldEnd(2);
             pastTheDoubleClick();
             type("cz");
             key(Qt::Key_Return);
         },
         {"1|alpha", "2|bravocz", "3|charlie"},
         2},
        {"keys on the view itself go to the current record's field",
         [this] {
             grid->ScrollToRow(rowOf(3));
             grid->view()->setFocus();
             QApplication::processEvents();
             type("bz");
             key(Qt::Key_Return);
         },
         {"1|alpha", "2|bravo", "3|bz"},
         3},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        open(kForm);
        c.steps();
        if (HasFatalFailure()) return;
        QApplication::processEvents();
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(grid->GetRow(), rowOf(c.currentId));
        saveAndCommit();
        EXPECT_EQ(stored(), c.rows);
        ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET name = 'alpha' WHERE id = 1").arg(table),
                                    QStringLiteral("UPDATE %1 SET name = 'bravo' WHERE id = 2").arg(table),
                                    QStringLiteral("UPDATE %1 SET name = 'charlie' WHERE id = 3").arg(table)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, TypedKeys, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
