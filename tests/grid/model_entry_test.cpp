// Typed text reaches the rows through the model alone: kept and announced, or refused and reported
// to whoever owns the model, with no widget behind it.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "grid/grid_model.h"

namespace {

grid::GridDefinition definition() {
    grid::GridDefinition d;
    d.select = QStringLiteral("SELECT id, label, loose FROM t");
    d.updateTable = QStringLiteral("t");
    grid::ColumnDef id{QStringLiteral("id"), 4};  // SQL_INTEGER
    grid::ColumnDef label{QStringLiteral("label"), 12, 20};
    // As SQLite's columns: any text goes to the database as typed.
    grid::ColumnDef loose{QStringLiteral("loose"), 4};
    loose.typeChecked = false;
    d.columns = {id, label, loose};
    return d;
}

struct Entry {
    const char* name;
    long row;
    int column;
    QString text;
    bool viaEditor;   // through setData, as a view's editor gives it
    bool closed;      // the owner is going
    bool accepted;
    bool kept;        // announced as a change
    const char* refusal;  // part of the reason, when refused
    std::optional<QString> after;  // the cell's value then
};

const std::optional<QString> kNull;

const Entry kEntries[] = {
    {"a number into a number column", 1, 1, "42", false, false, true, true, nullptr, QString("42")},
    {"text into a number column", 1, 1, "abc", false, false, false, false, "'abc' is not a whole number.", QString("7")},
    {"text into a number column by the editor", 1, 1, "abc", true, false, false, false, "'abc' is not a whole number.", QString("7")},
    {"the text it holds", 1, 2, "seven", false, false, true, false, nullptr, QString("seven")},
    {"nothing into a number column is NULL", 1, 1, "", false, false, true, true, nullptr, kNull},
    {"nothing into a text column is empty text", 1, 2, "", true, false, true, true, nullptr, QString("")},
    {"any text where the type is not checked", 1, 3, "abc", false, false, true, true, nullptr, QString("abc")},
    {"a row that is not there", 2, 1, "42", false, false, false, false, nullptr, QString("7")},
    {"a column that is not there", 1, 4, "42", false, false, false, false, nullptr, QString("7")},
    {"after the owner let go", 1, 1, "42", false, true, false, false, nullptr, QString("7")},
};

TEST(ModelEntry, TypedTextIsKeptOrRefusedToTheOwner) {
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        grid::GridModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setDefinition(definition());
        model.insertRow(1);
        ASSERT_TRUE(model.setValue(1, 1, std::string("7")));
        ASSERT_TRUE(model.setValue(1, 2, std::string("seven")));
        ASSERT_TRUE(model.setValue(1, 3, std::string("3")));
        QSignalSpy kept(&model, &grid::GridModel::entryKept);
        QSignalSpy refused(&model, &grid::GridModel::entryRefused);
        // The reason comes while the cell still holds its value, before the call returns.
        std::optional<QString> heldWhenRefused;
        QObject::connect(&model, &grid::GridModel::entryRefused, &model,
                         [&](long row, int column, const QString&) { heldWhenRefused = model.item(row, column); });
        if (e.closed) model.closeEntry();

        const bool accepted = e.viaEditor ? model.setData(model.index(static_cast<int>(e.row - 1), e.column - 1), e.text, Qt::EditRole)
                                          : model.acceptUserText(e.row, e.column, e.text);
        EXPECT_EQ(accepted, e.accepted);
        ASSERT_EQ(kept.size(), e.kept ? 1 : 0);
        if (e.kept) {
            EXPECT_EQ(kept[0][0].toLongLong(), e.row);
            EXPECT_EQ(kept[0][1].toInt(), e.column);
            EXPECT_EQ(kept[0][2].toString(), e.text);
        }
        ASSERT_EQ(refused.size(), e.refusal ? 1 : 0);
        if (e.refusal) {
            EXPECT_EQ(refused[0][0].toLongLong(), e.row);
            EXPECT_EQ(refused[0][1].toInt(), e.column);
            EXPECT_TRUE(refused[0][2].toString().contains(QString::fromUtf8(e.refusal))) << refused[0][2].toString().toStdString();
            EXPECT_EQ(heldWhenRefused, QString("7"));
        }
        const int column = e.column <= 3 ? e.column : 1;
        EXPECT_EQ(model.item(1, column), e.after);
        EXPECT_EQ(model.displayText(1, column), e.after.value_or(QString()));
    }
}

}  // namespace
