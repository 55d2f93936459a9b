// The definition text: what SyntaxFromSQL writes must read back the same, and no input may crash it.
#include <gtest/gtest.h>

#include <random>

#include "grid/definition.h"
#include "qt_printers.h"

namespace {

grid::GridDefinition sample() {
    grid::GridDefinition d;
    d.style = grid::StyleType::Form;
    d.text = {{"Font.Face", "MS Sans Serif"}, {"Font.Height", "8"}, {"Font.Weight", "700"}};
    d.column = {{"Border", "5"}};
    d.select = "SELECT \"it's\", b FROM t WHERE x = 'a)b' -- (";
    d.updateSchema = "public";
    d.updateTable = "order lines";
    d.keySource = grid::KeySource::PrimaryKey;
    d.columns = {{"it's", 4, 10, 0, 0, true}, {"b", -9, 40, 0, 1, false}, {"c", -150, 0, -3, 2, false},
                 {"code", 4, 10, 0, 1, false, false}};
    d.columns[2].comparable = false;
    return d;
}

TEST(Definition, ReadsBackWhatItWrites) {
    grid::GridDefinition withRowId = sample();
    withRowId.keySource = grid::KeySource::RowId;
    withRowId.rowIdColumn = QStringLiteral("_rowid_");
    for (const grid::GridDefinition& d : {sample(), withRowId}) {
        QString error;
        const auto back = grid::parseDefinition(d.toText(), error);
        ASSERT_TRUE(back) << error.toStdString() << "\n" << d.toText().toStdString();
        EXPECT_EQ(*back, d);
    }
}

TEST(Definition, ReadsTheDocumentedExampleWithCommentsAndAnyCase) {
    const QString text = QStringLiteral(
        "# a grid over t\n"
        "grid(version=1)\n"
        "STYLE(TYPE=grid)\n"
        "Retrieve(SQL='SELECT id,name FROM t')   # the select\n"
        "Update(Table='t' Key=RowId)\n"
        "Column(Name='id' Type=INTEGER Size=10 Nullable=No Key=Yes)\n"
        "Column(Name='name' Type=12 Size=40)\n");
    QString error;
    const auto d = grid::parseDefinition(text, error);
    ASSERT_TRUE(d) << error.toStdString();
    EXPECT_EQ(d->style, grid::StyleType::Grid);
    EXPECT_EQ(d->keySource, grid::KeySource::RowId);
    ASSERT_EQ(d->columns.size(), 2u);
    EXPECT_EQ(d->columns[0], (grid::ColumnDef{"id", 4, 10, 0, 0, true}));
    EXPECT_EQ(d->columns[1].sqlType, 12);
    EXPECT_TRUE(d->updatable());
}

struct Malformed {
    const char* text;
    const char* reason;  // part of the error
};

TEST(Definition, RefusesMalformedTextSayingWhy) {
    const QString head = QStringLiteral("Grid(Version=1) Style(Type=Grid) Retrieve(SQL='SELECT a FROM t') ");
    const Malformed cases[] = {
        {"", "empty"},
        {"Grid(Version=1) Style(Type=Grid) Column(Name=a Type=integer)", "Retrieve"},
        {"Style(Type=Grid) Retrieve(SQL='x') Column(Name=a Type=integer)", "Grid(Version=1)"},
        {"Grid(Version=2) Style(Type=Grid) Retrieve(SQL='x') Column(Name=a Type=integer)", "version 2"},
        {"@HEAD", "no Column"},
        {"@HEAD Column(Name=a Type=nosuchtype)", "nosuchtype"},
        {"@HEAD Column(Type=integer)", "needs a Name"},
        {"@HEAD Column(Name=a)", "needs a Type"},
        {"@HEAD Column(Name=a Type=integer Size=-1)", "Size"},
        {"@HEAD Column(Name=a Type=integer Decimals=99999)", "Decimals"},
        {"@HEAD Column(Name=a Type=integer Colour=red)", "Colour"},
        {"@HEAD Column(Name=a Type=integer TypeChecked=Maybe)", "Maybe"},
        {"@HEAD Column(Name='a Type=integer)", "never closed"},
        {"@HEAD Column(Name=a Type=integer", "never closed"},
        {"@HEAD Column Name=a", "expected '('"},
        {"@HEAD Column(Name a)", "expected '='"},
        {"@HEAD Column(=a)", "attribute name"},
        {"@HEAD Update(Key=PrimaryKey) Column(Name=a Type=integer)", "needs a Table"},
        {"@HEAD Update(Table=t Key=Guess) Column(Name=a Type=integer)", "Guess"},
        // The rowid's name goes into every retrieval's SELECT: nothing but SQLite's own names.
        {"@HEAD Update(Table=t Key=RowId RowId='a FROM t; DROP TABLE t; --') Column(Name=a Type=integer)", "RowId is rowid"},
        {"@HEAD Column(Name=a Type=integer Compare=Maybe)", "Compare"},
        {"@HEAD Style(Type=Form) Column(Name=a Type=integer)", "twice"},
        {"@HEAD Window(Title=x) Column(Name=a Type=integer)", "Window"},
        {"Grid(Version=1) Style(Type=Table) Retrieve(SQL='x') Column(Name=a Type=integer)", "Table"},
        {"Grid(Version=1) Style(Type=Grid) Retrieve(SQL='  ') Column(Name=a Type=integer)", "SELECT"},
        {"@HEAD )", "expected a name"},
    };
    for (const Malformed& c : cases) {
        QString text = QString::fromUtf8(c.text);
        text.replace(QStringLiteral("@HEAD"), head);
        QString error;
        EXPECT_FALSE(grid::parseDefinition(text, error)) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.text << " -> " << error.toStdString();
    }
}

TEST(Definition, ErrorsNameTheLine) {
    QString error;
    EXPECT_FALSE(grid::parseDefinition(QStringLiteral("Grid(Version=1)\nStyle(Type=Grid)\n\nColumn(Name=a Type=bad)"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 4"))) << error.toStdString();
}

// Cut, spliced and byte-flipped versions of a real definition: each either reads or says why.
TEST(Definition, SurvivesMangledInput) {
    const QString good = sample().toText();
    std::mt19937 random(20240531);
    const QString alphabet = QStringLiteral("()='# \n\\aZ9_.-\"\u00e9\U0001F600");
    for (int round = 0; round < 4000; ++round) {
        QString text = good;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(text.size()));
            switch (random() % 4) {
            case 0: text.remove(at, 1 + static_cast<qsizetype>(random() % 20)); break;
            case 1: text.insert(at, alphabet[static_cast<qsizetype>(random() % alphabet.size())]); break;
            case 2: text = text.left(at); break;
            default: text.insert(at, text.mid(static_cast<qsizetype>(random() % static_cast<unsigned>(text.size())), 30)); break;
            }
        }
        QString error;
        const auto d = grid::parseDefinition(text, error);
        if (!d) {
            EXPECT_FALSE(error.isEmpty()) << text.toStdString();
        } else {
            EXPECT_FALSE(d->columns.empty());
        }
    }
}

TEST(Style, ReadsTheTwoStylesOfTheTablePicker) {
    grid::GridDefinition g, f;
    QString error;
    ASSERT_TRUE(grid::parseStyle(QStringLiteral("Style(Type=Grid) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700)"), g, error));
    EXPECT_EQ(g.style, grid::StyleType::Grid);
    EXPECT_EQ(g.attribute(g.text, "font.face"), QStringLiteral("MS Sans Serif"));
    EXPECT_TRUE(g.column.empty());
    ASSERT_TRUE(grid::parseStyle(QStringLiteral("Style(Type=Form) Text(Font.Face='MS Sans Serif' Font.Height=8 "
                                                "Font.Weight=700 Alignment=0 Border=0) Column(Border=5)"),
                                 f, error));
    EXPECT_EQ(f.style, grid::StyleType::Form);
    EXPECT_EQ(f.attribute(f.text, "Border"), QStringLiteral("0"));
    EXPECT_EQ(f.attribute(f.column, "Border"), QStringLiteral("5"));
    EXPECT_FALSE(grid::parseStyle(QStringLiteral("Style(Type=Grid) Colour(Red=1)"), g, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Colour")));
}

}  // namespace
