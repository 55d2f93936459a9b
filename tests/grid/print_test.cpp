// Printing a grid to a PDF file, read back with poppler's pdftotext and pdfinfo: which rows land on
// which page (and that Describe names that page), page selections, copies, what a cell prints, where
// the output goes, and the ways a print is refused or cancelled.
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include "grid_fixture.h"
#include "runtime/application_printer.h"

namespace gridtest {
namespace {

struct Word {
    QString text;
    double x0, y0, x1, y1;
};
using Page = std::vector<Word>;

QString output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString& path) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(output(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString unescaped(QString s) {
    s.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
    return s.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The words of every page, in pdftotext's reading order, with their boxes in points.
std::vector<Page> pdfWords(const QString& path) {
    std::vector<Page> pages;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(.*?)</word>"));
    const QString html = output(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    for (const QString& part : html.split(QStringLiteral("<page ")).mid(1)) {
        Page page;
        for (auto it = word.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            page.push_back({unescaped(m.captured(5)), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                            m.captured(4).toDouble()});
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// The N of a page's "Page N of M" footer, 0 when there is none.
int footer(const Page& page) {
    for (std::size_t i = 0; i + 3 < page.size(); ++i)
        if (page[i].text == QLatin1String("Page") && page[i + 2].text == QLatin1String("of")) return page[i + 1].text.toInt();
    return 0;
}

std::vector<int> footers(const std::vector<Page>& pages) {
    std::vector<int> out;
    for (const Page& p : pages) out.push_back(footer(p));
    return out;
}

// For each word, the pages (from 1) it is on.
std::map<QString, std::vector<long>> wherePrinted(const std::vector<Page>& pages) {
    std::map<QString, std::vector<long>> out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const Word& w : pages[p]) {
            auto& at = out[w.text];
            if (at.empty() || at.back() != static_cast<long>(p + 1)) at.push_back(static_cast<long>(p + 1));
        }
    return out;
}

// The words on the same line as the word text, left to right.
std::vector<Word> lineOf(const Page& page, const QString& text) {
    const auto at = std::find_if(page.begin(), page.end(), [&](const Word& w) { return w.text == text; });
    if (at == page.end()) return {};
    std::vector<Word> line;
    for (const Word& w : page)
        if (std::abs(w.y0 - at->y0) < 1.0) line.push_back(w);
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    return line;
}

std::vector<int> range(int first, int last, int step = 1) {
    std::vector<int> out;
    for (int p = first; p <= last; p += step) out.push_back(p);
    return out;
}

QString tag(long row) { return QStringLiteral("r%1").arg(row, 4, 10, QLatin1Char('0')); }
QString tail(long row) { return QStringLiteral("z%1").arg(row, 4, 10, QLatin1Char('0')); }

QString quoted(const QString& value) { return QLatin1Char('\'') + QString(value).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''); }

constexpr int kRows = 240;

class Printing : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        table = unique(QStringLiteral("g_print"));
        createTable(table,
                    QStringLiteral("tag VARCHAR(10), id INTEGER PRIMARY KEY, name VARCHAR(30), amount DECIMAL(10,2), born DATE, "
                                   "note VARCHAR(60), flag INTEGER, tail VARCHAR(10)"),
                    {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                    "SELECT 'r' || substr('0000' || i, -4), i, 'name' || i, i * 1.25, date('2001-01-01', '+' || i || ' days'), "
                                    "CASE WHEN i % 7 = 0 THEN NULL ELSE 'n' || i END, i % 3, 'z' || substr('0000' || i, -4) FROM n")
                         .arg(table)
                         .arg(kRows),
                     QStringLiteral("UPDATE %1 SET note = 'LONG' || replace(hex(zeroblob(25)), '0', 'x') || 'END' WHERE id = 5").arg(table)});
        grid->setPrinter(&printer);
        paper(QPageSize::A4);
    }
    void paper(QPageSize::PageSizeId size) {
        printer.printer().setPageOrientation(QPageLayout::Portrait);
        printer.printer().setPageSize(QPageSize(size));
        printer.printer().setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
    QString all() const { return QStringLiteral("SELECT tag, id, name, amount, born, note, flag, tail FROM %1 ORDER BY id").arg(table); }
    void open(const QString& select, const QString& style = kGrid) { GridTest::open(select, style, -1); }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Modify with the file and further properties, then Print without a progress report.
    int printTo(const QString& path, const QString& more = {}) {
        const QString error = grid->Modify(QStringLiteral("Grid.Print.FileName=%1 %2").arg(quoted(path), more));
        EXPECT_EQ(error, QString());
        return error.isEmpty() ? grid->Print(false) : -2;
    }
    long pageOf(long row) { return grid->Describe(QStringLiteral("Evaluate('Page()', %1)").arg(row)).toLong(); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    runtime::ApplicationPrinter printer;
    QTemporaryDir dir;
    QString table;
};

TEST_P(Printing, EveryRowPrintsOnThePageDescribeNames) {
    const QString wide = unique(QStringLiteral("g_print_wide"));
    QStringList columns{QStringLiteral("tag VARCHAR(10)")}, values{QStringLiteral("'r' || substr('0000' || i, -4)")};
    for (int f = 2; f < 30; ++f) {
        columns << QStringLiteral("f%1 VARCHAR(10)").arg(f, 2, 10, QLatin1Char('0'));
        values << QStringLiteral("'v%1'").arg(f);
    }
    columns << QStringLiteral("tail VARCHAR(10)");
    values << QStringLiteral("'z' || substr('0000' || i, -4)");
    createTable(wide, columns.join(QStringLiteral(", ")),
                {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) SELECT %2 FROM n")
                     .arg(wide, values.join(QStringLiteral(", ")))});
    const QString wideSelect = QStringLiteral("SELECT * FROM %1 ORDER BY tag").arg(wide);

    struct Case {
        const char* label;
        QString select;
        QString style;
        QPageSize::PageSizeId paper;
        // How many pages after a row's first page its last column prints.
        long lastColumnLater;
        const char* partFooter;
    };
    const Case cases[] = {
        {"grid whose columns fit across", all(), kGrid, QPageSize::A4, 0, nullptr},
        {"grid printed in two bands of columns", all(), kGrid, QPageSize::A6, 1, "Columns"},
        {"form", all() + QStringLiteral(" LIMIT 60"), kForm, QPageSize::A4, 0, nullptr},
        {"form whose records are taller than a page", wideSelect, kForm, QPageSize::A6, 1, "Record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        paper(c.paper);
        open(c.select, c.style);
        const long rows = grid->RowCount();
        ASSERT_GT(rows, 0);
        const QString path = file(QStringLiteral("%1.pdf").arg(c.label).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_EQ(printTo(path), 1) << grid->errorText().toStdString();
        const std::vector<Page> pages = pdfWords(path);
        ASSERT_EQ(static_cast<int>(pages.size()), pdfPageCount(path));
        // The last page holds the last row's last column, and there is more than one page of rows.
        ASSERT_EQ(static_cast<long>(pages.size()), pageOf(rows) + c.lastColumnLater);
        ASSERT_GT(pageOf(rows), 1 + c.lastColumnLater);
        EXPECT_EQ(footers(pages), range(1, static_cast<int>(pages.size())));
        const auto where = wherePrinted(pages);
        for (long row = 1; row <= rows; ++row) {
            const long page = pageOf(row);
            EXPECT_EQ(where.count(tag(row)) ? where.at(tag(row)) : std::vector<long>{}, std::vector<long>{page}) << "row " << row;
            EXPECT_EQ(where.count(tail(row)) ? where.at(tail(row)) : std::vector<long>{}, std::vector<long>{page + c.lastColumnLater})
                << "row " << row;
        }
        if (c.partFooter) {
            EXPECT_TRUE(where.count(QString::fromLatin1(c.partFooter)) && where.at(QString::fromLatin1(c.partFooter)).size() == pages.size())
                << "every page says which " << c.partFooter << " it holds";
        } else {
            EXPECT_EQ(where.count(QStringLiteral("Columns")) + where.count(QStringLiteral("Record")), 0u);
        }
        // Grid headers are on every page: both on each when the columns fit, each on its band's pages.
        if (c.style == kGrid) {
            EXPECT_EQ(where.at(QStringLiteral("tag")).size() + where.at(QStringLiteral("tail")).size(),
                      pages.size() * (c.lastColumnLater ? 1 : 2));
        }
    }
}

TEST_P(Printing, DescribeReadsThePageRequestAsWrittenAnyway) {
    grid::DataGrid empty(dialogs);
    EXPECT_EQ(empty.Describe(QStringLiteral("Evaluate('Page()', 1)")), QStringLiteral("!"));
    EXPECT_EQ(empty.Describe(QStringLiteral("Grid.Printer")), runtime::ApplicationPrinter().name());

    open(all());
    const QString last = grid->Describe(QStringLiteral("Evaluate('Page()', %1)").arg(kRows));
    ASSERT_GT(last.toInt(), 1);
    const struct {
        const char* request;
        QString page;
    } cases[] = {
        {"Evaluate('Page()', 1)", QStringLiteral("1")},
        {"  evaluate ( \"page ( )\" , 240 )  ", last},
        {"EVALUATE('PAGE()',240)", last},
        {"Evaluate('Page()', 0)", QStringLiteral("1")},
        {"Evaluate('Page()', -3)", QStringLiteral("1")},
        {"Evaluate('Page()', +240)", last},
        {"Evaluate('Page()', 100000)", last},
        {"Evaluate('Page()', 99999999999999999999999)", last},
        {"Evaluate('Page()', x)", QStringLiteral("!")},
        {"Evaluate('Page()', )", QStringLiteral("!")},
        {"Evaluate('Page()', 1", QStringLiteral("!")},
        {"Evaluate('Page()\", 1)", QStringLiteral("!")},
        {"Evaluate(Page(), 1)", QStringLiteral("!")},
        {"Evaluate('PageCount()', 1)", QStringLiteral("!")},
        {"Evaluate('Page()', 1) and more", QStringLiteral("!")},
        {"Nonsense", QStringLiteral("!")},
        {"", QStringLiteral("!")},
        {" grid.printer ", grid->printerName()},
    };
    for (const auto& c : cases) EXPECT_EQ(grid->Describe(QString::fromUtf8(c.request)), c.page) << c.request;
}

TEST_P(Printing, AGridWithoutRowsPrintsOnePageOfHeaders) {
    open(all() + QStringLiteral(" LIMIT 0"));
    EXPECT_EQ(pageOf(1), 1);
    ASSERT_EQ(printTo(file(QStringLiteral("empty.pdf"))), 1);
    const std::vector<Page> pages = pdfWords(file(QStringLiteral("empty.pdf")));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(footer(pages[0]), 1);
    EXPECT_EQ(wherePrinted(pages).count(QStringLiteral("tail")), 1u);
}

TEST_P(Printing, RangesAndParityPrintExactlyThosePages) {
    paper(QPageSize::A6);
    open(QStringLiteral("SELECT tag, id FROM %1 ORDER BY id").arg(table));
    const int last = static_cast<int>(pageOf(kRows));
    ASSERT_GE(last, 10);
    const struct {
        const char* text;
        int include;
        std::vector<int> pages;
    } cases[] = {
        {"", 0, range(1, last)},
        {"", 1, range(2, last, 2)},
        {"", 2, range(1, last, 2)},
        {"2-4,9,3", 0, {2, 3, 4, 9}},
        {"2-4,9,3", 1, {2, 4}},
        {"2-4,9,3", 2, {3, 9}},
        {"9, 1", 0, {1, 9}},
        {"8-100000", 1, range(8, last, 2)},
        {"5,5,5", 0, {5}},
    };
    for (const auto& c : cases) {
        const QString path = file(QStringLiteral("range.pdf"));
        ASSERT_EQ(printTo(path, QStringLiteral("Grid.Print.Page.Range='%1' Grid.Print.Page.RangeInclude=%2")
                                    .arg(QString::fromUtf8(c.text))
                                    .arg(c.include)),
                  1)
            << c.text << " " << grid->errorText().toStdString();
        const std::vector<Page> pages = pdfWords(path);
        ASSERT_EQ(footers(pages), c.pages) << c.text << " include " << c.include;
        // Each page holds the rows Describe places on it.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const long firstRow = [&] {
                long row = 1;
                while (row <= kRows && pageOf(row) < c.pages[i]) ++row;
                return row;
            }();
            EXPECT_EQ(wherePrinted({pages[i]}).count(tag(firstRow)), 1u) << "page " << c.pages[i];
        }
    }
}

TEST_P(Printing, CopiesComeCollatedOrOneByOne) {
    open(all());
    ASSERT_GE(pageOf(kRows), 3);
    const struct {
        const char* properties;
        std::vector<int> pages;
    } cases[] = {
        {"Grid.Print.Copies=2 Grid.Print.Collate=Yes Grid.Print.Page.Range='1-3'", {1, 2, 3, 1, 2, 3}},
        {"Grid.Print.Copies=2 Grid.Print.Collate=No Grid.Print.Page.Range='1-3'", {1, 1, 2, 2, 3, 3}},
        {"Grid.Print.Copies=3 Grid.Print.Collate=Yes Grid.Print.Page.Range='2'", {2, 2, 2}},
        {"Grid.Print.Copies=1 Grid.Print.Collate=Yes Grid.Print.Page.Range='3,1'", {1, 3}},
    };
    for (const auto& c : cases) {
        const QString path = file(QStringLiteral("copies.pdf"));
        ASSERT_EQ(printTo(path, QString::fromUtf8(c.properties)), 1) << grid->errorText().toStdString();
        EXPECT_EQ(footers(pdfWords(path)), c.pages) << c.properties;
    }
}

TEST_P(Printing, TheFileIsAPdfWhateverItsNameAndTheApplicationPrinterIsLeftAsItWas) {
    open(all());
    printer.printer().setCopyCount(4);
    const QPrinter::OutputFormat format = printer.printer().outputFormat();
    const QString name = printer.name();
    const QString path = file(QStringLiteral("it's a grid.PRN"));
    ASSERT_EQ(printTo(path), 1) << grid->errorText().toStdString();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
    // Copies are the engine's own: the printer's copy count is neither used nor changed.
    EXPECT_EQ(pdfPageCount(path), pageOf(kRows));
    EXPECT_EQ(printer.printer().copyCount(), 4);
    EXPECT_EQ(printer.printer().outputFormat(), format);
    EXPECT_EQ(printer.printer().outputFileName(), QString());
    EXPECT_EQ(printer.name(), name);
}

TEST_P(Printing, WithoutAFileItPrintsToThePrinterAndThereMustBeOne) {
    open(all());
    ASSERT_EQ(printTo(file(QStringLiteral("first.prn"))), 1);
    printer.printer().setPrinterName(QString());
    ASSERT_EQ(printer.name(), QString());
    ASSERT_EQ(grid->Modify(QStringLiteral("Grid.Print.FileName=''")), QString());
    EXPECT_EQ(grid->Print(false), -1);
    EXPECT_EQ(grid->errorText(), QStringLiteral("There is no printer to print to: set one up, or print to a file."));
    EXPECT_EQ(files(), QStringList{QStringLiteral("first.prn")});
}

TEST_P(Printing, AFileThatCannotBeWrittenFailsNamingItAndLeavesNothing) {
    open(all());
    QFile plain(file(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QStringList before = files();
    const QString paths[] = {file(QStringLiteral("missing/out.prn")), file(QStringLiteral("plain.txt/out.prn")), file(QStringLiteral("folder"))};
    for (const QString& path : paths) {
        EXPECT_EQ(printTo(path), -1) << path.toStdString();
        EXPECT_TRUE(grid->errorText().startsWith(QStringLiteral("The print file %1 cannot be written: ").arg(QDir::toNativeSeparators(path))))
            << grid->errorText().toStdString();
        EXPECT_EQ(files(), before);
        EXPECT_TRUE(QDir(file(QStringLiteral("folder"))).isEmpty());
    }
}

TEST_P(Printing, TheProgressReportCountsPagesAndCancellingLeavesNoFile) {
    open(all());
    const long pages = pageOf(kRows);
    ASSERT_EQ(grid->Modify(QStringLiteral("Grid.Print.FileName=%1 Grid.Print.Copies=2").arg(quoted(file(QStringLiteral("all.prn"))))),
              QString());
    ASSERT_EQ(grid->Print(true), 1);
    ASSERT_EQ(dialogs.progressValues().size(), 1u);
    EXPECT_EQ(dialogs.progressValues()[0], range(1, static_cast<int>(2 * pages)));
    EXPECT_EQ(dialogs.shown().back().title, QStringLiteral("Printing"));

    QFile old(file(QStringLiteral("old.prn")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    for (const char* name : {"new.prn", "old.prn"}) {
        dialogs.clear();
        dialogs.cancelProgressAt(2);
        ASSERT_EQ(grid->Modify(QStringLiteral("Grid.Print.FileName=%1").arg(quoted(file(QString::fromLatin1(name))))), QString());
        EXPECT_EQ(grid->Print(true), 0) << name;
        EXPECT_EQ(dialogs.progressValues().back(), (std::vector<int>{1, 2})) << name;
        EXPECT_EQ(files(), (QStringList{QStringLiteral("all.prn"), QStringLiteral("old.prn")})) << name;
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    dialogs.expectAllUsed();
}

TEST_P(Printing, NullPrintsAsNullTheEmptyTextAsNothingAndALongValueIsCutInsideItsColumn) {
    open(all());
    // Row 8's name made the empty text, as edits print as the sheet shows them.
    ASSERT_EQ(grid->SetItem(8, 3, QString("")), 1);
    const QString path = file(QStringLiteral("cells.pdf"));
    ASSERT_EQ(printTo(path), 1);
    const std::vector<Page> pages = pdfWords(path);
    ASSERT_EQ(pageOf(8), 1);
    auto printedValues = [&](long row) {
        QStringList words;
        for (int c = 1; c <= 8; ++c)
            words << (grid->GetItem(row, c) ? grid->displayValue(row, c).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                            : QStringList{QStringLiteral("NULL")});
        return words;
    };
    // Row 7's note is NULL: "NULL" stands for it, the other values keep their places; row 8's empty
    // name prints as nothing.
    ASSERT_EQ(grid->GetItem(7, 6), std::nullopt);
    ASSERT_EQ(grid->GetItem(8, 3), QString(""));
    for (const long row : {7L, 8L}) {
        QStringList words;
        for (const Word& w : lineOf(pages[0], tag(row))) words << w.text;
        EXPECT_EQ(words, printedValues(row)) << row;
    }
    EXPECT_EQ(printedValues(7)[5], QStringLiteral("NULL"));
    EXPECT_EQ(printedValues(8).size(), 7);

    // Row 5's note is longer than its column: cut, ending in an ellipsis, clear of its neighbours.
    const QString note = grid->GetItemString(5, 6);
    ASSERT_TRUE(note.startsWith(QStringLiteral("LONGxxxx")) && note.endsWith(QStringLiteral("END"))) << note.toStdString();
    const std::vector<Word> five = lineOf(pages[0], tag(5));
    ASSERT_EQ(five.size(), 8u);
    const Word& cut = five[5];
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_TRUE(note.startsWith(cut.text.chopped(1))) << cut.text.toStdString();
    EXPECT_LT(cut.text.size(), note.size());
    EXPECT_LE(five[4].x1, cut.x0);
    EXPECT_LE(cut.x1, five[6].x0);
    EXPECT_EQ(five[6].text, grid->displayValue(5, 7));
    EXPECT_EQ(five[7].text, tail(5));
}

// Every row prints one line high, so a break in a value prints as the grid shows it, as "↵", on the
// row's one line; a tab is a space. The rows below stay where the pages Describe names put them.
TEST_P(Printing, ALineBreakPrintsAsTheGridShowsItOnTheRowsOneLine) {
    ASSERT_TRUE(exec(source(), {QStringLiteral("UPDATE %1 SET note = 'north' || char(10) || 'south' WHERE id = 9").arg(table),
                                QStringLiteral("UPDATE %1 SET note = 'a' || char(13) || char(10) || 'b' WHERE id = 10").arg(table),
                                QStringLiteral("UPDATE %1 SET note = 'c' || char(9) || 'd' WHERE id = 11").arg(table)}));
    open(all());
    const QString path = file(QStringLiteral("breaks.pdf"));
    ASSERT_EQ(printTo(path), 1);
    const std::vector<Page> pages = pdfWords(path);
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(pageOf(12), 1);
    const auto notesOf = [&](long row) {
        const std::vector<Word> line = lineOf(pages[0], tag(row));
        QStringList words;
        // The note's words: between the date and the flag.
        for (std::size_t i = 5; i + 2 < line.size(); ++i) words << line[i].text;
        return words;
    };
    EXPECT_EQ(notesOf(9), QStringList{QStringLiteral("north↵south")});
    EXPECT_EQ(notesOf(10), QStringList{QStringLiteral("a↵b")}) << "CR LF is one break";
    EXPECT_EQ(notesOf(11), (QStringList{QStringLiteral("c"), QStringLiteral("d")}));
    // One line each: the rows are as far apart as any two.
    const auto top = [&](long row) { return lineOf(pages[0], tag(row)).front().y0; };
    const double step = top(9) - top(8);
    EXPECT_GT(step, 0);
    for (const long row : {10L, 11L, 12L}) EXPECT_NEAR(top(row) - top(row - 1), step, 0.5) << row;
}

// In the form style each field prints on a line of its own, beside its label.
TEST_P(Printing, AFormPrintsNullAsNullAndTheEmptyTextAsNothing) {
    open(QStringLiteral("SELECT tag, id, name, amount, born, note, flag, tail FROM %1 WHERE id IN (7, 8) ORDER BY id").arg(table), kForm);
    ASSERT_EQ(grid->SetItem(2, 3, QString("")), 1);
    const QString path = file(QStringLiteral("form.pdf"));
    ASSERT_EQ(printTo(path), 1);
    const std::vector<Page> pages = pdfWords(path);
    ASSERT_FALSE(pages.empty());
    // Every line of the label's field, record after record.
    auto fields = [&](const QString& label) {
        std::vector<QStringList> out;
        for (const Word& at : pages[0]) {
            if (at.text != label) continue;
            QStringList line;
            for (const Word& w : pages[0])
                if (std::abs(w.y0 - at.y0) < 1.0 && w.x0 > at.x0) line << w.text;
            out.push_back(line);
        }
        return out;
    };
    struct Case {
        const char* label;
        std::vector<QStringList> values;  // record 7's, then record 8's
    };
    const Case cases[] = {
        {"note:", {{"NULL"}, {"n8"}}},
        {"name:", {{"name7"}, {}}},
        {"tag:", {{"r0007"}, {"r0008"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(fields(QString::fromUtf8(c.label)), c.values) << c.label;
}

TEST_P(Printing, IsRefusedWithAReasonWhenThereIsNothingToPrintOrRowsAreStillComing) {
    grid::DataGrid undefined(dialogs);
    EXPECT_EQ(undefined.Print(false), -1);
    EXPECT_EQ(undefined.errorText(), QStringLiteral("The grid has no definition: Create it first."));

    open(all());
    const long pages = pageOf(kRows);
    EXPECT_EQ(printTo(file(QStringLiteral("beyond.prn")), QStringLiteral("Grid.Print.Page.Range='50-60'")), -1);
    EXPECT_EQ(grid->errorText(), QStringLiteral("Nothing to print: the page range '50-60' names none of the grid's %1 pages.").arg(pages));
    EXPECT_EQ(printTo(file(QStringLiteral("beyond.prn")), QStringLiteral("Grid.Print.Page.Range='1' Grid.Print.Page.RangeInclude=1")), -1);
    EXPECT_EQ(grid->errorText(), QStringLiteral("Nothing to print: the page range '1' names no even page of the grid's %1 pages.").arg(pages));

    open(all() + QStringLiteral(" LIMIT 3"));
    EXPECT_EQ(printTo(file(QStringLiteral("beyond.prn")), QStringLiteral("Grid.Print.Page.Range='' Grid.Print.Page.RangeInclude=1")), -1);
    EXPECT_EQ(grid->errorText(), QStringLiteral("Nothing to print: of the grid's 1 page, none is an even page."));

    ASSERT_EQ(grid->Modify(QStringLiteral("Grid.Print.Page.RangeInclude=0")), QString());
    int during = 0;
    QString why;
    QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        if (row != 1) return;
        during = grid->Print(false);
        why = grid->errorText();
    });
    EXPECT_EQ(grid->Retrieve(), 3);
    EXPECT_EQ(during, -1);
    EXPECT_EQ(why, QStringLiteral("Print is not possible while rows are being retrieved."));
    EXPECT_TRUE(files().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, Printing, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
