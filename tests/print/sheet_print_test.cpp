#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "grid/data_grid.h"
#include "print/w_print.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

// A sheet on a fresh SQLite table of rows 1..n.
struct PrintSheet {
    explicit PrintSheet(int rows) : name("printed_" + uniqueSuffix()) {
        QStringList sql{"DROP TABLE IF EXISTS " + name, "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, label VARCHAR(40))"};
        if (rows > 0)
            sql << "INSERT INTO " + name + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       QString::number(rows) + ") SELECT i, 'row ' || i FROM n";
        made = exec(sqlite(), sql);
        sheet = f.open(name);
    }
    ~PrintSheet() { exec(sqlite(), {"DROP TABLE " + name}); }

    // Chooses File > Print on the sheet and runs drive while the dialog is open.
    void withDialog(const std::function<void(WPrint&)>& drive) {
        f.dialogs().whenModal([drive](QDialog& dialog) {
            drive(static_cast<WPrint&>(dialog));
            return 0;
        });
        ASSERT_TRUE(f.menu().m_file.m_print->enabled());
        f.menu().m_file.m_print->Clicked();
    }

    QString name;
    bool made = false;
    SheetFixture f;
    WColumn* sheet = nullptr;
};

void chooseFile(WPrint& d, ScriptedDialogs& dialogs, const QString& path) {
    dialogs.answerSaveFile(path);
    d.cbx_file->click();
}

// Pages of a PDF file as pdfinfo counts them; -1 when it cannot read the file.
int pdfPages(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0)
        return -1;
    const auto match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                           .match(QString::fromLocal8Bit(pdfinfo.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST(SheetPrint, TheDialogShowsTheSheetsPrinterAndPrintsEveryPageToTheFile) {
    PrintSheet p(300);
    ASSERT_TRUE(p.made);
    ASSERT_NE(p.sheet, nullptr);
    p.f.menu().m_table.m_last->Clicked();
    QTemporaryDir dir;
    const QString file = dir.filePath("rows.PRN");
    QString line;
    bool closedBySheet = false;
    p.withDialog([&](WPrint& d) {
        line = d.st_1->text();
        chooseFile(d, p.f.dialogs(), file);
        d.cb_ok->click();
        closedBySheet = !d.isVisible();
    });
    EXPECT_EQ(line, "Current printer : " + p.f.state().printer.name());
    EXPECT_EQ(p.f.state().gs_printer, p.f.state().printer.name());
    const int lastPage = p.f.state().gs_page.toInt();
    EXPECT_GT(lastPage, 1) << "300 rows take more than a page: " << p.f.state().gs_page.toStdString();
    EXPECT_TRUE(closedBySheet);
    EXPECT_EQ(p.f.state().w_print, nullptr);
    EXPECT_TRUE(p.f.dialogs().messageBoxes().empty());
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(pdfPages(file), lastPage) << "the last row's page is the last page";
    p.f.dialogs().expectAllUsed();
}

TEST(SheetPrint, TheCurrentRowsPageIsTheOneTheDialogSendsForCurrentPage) {
    PrintSheet p(3);
    ASSERT_NE(p.sheet, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath("current.PRN");
    p.withDialog([&](WPrint& d) {
        chooseFile(d, p.f.dialogs(), file);
        d.rb_current->click();
        d.cb_ok->click();
    });
    EXPECT_EQ(p.f.state().gs_page, "1");
    EXPECT_TRUE(p.f.dialogs().messageBoxes().empty());
    EXPECT_EQ(pdfPages(file), 1);
}

struct RangeCase {
    const char* label;
    QString pages;  // empty: all pages
    int include;    // item of the Print list, from 0
    int expectedPages;
};

class SheetPrintRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SheetPrintRange, PrintsOnlyTheChosenPages) {
    PrintSheet p(600);  // well over four pages
    ASSERT_NE(p.sheet, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath("range.PRN");
    p.withDialog([&](WPrint& d) {
        chooseFile(d, p.f.dialogs(), file);
        if (!GetParam().pages.isEmpty()) {
            d.rb_page->click();
            d.sle_range->setText(GetParam().pages);
        }
        d.ddlb_range->setCurrentIndex(GetParam().include);
        d.cb_ok->click();
    });
    EXPECT_TRUE(p.f.dialogs().messageBoxes().empty());
    EXPECT_EQ(pdfPages(file), GetParam().expectedPages);
}

INSTANTIATE_TEST_SUITE_P(Ranges, SheetPrintRange, ::testing::Values(
    RangeCase{"OnePage", "2", 0, 1},
    RangeCase{"AListAndARange", "1,3-4", 0, 3},
    RangeCase{"EvenPagesOfARange", "1-4", 1, 2},
    RangeCase{"OddPagesOfARange", "1-3", 2, 2}),
    [](const auto& info) { return std::string(info.param.label); });

struct RejectedCase {
    const char* label;
    std::function<void(WPrint&, WColumn*)> send;
};

class SheetPrintRejected : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(SheetPrintRejected, ShowsTheGridsErrorAndLeavesTheDialogOpen) {
    PrintSheet p(3);
    ASSERT_NE(p.sheet, nullptr);
    bool stillOpen = false;
    p.withDialog([&](WPrint& d) {
        GetParam().send(d, p.sheet);
        stillOpen = d.isVisible() && p.f.state().w_print == &d;
    });
    EXPECT_TRUE(stillOpen);
    const auto boxes = p.f.dialogs().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Grid Syntax Error");
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(boxes[0].icon, runtime::MessageIcon::Information);
    EXPECT_EQ(boxes[0].buttons, runtime::MessageButtons::Ok);
    for (const auto& shown : p.f.dialogs().shown())
        EXPECT_NE(shown.kind, ScriptedDialogs::Shown::Kind::Progress) << "nothing printed";
}

INSTANTIATE_TEST_SUITE_P(Strings, SheetPrintRejected, ::testing::Values(
    RejectedCase{"UnknownProperty",
                 [](WPrint&, WColumn* sheet) {
                     sheet->TriggerEvent("ue_print", 0, QStringLiteral("Grid.Print.Bogus=1"));
                 }},
    RejectedCase{"UnclosedQuote",
                 [](WPrint&, WColumn* sheet) {
                     sheet->TriggerEvent("ue_print", 0, QStringLiteral("Grid.Print.FileName='open"));
                 }},
    RejectedCase{"AQuoteInThePageList",
                 [](WPrint& d, WColumn*) {
                     d.rb_page->click();
                     d.sle_range->setText("a'b");
                     d.cb_ok->click();
                 }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SheetPrint, TheErrorShownIsTheGridsOwnText) {
    PrintSheet p(3);
    ASSERT_NE(p.sheet, nullptr);
    const QString settings = QStringLiteral("Grid.Print.Bogus=1");
    p.sheet->TriggerEvent("ue_print", 0, settings);
    const auto boxes = p.f.dialogs().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, p.sheet->dw_1->Modify(settings));
}

TEST(SheetPrint, AFileThatCannotBeWrittenIsAPrintErrorAfterTheDialogClosed) {
    PrintSheet p(3);
    ASSERT_NE(p.sheet, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath("missing-folder/rows.PRN");
    bool closed = false;
    p.withDialog([&](WPrint& d) {
        chooseFile(d, p.f.dialogs(), file);
        d.cb_ok->click();
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed);
    const auto boxes = p.f.dialogs().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Marvolent");
    EXPECT_EQ(boxes[0].text, "Print Error");
    EXPECT_EQ(boxes[0].icon, runtime::MessageIcon::StopSign);
    EXPECT_EQ(boxes[0].buttons, runtime::MessageButtons::Ok);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(SheetPrint, APrintTheUserCancelsShowsNothingAndLeavesNoFile) {
    PrintSheet p(300);
    ASSERT_NE(p.sheet, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath("cancelled.PRN");
    p.f.dialogs().cancelProgressAt(0);
    p.withDialog([&](WPrint& d) {
        chooseFile(d, p.f.dialogs(), file);
        d.cb_ok->click();
    });
    EXPECT_TRUE(p.f.dialogs().messageBoxes().empty());
    EXPECT_EQ(p.f.state().w_print, nullptr);
    EXPECT_FALSE(QFileInfo::exists(file));
    p.f.dialogs().expectAllUsed();
}

}  // namespace
