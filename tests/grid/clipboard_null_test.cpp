// Copy and paste inside the program keep NULL apart from the empty string, through the grid's own
// form beside the text on the clipboard; text from another program is pasted as before, an empty
// field as typed. Each case is saved and the whole table read back by key.
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMap>
#include <QMimeData>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>

#include "grid/grid_clipboard.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

using grid::CellBlock;

TEST(OwnCells, CarryNullApartFromTheEmptyStringAndOnlyWithTheirOwnText) {
    const CellBlock block{{std::nullopt, QString(""), QStringLiteral("tab\there")},
                          {QStringLiteral("two\nlines"), std::nullopt, QString("")},
                          {std::nullopt}};
    const QByteArray bytes = grid::toCells(block);
    EXPECT_EQ(grid::parseCells(bytes), block);
    const QString text = grid::toTabSeparated(block);
    EXPECT_EQ(grid::ownCells(bytes, text), block);
    // Text another program changed since, or bytes that are no block, are not taken.
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;
    } refused[] = {
        {"other text", bytes, text + QStringLiteral("x")},
        {"cut short", bytes.left(bytes.size() - 3), text},
        {"no magic", QByteArray("not cells at all"), text},
        {"empty", QByteArray(), QString()},
        {"a count past the end", QByteArray::fromHex("4d564331ffffffff"), QString()},
    };
    for (const auto& c : refused) EXPECT_EQ(grid::ownCells(c.bytes, c.text), std::nullopt) << c.what;
    // A block of one NULL cell is written as empty text, which the text alone cannot tell from nothing.
    const CellBlock oneNull{{std::nullopt}};
    EXPECT_EQ(grid::ownCells(grid::toCells(oneNull), QString()), oneNull);
}

const QStringList kRows{"1|<null>|one|<null>", "2||two|1.5", "3|x|x|2.5", "4|<null>|four|<null>", "5|y|y|3.25", "6||z|<null>"};

class NullOnTheClipboard : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (HasFatalFailure()) return;
        table = unique(QStringLiteral("g_clipnull"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, t TEXT, r TEXT NOT NULL, f DOUBLE PRECISION"));
    }
    void fill() {
        QStringList statements{QStringLiteral("DELETE FROM %1").arg(table)};
        for (const QString& row : kRows) {
            QStringList v = row.split(QLatin1Char('|'));
            for (QString& value : v) value = value == QLatin1String("<null>") ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(value);
            statements << QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, v.join(QStringLiteral(", ")));
        }
        ASSERT_TRUE(exec(source(), statements));
    }
    long rowOf(int id) const {
        for (long r = 1; r <= grid->RowCount(); ++r)
            if (grid->GetItemString(r, 1) == QString::number(id)) return r;
        ADD_FAILURE() << "no row holds id " << id;
        return 0;
    }
    // The cells from the row with key first to the one with key last, columns left to right.
    void select(int first, int left, int last, int right) {
        QAbstractItemView* view = grid->view();
        const long top = rowOf(first), bottom = rowOf(last);
        grid->SetRow(top);
        grid->SetColumn(left);
        view->selectionModel()->select(QItemSelection(view->model()->index(static_cast<int>(top - 1), left - 1),
                                                      view->model()->index(static_cast<int>(bottom - 1), right - 1)),
                                       QItemSelectionModel::ClearAndSelect);
    }
    void at(int id, int column) {
        grid->view()->selectionModel()->clearSelection();
        grid->SetRow(rowOf(id));
        grid->SetColumn(column);
    }
    QStringList gridRows() const {
        QMap<int, QString> byId;
        for (long r = 1; r <= grid->RowCount(); ++r) {
            QStringList v;
            for (int c = 1; c <= 4; ++c) v << column(static_cast<int>(r), c);
            byId[v[0].toInt()] = v.join(QLatin1Char('|'));
        }
        return byId.values();
    }
    QStringList stored() const { return query(source(), QStringLiteral("SELECT id, t, r, f FROM %1 ORDER BY id").arg(table)); }
    static QString clipText() { return QGuiApplication::clipboard()->mimeData()->text(); }
    QString table;
};

struct PasteCase {
    const char* what;
    std::function<void()> copy;  // puts something on the clipboard
    int id, column;                                   // where it is pasted
    bool pasted;
    // The rows that differ from kRows afterwards, by key.
    QMap<int, QString> changed;
};

TEST_P(NullOnTheClipboard, PasteInsideTheGridKeepsNullAndTheEmptyStringApart) {
    define(QStringLiteral("SELECT id, t, r, f FROM %1 ORDER BY id").arg(table));
    const auto copy = [this](int first, int left, int last, int right) {
        return [=, this] {
            select(first, left, last, right);
            ASSERT_EQ(grid->Copy(), 1);
        };
    };
    const auto fromElsewhere = [](const QString& text) { return [=] { QGuiApplication::clipboard()->setText(text); }; };
    const PasteCase cases[] = {
        {"NULL onto a text", copy(1, 2, 1, 2), 5, 2, true, {{5, "5|<null>|y|3.25"}}},
        {"the empty string onto NULL", copy(2, 2, 2, 2), 4, 2, true, {{4, "4||four|<null>"}}},
        {"a block of NULL, empty strings and floats", copy(1, 2, 2, 4), 5, 2, true,
         {{5, "5|<null>|one|<null>"}, {6, "6||two|1.5"}}},
        {"the whole rows, onto the same rows: nothing changes", copy(1, 1, 6, 4), 1, 1, true, {}},
        {"a column whose last cell is NULL, which the text ends without", copy(3, 2, 4, 2), 5, 2, true,
         {{5, "5|x|y|3.25"}, {6, "6|<null>|z|<null>"}}},
        {"NULL into a column that may not hold it is refused whole", copy(1, 2, 2, 2), 3, 3, false, {}},
        // From another program: an empty field is the empty string in text, NULL in a number, and
        // onto NULL it leaves the NULL, as before.
        {"text from elsewhere with empty fields", fromElsewhere(QStringLiteral("\tone\t\n\ttwo\t1.5")), 5, 2, true,
         {{5, "5||one|<null>"}, {6, "6||two|1.5"}}},
        {"an empty field from elsewhere onto NULL", fromElsewhere(QStringLiteral("\tq")), 4, 2, true, {{4, "4|<null>|q|<null>"}}},
        {"the grid's form beside text another program changed since", [this] {
             select(1, 2, 1, 2);
             ASSERT_EQ(grid->Copy(), 1);
             auto data = std::make_unique<QMimeData>();
             const QString own = QString::fromLatin1(grid::kCellsMimeType);
             data->setData(own, QGuiApplication::clipboard()->mimeData()->data(own));
             data->setText(QStringLiteral("zz"));
             QGuiApplication::clipboard()->setMimeData(data.release());
         },
         3, 2, true, {{3, "3|zz|x|2.5"}}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        if (HasFatalFailure()) return;
        ASSERT_EQ(grid->Retrieve(), 6);
        dialogs.clear();
        c.copy();
        if (HasFatalFailure()) return;
        at(c.id, c.column);
        EXPECT_EQ(grid->Paste(), c.pasted ? 1 : -1) << grid->errorText().toStdString();
        ASSERT_EQ(dialogs.messageBoxes().size(), c.pasted ? 0u : 1u);
        if (!c.pasted) {
            EXPECT_TRUE(dialogs.messageBoxes()[0].text.contains(QStringLiteral("(r) does not take NULL: The column may not hold NULL.")))
                << dialogs.messageBoxes()[0].text.toStdString();
        }
        QStringList expected = kRows;
        for (auto it = c.changed.cbegin(); it != c.changed.cend(); ++it) expected[it.key() - 1] = it.value();
        EXPECT_EQ(gridRows(), expected);
        EXPECT_EQ(grid->ModifiedCount(), c.changed.size());
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0) << sqlca.SQLErrText.toStdString();
        EXPECT_EQ(stored(), expected);
        // Read back, the grid holds what the table does.
        ASSERT_EQ(grid->Retrieve(), 6);
        EXPECT_EQ(gridRows(), expected);
    }
}

TEST_P(NullOnTheClipboard, UndoOfAPasteOfNullPutsTheValuesBack) {
    define(QStringLiteral("SELECT id, t, r, f FROM %1 ORDER BY id").arg(table));
    fill();
    ASSERT_EQ(grid->Retrieve(), 6);
    select(1, 2, 2, 2);
    ASSERT_EQ(grid->Copy(), 1);
    at(5, 2);
    ASSERT_EQ(grid->Paste(), 1) << grid->errorText().toStdString();
    EXPECT_EQ(column(static_cast<int>(rowOf(5)), 2), QStringLiteral("<null>"));
    EXPECT_EQ(column(static_cast<int>(rowOf(6)), 2), QString());
    ASSERT_EQ(grid->Undo(), 1);
    EXPECT_EQ(gridRows(), kRows);
    EXPECT_FALSE(grid->hasChanges());
    ASSERT_EQ(grid->Update(), 1);
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(stored(), kRows);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NullOnTheClipboard, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
