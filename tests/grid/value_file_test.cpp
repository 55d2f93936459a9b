// A binary cell's bytes saved to a file and loaded from one, read back with each database's own
// query: every byte as it was (NUL, 0xff, a megabyte), and the refusals that leave the cell alone.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "grid/grid_context_menu.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

QByteArray smallBytes() { return QByteArray("\x00\xff\x01\x00" "ab\xfe\x00", 8); }

QByteArray megabyte() {
    QByteArray bytes(1 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

class ValueFiles : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        table = unique(QStringLiteral("g_valuefile"));
        const char* blob = source().dbms == Dbms::PostgreSQL ? "BYTEA" : source().dbms == Dbms::MariaDB ? "LONGBLOB" : "BLOB";
        // A binary column of a fixed size where the server has one.
        const QString fixed = source().dbms == Dbms::MariaDB ? QStringLiteral(", fixed VARBINARY(8)") : QString();
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, data %1, t VARCHAR(20)%2").arg(QLatin1String(blob), fixed),
                    {insert(1, smallBytes()), QStringLiteral("INSERT INTO %1 (id, data, t) VALUES (2, NULL, 'none')").arg(table),
                     insert(3, megabyte()), insert(4, QByteArray())});
    }
    QString hexLiteral(const QByteArray& bytes) const {
        const QString hex = QString::fromLatin1(bytes.toHex());
        return source().dbms == Dbms::PostgreSQL ? QStringLiteral("decode('%1', 'hex')").arg(hex) : QStringLiteral("X'%1'").arg(hex);
    }
    QString insert(int id, const QByteArray& bytes) const {
        return QStringLiteral("INSERT INTO %1 (id, data, t) VALUES (%2, %3, 'row')").arg(table).arg(id).arg(hexLiteral(bytes));
    }
    // The stored bytes as the database itself writes them in hex; "<null>" for NULL.
    QString storedHex(int id) const {
        const QString hex = source().dbms == Dbms::PostgreSQL ? QStringLiteral("encode(data, 'hex')") : QStringLiteral("lower(hex(data))");
        const QString isNull = QStringLiteral("CASE WHEN data IS NULL THEN 'null' ELSE 'value' END");
        const QStringList rows = query(source(), QStringLiteral("SELECT %1, %2 FROM %3 WHERE id = %4").arg(isNull, hex, table).arg(id));
        if (rows.size() != 1) return QStringLiteral("<%1 rows>").arg(rows.size());
        return rows.front().startsWith(QLatin1String("null|")) ? QStringLiteral("<null>") : rows.front().section(QLatin1Char('|'), 1);
    }
    void open(const QString& style = kGrid) {
        const QString fixed = source().dbms == Dbms::MariaDB ? QStringLiteral(", fixed") : QString();
        GridTest::open(QStringLiteral("SELECT id, data, t%1 FROM %2 ORDER BY id").arg(fixed, table), style, 4, Window::Shown);
    }
    void at(long row, int column) {
        grid->SetRow(row);
        grid->SetColumn(column);
        QApplication::processEvents();
    }
    QString file(const char* name, const QByteArray& bytes) const {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_EQ(out.write(bytes), bytes.size());
        return path;
    }
    static QByteArray contents(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<not there>");
    }

    QTemporaryDir dir;
    QString table;
};

TEST_P(ValueFiles, SaveWritesTheCellsExactBytes) {
    struct Case {
        long row;
        QByteArray bytes;
    };
    const Case cases[] = {{1, smallBytes()}, {3, megabyte()}, {4, QByteArray()}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_EQ(storedHex(static_cast<int>(c.row)), QString::fromLatin1(c.bytes.toHex())) << "the table holds what the case says";
        const QString path = dir.filePath(QStringLiteral("saved_%1.bin").arg(c.row));
        at(c.row, 2);
        dialogs.clear();
        dialogs.answerSaveFile(path);
        ASSERT_EQ(grid->SaveValueToFile(), 1) << grid->errorText().toStdString();
        EXPECT_EQ(contents(path), c.bytes);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().kind, ScriptedDialogs::Shown::Kind::SaveFile);
        EXPECT_EQ(dialogs.shown().front().title, QStringLiteral("Save value to file"));
        EXPECT_EQ(grid->ModifiedCount(), 0);
    }
    dialogs.expectAllUsed();
}

TEST_P(ValueFiles, LoadedBytesCountAsTypedAndAreSavedExactly) {
    struct Case {
        const QString* style;
        long row;
        QByteArray bytes;
    };
    const Case cases[] = {
        {&kGrid, 2, smallBytes()},  // NULL becomes bytes
        {&kGrid, 1, megabyte()},
        {&kGrid, 3, QByteArray()},  // an empty file is an empty value, not NULL
        {&kForm, 4, smallBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.style == &kGrid ? "grid" : "form") << " row " << c.row);
        open(*c.style);
        at(c.row, 2);
        QSignalSpy changed(grid.get(), &grid::DataGrid::itemchanged);
        dialogs.clear();
        dialogs.answerOpenFile(file("load.bin", c.bytes));
        ASSERT_EQ(grid->LoadValueFromFile(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().kind, ScriptedDialogs::Shown::Kind::OpenFile);
        EXPECT_EQ(dialogs.shown().front().title, QStringLiteral("Load value from file"));
        EXPECT_EQ(changed.size(), 1);
        EXPECT_TRUE(grid->GetItemModified(c.row, 2));
        EXPECT_EQ(grid->GetItem(c.row, 2), QString::fromLatin1(c.bytes.toHex(' ')));
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0);
        EXPECT_EQ(storedHex(static_cast<int>(c.row)), QString::fromLatin1(c.bytes.toHex()));
    }
    dialogs.expectAllUsed();
}

TEST_P(ValueFiles, RefusedRequestsSayWhyAndLeaveTheCellAsItWas) {
    enum class Command { Save, Load };
    enum class File { None, Missing, NineBytes, OverTheLimit };
    struct Case {
        const char* what;
        Command command;
        long row;
        int column;
        File file;
        const char* says;  // part of the box's text
        bool onlyWithFixedSize;
    };
    const Case cases[] = {
        {"NULL has no bytes to save", Command::Save, 2, 2, File::None, "holds NULL", false},
        {"a text column's value is no file", Command::Save, 1, 3, File::None, "binary column", false},
        {"a text column takes no file", Command::Load, 1, 3, File::None, "binary column", false},
        {"a file that is not there", Command::Load, 1, 2, File::Missing, "is not there", false},
        {"a file above the largest value a cell takes", Command::Load, 1, 2, File::OverTheLimit, "too large to load", false},
        {"a file above the column's fixed size", Command::Load, 1, 4, File::NineBytes, "takes at most 8 bytes", true},
    };
    const bool fixedSize = source().dbms == Dbms::MariaDB;
    open();
    const QString over = dir.filePath(QStringLiteral("over.bin"));
    {
        // Sparse: its size is what is refused, never its bytes.
        QFile big(over);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(grid::DataGrid::kMaxValueFileBytes + 1));
    }
    for (const Case& c : cases) {
        if (c.onlyWithFixedSize && !fixedSize) continue;
        SCOPED_TRACE(c.what);
        at(c.row, c.column);
        const std::optional<QString> before = grid->GetItem(c.row, c.column);
        dialogs.clear();
        switch (c.file) {
        case File::None: break;
        case File::Missing: dialogs.answerOpenFile(dir.filePath(QStringLiteral("missing.bin"))); break;
        case File::NineBytes: dialogs.answerOpenFile(file("nine.bin", QByteArray(9, '\x01'))); break;
        case File::OverTheLimit: dialogs.answerOpenFile(over); break;
        }
        QSignalSpy changed(grid.get(), &grid::DataGrid::itemchanged);
        EXPECT_EQ(c.command == Command::Save ? grid->SaveValueToFile() : grid->LoadValueFromFile(), -1);
        const std::vector<runtime::MessageBoxRequest> boxes = dialogs.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes.front().text.contains(QLatin1String(c.says))) << boxes.front().text.toStdString();
        EXPECT_EQ(boxes.front().icon, runtime::MessageIcon::StopSign);
        EXPECT_EQ(grid->errorText(), boxes.front().text);
        EXPECT_EQ(changed.size(), 0);
        EXPECT_EQ(grid->GetItem(c.row, c.column), before);
        EXPECT_EQ(grid->ModifiedCount(), 0);
        // A refusal before the file is chosen asks for none.
        const bool asked = dialogs.shown().front().kind != ScriptedDialogs::Shown::Kind::MessageBox;
        EXPECT_EQ(asked, c.file != File::None);
        dialogs.expectAllUsed();
    }
}

TEST_P(ValueFiles, TheMenuOffersTheCommandsOnBinaryCellsOnly) {
    struct Case {
        int column;
        bool save, load;
    };
    const Case cases[] = {{2, true, true}, {3, false, false}, {1, false, false}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        at(1, c.column);
        grid->contextMenu().menu();
        EXPECT_EQ(grid->contextMenu().action(QStringLiteral("grid_save_value"))->isEnabled(), c.save);
        EXPECT_EQ(grid->contextMenu().action(QStringLiteral("grid_load_value"))->isEnabled(), c.load);
    }
    // The menu's command runs the call: the file gets the cell's bytes.
    at(1, 2);
    grid->contextMenu().menu();
    const QString path = dir.filePath(QStringLiteral("from_menu.bin"));
    dialogs.answerSaveFile(path);
    grid->contextMenu().action(QStringLiteral("grid_save_value"))->trigger();
    EXPECT_EQ(contents(path), smallBytes());
    dialogs.expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ValueFiles, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
