// Print properties as the program sends them to Modify, the page ranges in them, and the pages a
// selection prints.
#include <gtest/gtest.h>

#include "grid/print_settings.h"
#include "qt_printers.h"

namespace grid {
inline void PrintTo(const PageSpan& s, std::ostream* out) { *out << s.first << '-' << s.last; }
}  // namespace grid

namespace {

using grid::PageSpan;
using grid::PrintSettings;

PrintSettings with(int copies, bool collate, const char* file, const char* range, std::vector<PageSpan> pages, int include) {
    return {copies, collate, QString::fromUtf8(file), QString::fromUtf8(range), std::move(pages), include};
}

TEST(PrintProperties, AcceptedTextsSetEveryPropertyTheyName) {
    struct Case {
        const char* text;
        PrintSettings expected;
    };
    const Case cases[] = {
        {"Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='' Grid.Print.Page.RangeInclude=0",
         with(1, false, "", "", {}, 0)},
        {"Grid.Print.Copies=2 Grid.Print.Collate=Yes Grid.Print.FileName='' Grid.Print.Page.Range='3,5,8-12' Grid.Print.Page.RangeInclude=2",
         with(2, true, "", "3,5,8-12", {{3, 3}, {5, 5}, {8, 12}}, 2)},
        {"grid.print.copies=3 GRID.PRINT.COLLATE=yes", with(3, true, "", "", {}, 0)},
        {"Grid.Print.Copies=999 Grid.Print.Collate=NO", with(999, false, "", "", {}, 0)},
        {"Grid.Print.Copies=007", with(7, false, "", "", {}, 0)},
        {"Grid.Print.FileName='/tmp/it''s.prn'", with(1, false, "/tmp/it's.prn", "", {}, 0)},
        {"Grid.Print.FileName=\"a \"\"b\"\" c.PRN\"", with(1, false, "a \"b\" c.PRN", "", {}, 0)},
        {"Grid.Print.FileName=\"it's.prn\"", with(1, false, "it's.prn", "", {}, 0)},
        {"Grid.Print.FileName=/home/u/out.PRN", with(1, false, "/home/u/out.PRN", "", {}, 0)},
        {"Grid.Print.Page.Range=' 3 , 5 - 7 '", with(1, false, "", " 3 , 5 - 7 ", {{3, 3}, {5, 7}}, 0)},
        {"Grid.Print.Page.Range='   '", with(1, false, "", "   ", {}, 0)},
        {"Grid.Print.Page.Range=4-4,9", with(1, false, "", "4-4,9", {{4, 4}, {9, 9}}, 0)},
        {"Grid.Print.Page.Range='2147483647'", with(1, false, "", "2147483647", {{2147483647, 2147483647}}, 0)},
        {"Grid.Print.Page.RangeInclude=1", with(1, false, "", "", {}, 1)},
        {"  Grid.Print.Copies=2\tGrid.Print.Copies=5  ", with(5, false, "", "", {}, 0)},
        {"", with(1, false, "", "", {}, 0)},
    };
    for (const Case& c : cases) {
        PrintSettings s;
        EXPECT_EQ(grid::applyPrintProperties(QString::fromUtf8(c.text), s), QString()) << c.text;
        EXPECT_EQ(s, c.expected) << c.text;
    }
}

TEST(PrintProperties, RefusedTextsSayWhatIsWrongAndWhereAndChangeNothing) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Grid.Print.Copies=0", "Character 19, Grid.Print.Copies: a whole number from 1 to 999 is expected, not '0'."},
        {"Grid.Print.Copies=1000", "Character 19, Grid.Print.Copies: a whole number from 1 to 999 is expected, not '1000'."},
        {"Grid.Print.Copies=two", "Character 19, Grid.Print.Copies: a whole number from 1 to 999 is expected, not 'two'."},
        {"Grid.Print.Copies=-2", "Character 19, Grid.Print.Copies: a whole number from 1 to 999 is expected, not '-2'."},
        {"Grid.Print.Copies=''", "Character 19, Grid.Print.Copies: a whole number from 1 to 999 is expected, not ''."},
        {"Grid.Print.Copies=99999999999999999999", "Character 19, Grid.Print.Copies: a whole number from 1 to 999 is expected, not '99999999999999999999'."},
        {"Grid.Print.Copies=", "Character 19, Grid.Print.Copies: the value is missing after '='."},
        {"Grid.Print.Copies= Grid.Print.Collate=No", "Character 19, Grid.Print.Copies: the value is missing after '='."},
        {"Grid.Print.Copies 2", "Character 18, Grid.Print.Copies: '=' and a value must follow the name."},
        {"Grid.Print.Copies", "Character 18, Grid.Print.Copies: '=' and a value must follow the name."},
        {"Grid.Print.Collate=Maybe", "Character 20, Grid.Print.Collate: Yes or No is expected, not 'Maybe'."},
        {"Grid.Print.Copies=1 Grid.Print.Page.RangeInclude=3",
         "Character 50, Grid.Print.Page.RangeInclude: 0 (every page), 1 (even pages) or 2 (odd pages) is expected, not '3'."},
        {"Grid.Print.Colour=Red",
         "Character 1, Grid.Print.Colour: there is no such print property; the print properties are Grid.Print.Copies, "
         "Grid.Print.Collate, Grid.Print.FileName, Grid.Print.Page.Range and Grid.Print.Page.RangeInclude."},
        {"=2", "Character 1: a property name is expected, found '='."},
        {"'Grid.Print.Copies'=2", "Character 1: a property name is expected, found '''."},
        {"Grid.Print.FileName='x.prn", "Character 21, Grid.Print.FileName: the quoted value is never closed."},
        {"Grid.Print.FileName=\"x.prn'", "Character 21, Grid.Print.FileName: the quoted value is never closed."},
        {"Grid.Print.FileName=it's.prn",
         "Character 23, Grid.Print.FileName: a quote inside a bare value; quote the whole value instead, doubling the quotes "
         "inside it ('it''s.prn')."},
        {"Grid.Print.FileName='a'b", "Character 24, Grid.Print.FileName: a blank must follow the closing quote, found 'b'."},
        // Page ranges: the position is that of the fault inside the value.
        {"Grid.Print.Page.Range='5-3'", "Character 26, Grid.Print.Page.Range: the span 5-3 runs backwards; write 3-5."},
        {"Grid.Print.Page.Range=5-3", "Character 25, Grid.Print.Page.Range: the span 5-3 runs backwards; write 3-5."},
        {"Grid.Print.Page.Range='0'", "Character 24, Grid.Print.Page.Range: pages are numbered from 1, not 0."},
        {"Grid.Print.Page.Range='2,0-4'", "Character 26, Grid.Print.Page.Range: pages are numbered from 1, not 0."},
        {"Grid.Print.Page.Range='3,,5'", "Character 26, Grid.Print.Page.Range: a page number is missing before ','."},
        {"Grid.Print.Page.Range=',3'", "Character 24, Grid.Print.Page.Range: a page number is missing before ','."},
        {"Grid.Print.Page.Range='3,'", "Character 25, Grid.Print.Page.Range: a page number is missing after the last ','."},
        {"Grid.Print.Page.Range='8-'", "Character 25, Grid.Print.Page.Range: the span 8- has no last page."},
        {"Grid.Print.Page.Range='8-,9'", "Character 25, Grid.Print.Page.Range: the span 8- has no last page."},
        {"Grid.Print.Page.Range='-5'", "Character 24, Grid.Print.Page.Range: a span needs its first page before '-'."},
        {"Grid.Print.Page.Range='1-2-3'", "Character 27, Grid.Print.Page.Range: the span 1-2 is followed by another '-'."},
        {"Grid.Print.Page.Range='3 5'", "Character 26, Grid.Print.Page.Range: ',' or '-' is expected after 3, found '5'."},
        {"Grid.Print.Page.Range='a'",
         "Character 24, Grid.Print.Page.Range: 'a' is not a page number; write numbers and spans separated by commas, such as 3,5,8-12."},
        {"Grid.Print.Page.Range='1;2'", "Character 25, Grid.Print.Page.Range: ',' or '-' is expected after 1, found ';'."},
        {"Grid.Print.Page.Range='2147483648'", "Character 24, Grid.Print.Page.Range: 2147483648 is too large for a page number."},
        // A fault after valid items: none of them is applied.
        {"Grid.Print.Copies=5 Grid.Print.FileName='x.prn' Grid.Print.Collate=Sometimes",
         "Character 68, Grid.Print.Collate: Yes or No is expected, not 'Sometimes'."},
    };
    for (const Case& c : cases) {
        PrintSettings s = with(3, true, "keep.prn", "1-2", {{1, 2}}, 1);
        const PrintSettings before = s;
        EXPECT_EQ(grid::applyPrintProperties(QString::fromUtf8(c.text), s), QString::fromUtf8(c.error)) << c.text;
        EXPECT_EQ(s, before) << c.text;
    }
}

// Every cut of a valid text is either taken or refused with a position, never anything between: the
// program sends whatever the user typed into the print dialog's fields.
TEST(PrintProperties, EveryPrefixOfAValidTextIsTakenWholeOrRefusedWithAPosition) {
    const QString text = QStringLiteral(
        "Grid.Print.Copies=12 Grid.Print.Collate=Yes Grid.Print.FileName='/tmp/a ''b''.prn' "
        "Grid.Print.Page.Range=' 3 , 5-7 ' Grid.Print.Page.RangeInclude=2");
    for (qsizetype n = 0; n <= text.size(); ++n) {
        PrintSettings s;
        const QString error = grid::applyPrintProperties(QStringView(text).left(n), s);
        if (error.isEmpty()) continue;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Character "))) << error.toStdString();
        EXPECT_EQ(s, PrintSettings{}) << n;
    }
}

TEST(PageRanges, AloneTheyReportThePositionInTheRange) {
    QString error;
    EXPECT_EQ(grid::parsePageRange(u"5-3", error), std::nullopt);
    EXPECT_EQ(error, QStringLiteral("Character 3: the span 5-3 runs backwards; write 3-5."));
    const auto blank = grid::parsePageRange(u"  ", error);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->empty());
    const auto spans = grid::parsePageRange(u"12-14,2", error);
    ASSERT_TRUE(spans);
    EXPECT_EQ(*spans, (std::vector<PageSpan>{{12, 14}, {2, 2}}));
}

TEST(PageSelection, PagesComeOnceAscendingAndOnlyThoseInTheDocument) {
    struct Case {
        const char* range;
        int include;
        int pageCount;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {"", 0, 5, {1, 2, 3, 4, 5}},
        {"", 1, 5, {2, 4}},
        {"", 2, 5, {1, 3, 5}},
        {"3,5,8-12", 0, 12, {3, 5, 8, 9, 10, 11, 12}},
        {"3,5,8-12", 1, 12, {8, 10, 12}},
        {"3,5,8-12", 2, 12, {3, 5, 9, 11}},
        {"8-12,3,5,3,9", 0, 10, {3, 5, 8, 9, 10}},
        {"20-30", 0, 10, {}},
        {"1", 1, 10, {}},
        {"1-2147483647", 0, 3, {1, 2, 3}},
        {"", 0, 0, {}},
        {"", 2, 1, {1}},
    };
    for (const Case& c : cases) {
        PrintSettings s;
        ASSERT_EQ(grid::applyPrintProperties(QStringLiteral("Grid.Print.Page.Range='%1' Grid.Print.Page.RangeInclude=%2")
                                                 .arg(QString::fromUtf8(c.range))
                                                 .arg(c.include),
                                             s),
                  QString());
        EXPECT_EQ(grid::selectedPages(s, c.pageCount), c.pages) << c.range << " include " << c.include << " of " << c.pageCount;
    }
    // Spans made by hand need not be well formed.
    PrintSettings odd;
    odd.pages = {{5, 2}, {-3, 1}, {INT_MIN, INT_MAX}};
    EXPECT_EQ(grid::selectedPages(odd, 2), (std::vector<int>{1, 2}));
}

}  // namespace
