#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "print_fixture.h"

namespace {

// What a user does: click a control (a check box or radio button on its mark), type into a field
// (replacing what it holds).
void click(QWidget* control) {
    const bool marked = qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
    const QPoint at = marked ? QPoint(6, control->height() / 2) : control->rect().center();
    QTest::mouseClick(control, Qt::LeftButton, {}, at);
}

void typeInto(QLineEdit* field, const QString& text) {
    click(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

void active(WPrint& dialog) { ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)); }

struct SettingsCase {
    const char* label;
    std::function<void(WPrint&, PrintFixture&)> choose;
    QString expected;
};

class SettingsString : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsString, OkSendsTheChoicesToTheActiveSheet) {
    PrintFixture f;
    f.probe->page = QStringLiteral("4");
    bool open = false;
    f.withDialog([&](WPrint& dialog) {
        active(dialog);
        GetParam().choose(dialog, f);
        click(dialog.cb_ok);
        open = dialog.isVisible();
    });
    EXPECT_EQ(f.probe->sent, QStringList{GetParam().expected});
    EXPECT_TRUE(open) << "the dialog leaves closing to the sheet";
    EXPECT_TRUE(f.dialogs.messageBoxes().empty());
    f.dialogs.expectAllUsed();
}

const QString kDefaults = QStringLiteral(
    "Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='' "
    "Grid.Print.Page.RangeInclude=0");

INSTANTIATE_TEST_SUITE_P(Choices, SettingsString, ::testing::Values(
    SettingsCase{"Defaults", [](WPrint&, PrintFixture&) {}, kDefaults},
    SettingsCase{"TwoCollatedCopiesOfOddPagesInAList",
                 [](WPrint& d, PrintFixture&) {
                     typeInto(d.em_copies, "2");
                     click(d.cbx_collate);
                     click(d.rb_page);
                     QTest::keyClicks(d.sle_range, "3,5,8-12");
                     d.ddlb_range->setFocus();
                     QTest::keyClick(d.ddlb_range, Qt::Key_Down);
                     QTest::keyClick(d.ddlb_range, Qt::Key_Down);
                 },
                 "Grid.Print.Copies=2 Grid.Print.Collate=Yes Grid.Print.FileName='' "
                 "Grid.Print.Page.Range='3,5,8-12' Grid.Print.Page.RangeInclude=2"},
    SettingsCase{"ToAFile",
                 [](WPrint& d, PrintFixture& f) {
                     f.dialogs.answerSaveFile("/home/ana/rows.PRN");
                     click(d.cbx_file);
                 },
                 "Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='/home/ana/rows.PRN' "
                 "Grid.Print.Page.Range='' Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"ToAFileWithAQuoteInItsPath",
                 [](WPrint& d, PrintFixture& f) {
                     f.dialogs.answerSaveFile("/home/o'hara/rows.PRN");
                     click(d.cbx_file);
                 },
                 "Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='/home/o''hara/rows.PRN' "
                 "Grid.Print.Page.Range='' Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"CurrentPageAsTheSheetReportedIt",
                 [](WPrint& d, PrintFixture& f) {
                     f.probe->page = "9";  // moved on since the dialog asked: not asked again at OK
                     click(d.rb_current);
                 },
                 "Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='4' "
                 "Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"AClickIntoAnEmptyPageList", [](WPrint& d, PrintFixture&) { click(d.sle_range); }, kDefaults},
    SettingsCase{"EvenPages",
                 [](WPrint& d, PrintFixture&) {
                     d.ddlb_range->setFocus();
                     QTest::keyClick(d.ddlb_range, Qt::Key_Down);
                 },
                 "Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='' "
                 "Grid.Print.Page.RangeInclude=1"},
    SettingsCase{"NoCopiesPassedOnAsTyped", [](WPrint& d, PrintFixture&) { typeInto(d.em_copies, "0"); },
                 "Grid.Print.Copies=0 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='' "
                 "Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"AnEmptyCopiesField", [](WPrint& d, PrintFixture&) { typeInto(d.em_copies, ""); },
                 "Grid.Print.Copies= Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='' "
                 "Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"CopiesTakeDigitsOnlyAndThreeAtMost", [](WPrint& d, PrintFixture&) { typeInto(d.em_copies, "1x2-345"); },
                 "Grid.Print.Copies=123 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='' "
                 "Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"AQuoteInThePageListGoesInAsTyped",
                 [](WPrint& d, PrintFixture&) {
                     click(d.sle_range);
                     QTest::keyClicks(d.sle_range, "5'");
                 },
                 "Grid.Print.Copies=1 Grid.Print.Collate=No Grid.Print.FileName='' Grid.Print.Page.Range='5'' "
                 "Grid.Print.Page.RangeInclude=0"},
    SettingsCase{"AListTypedThenAllChosenAgain",
                 [](WPrint& d, PrintFixture&) {
                     click(d.sle_range);
                     QTest::keyClicks(d.sle_range, "2-3");
                     click(d.rb_all);
                 },
                 kDefaults},
    SettingsCase{"AFileChosenThenUnchecked",
                 [](WPrint& d, PrintFixture& f) {
                     f.dialogs.answerSaveFile("/tmp/rows.PRN");
                     click(d.cbx_file);
                     click(d.cbx_file);
                 },
                 kDefaults}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PrintDialogFile, CheckingAsksForTheFileEachTimeAndUncheckingForgetsIt) {
    PrintFixture f;
    f.withDialog([&](WPrint& d) {
        active(d);
        f.dialogs.answerSaveFile("/tmp/first.PRN");
        click(d.cbx_file);
        EXPECT_TRUE(d.cbx_file->isChecked());
        EXPECT_EQ(d.is_file, "/tmp/first.PRN");
        ASSERT_EQ(f.dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(f.dialogs.saveRequests[0].title, "Select print file");
        EXPECT_EQ(f.dialogs.saveRequests[0].defaultExtension, "PRN");
        EXPECT_EQ(f.dialogs.saveRequests[0].filter, "Print Files (*.PRN),*.PRN");

        click(d.cbx_file);
        EXPECT_FALSE(d.cbx_file->isChecked());
        EXPECT_TRUE(d.is_file.isEmpty());
        EXPECT_EQ(f.dialogs.saveRequests.size(), 1u) << "unchecking asks nothing";

        f.dialogs.answerSaveFile(QString());  // cancelled
        click(d.cbx_file);
        EXPECT_EQ(f.dialogs.saveRequests.size(), 2u);
        EXPECT_TRUE(d.cbx_file->isChecked()) << "a cancelled choice leaves the box checked";
        click(d.cb_ok);
    });
    ASSERT_EQ(f.probe->sent.size(), 1);
    EXPECT_TRUE(f.probe->sent[0].contains(" Grid.Print.FileName='' ")) << f.probe->sent[0].toStdString();
    f.dialogs.expectAllUsed();
}

TEST(PrintDialogPages, ThePageListAndThePagesOptionGoTogether) {
    PrintFixture f;
    f.withDialog([&](WPrint& d) {
        active(d);
        EXPECT_TRUE(d.rb_all->isChecked());
        click(d.rb_page);
        EXPECT_EQ(QApplication::focusWidget(), d.sle_range) << "choosing Pages moves to the list";
        click(d.rb_current);
        EXPECT_FALSE(d.rb_page->isChecked());
        click(d.em_copies);
        click(d.sle_range);
        EXPECT_TRUE(d.rb_page->isChecked()) << "entering the list chooses Pages";
        EXPECT_FALSE(d.rb_current->isChecked());
        EXPECT_FALSE(d.rb_all->isChecked());

        // The list does not scroll: what does not fit its width cannot be typed.
        const QString tooLong = "1,2" + QString(200, '0');
        QTest::keyClicks(d.sle_range, tooLong);
        const QString kept = d.sle_range->text();
        EXPECT_LT(kept.size(), tooLong.size());
        EXPECT_GT(kept.size(), 20);
        EXPECT_TRUE(tooLong.startsWith(kept));
        EXPECT_LE(d.sle_range->fontMetrics().horizontalAdvance(kept), d.sle_range->width());
        QTest::keyClicks(d.sle_range, "8");
        EXPECT_EQ(d.sle_range->text(), kept);
        // Room made by deleting takes typing again.
        QTest::keyClick(d.sle_range, Qt::Key_Backspace);
        QTest::keyClicks(d.sle_range, "8");
        EXPECT_EQ(d.sle_range->text(), kept.chopped(1) + "8");
    });
}

struct ScreenCase {
    QSize screen;
    QPoint at;
};

class PrintDialogCentring : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(PrintDialogCentring, OpensModalAndCentredOverTheFrame) {
    PrintFixture f(PrintFixture::Sheet::Probe, GetParam().screen);
    QPoint at;
    QSize size;
    bool modal = false;
    WPrint* reference = nullptr;
    QWidget* parent = nullptr;
    f.withDialog([&](WPrint& d) {
        at = {d.unitX(), d.unitY()};
        size = {d.unitWidth(), d.unitHeight()};
        modal = d.isModal();
        reference = f.state().w_print;
        parent = d.parentWidget();
        click(d.cb_cancel);
    });
    EXPECT_EQ(at, GetParam().at);
    EXPECT_EQ(size, QSize(1633, 1005));
    EXPECT_TRUE(modal);
    EXPECT_NE(reference, nullptr);
    EXPECT_EQ(parent, &f.frame());
    EXPECT_EQ(f.state().w_print, nullptr) << "closed and gone";
    EXPECT_TRUE(f.probe->sent.isEmpty()) << "Cancel sends nothing";
    f.dialogs.expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Screens, PrintDialogCentring,
                         ::testing::Values(ScreenCase{{1024, 768}, {1525, 1035}}, ScreenCase{{800, 600}, {1012, 699}},
                                           ScreenCase{{640, 480}, {646, 458}}));

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

struct ControlCase {
    const char* name;
    const char* kind;
    QString text;
    bool inTabSequence;
};

TEST(PrintDialogControls, AsDesignedInOrderKindTextFontColourAndTabSequence) {
    PrintFixture f;
    f.withDialog([&](WPrint& d) {
        active(d);
        const std::vector<ControlCase> designed = {
            {"cbx_collate", "QCheckBox", "Collate", false},
            {"cbx_file", "QCheckBox", "Print to file", false},
            {"ddlb_range", "QComboBox", "All pages in range", true},
            {"sle_range", "QLineEdit", "", true},
            {"rb_page", "QRadioButton", "Pages", false},
            {"rb_current", "QRadioButton", "Current Page", false},
            {"rb_all", "QRadioButton", "All", false},
            {"cb_1", "QPushButton", "Printer Setup", true},
            {"cb_cancel", "QPushButton", "Cancel", true},
            {"cb_ok", "QPushButton", "OK", true},
            {"em_copies", "QLineEdit", "1", true},
            {"st_5", "QLabel", "Print :", false},
            {"st_4", "QLabel", "page ranges by a dash. For example : 3,5,8-12", false},
            {"st_3", "QLabel", "Enter pages number by comma separating, and", false},
            {"st_2", "QLabel", "Number of copies :", false},
            {"st_1", "QLabel", "Current printer : Laser 5", false},
            {"gb_1", "QGroupBox", "Page Range", false},
        };
        ASSERT_EQ(d.Control().size(), static_cast<qsizetype>(designed.size()));
        const QColor silver(192, 192, 192);
        for (std::size_t i = 0; i < designed.size(); ++i) {
            QWidget* control = d.Control()[static_cast<qsizetype>(i)];
            const ControlCase& c = designed[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(control->objectName(), c.name);
            EXPECT_TRUE(control->inherits(c.kind)) << control->metaObject()->className();
            EXPECT_EQ(control->parentWidget(), &d);
            EXPECT_EQ(control->font().family(), "Arial");
            EXPECT_EQ(control->font().pointSize(), 8);
            EXPECT_EQ(control->font().weight(), QFont::Normal);
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
            else if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
            else if (auto* list = qobject_cast<QComboBox*>(control)) text = list->currentText();
            else if (auto* box = qobject_cast<QGroupBox*>(control)) text = box->title();
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(bool(control->focusPolicy() & Qt::TabFocus), c.inTabSequence);
            if (qobject_cast<QLabel*>(control)) {
                EXPECT_FALSE(control->isEnabled());
                EXPECT_EQ(control->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::black))
                    << "legible though disabled";
            }
            if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control)) {
                EXPECT_EQ(control->palette().color(QPalette::Base), QColor(Qt::white));
            } else {
                EXPECT_EQ(control->palette().color(QPalette::Window), silver);
            }
            if (!c.text.isEmpty() && !qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control)) {
                EXPECT_EQ(accessibleName(control), c.text);
            }
        }
        EXPECT_EQ(accessibleName(d.em_copies), "Number of copies :");
        EXPECT_EQ(accessibleName(d.sle_range), "Pages");
        // A list is named by its label: screen readers here take the name from the label relation.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(d.ddlb_range);
        ASSERT_NE(list, nullptr);
        const auto labels = list->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), "Print :");

        EXPECT_EQ(d.windowTitle(), "Print");
        EXPECT_EQ(d.palette().color(QPalette::Window), silver);
        EXPECT_TRUE(d.windowFlags() & Qt::WindowSystemMenuHint);
        EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "fixed size";
        EXPECT_EQ(d.ddlb_range->count(), 3);
        EXPECT_EQ(d.ddlb_range->itemText(1), "Even pages");
        EXPECT_EQ(d.ddlb_range->itemText(2), "Odd pages");
        EXPECT_FALSE(d.ddlb_range->isEditable());
        EXPECT_FALSE(d.cbx_collate->isChecked() || d.cbx_file->isChecked() || d.rb_page->isChecked() ||
                     d.rb_current->isChecked());
        EXPECT_TRUE(d.rb_all->isChecked());
        for (QPushButton* button : {d.cb_1, d.cb_cancel, d.cb_ok})
            EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();

        // The Tab key walks the tab sequence, from the first in it, round again.
        QStringList walked{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        EXPECT_EQ(walked, (QStringList{"cb_1", "ddlb_range", "sle_range", "cb_cancel", "cb_ok", "em_copies", "cb_1"}));
        EXPECT_TRUE(d.rb_page->isChecked()) << "tabbing into the page list chose Pages";

        // Neither Enter nor Escape closes it; the close box does.
        QTest::keyClick(d.cb_ok, Qt::Key_Escape);
        QTest::keyClick(d.em_copies, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(f.probe->sent.isEmpty());
        d.close();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(f.state().w_print, nullptr);
}

TEST(PrintDialogControls, LaidOutAsDesignedWithNothingCutOrOverlapping) {
    PrintFixture f;
    WPrint d(f.app, &f.frame());
    d.show();
    const QRect window = d.rect();
    const QList<QWidget*> framed = {d.rb_all, d.rb_current, d.rb_page, d.sle_range, d.st_3, d.st_4};
    for (QWidget* control : d.Control()) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(window.contains(control->geometry()));
        EXPECT_EQ(d.gb_1->geometry().contains(control->geometry()), framed.contains(control) || control == d.gb_1);
        if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) {
            EXPECT_GE(control->width(), control->sizeHint().width()) << "text cut";
        }
        for (QWidget* other : d.Control()) {
            if (other != control && control != d.gb_1 && other != d.gb_1) {
                EXPECT_FALSE(control->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
    }
    // One line each, top to bottom: the printer, the copies, the box, the page selection.
    EXPECT_LT(d.st_1->geometry().bottom(), d.em_copies->y());
    EXPECT_LT(d.em_copies->geometry().right(), d.cb_1->x());
    EXPECT_LT(d.cb_1->geometry().bottom(), d.gb_1->y());
    EXPECT_LT(d.rb_all->y(), d.rb_current->y());
    EXPECT_LT(d.rb_current->y(), d.rb_page->y());
    EXPECT_LT(d.rb_page->geometry().right(), d.sle_range->x());
    EXPECT_LT(d.rb_page->geometry().bottom(), d.st_3->y());
    EXPECT_LT(d.st_3->y(), d.st_4->y());
    EXPECT_LT(d.gb_1->geometry().right(), d.cbx_file->x());
    EXPECT_LT(d.cbx_file->y(), d.cbx_collate->y());
    EXPECT_LT(d.cbx_collate->y(), d.cb_ok->y());
    EXPECT_LT(d.cb_ok->y(), d.cb_cancel->y());
    EXPECT_LT(d.gb_1->geometry().bottom(), d.st_5->y());
    EXPECT_LT(d.st_5->geometry().right(), d.ddlb_range->x());
    // The box lies behind what it frames: a click on a radio button reaches the button.
    EXPECT_EQ(d.childAt(d.rb_current->geometry().center()), d.rb_current);
}

enum class Active { None, Probe, ConnectDialog, BareSheet };

struct PrinterLineCase {
    const char* label;
    Active active;
    QString expected;
};

class PrinterLine : public ::testing::TestWithParam<PrinterLineCase> {};

TEST_P(PrinterLine, ShowsThePrinterOnlyWhenTheSheetAnswers) {
    PrintFixture f(GetParam().active == Active::Probe ? PrintFixture::Sheet::Probe : PrintFixture::Sheet::None);
    if (GetParam().active == Active::ConnectDialog)
        f.menu().m_file.m_connect->Clicked();
    if (GetParam().active == Active::BareSheet)
        f.frame().OpenSheet(new runtime::Window, 4);
    QString shown;
    bool open = false;
    f.withDialog([&](WPrint& d) {
        shown = d.st_1->text();
        click(d.cb_ok);  // with no table sheet nothing takes the settings
        open = d.isVisible();
    });
    EXPECT_EQ(shown, GetParam().expected);
    if (GetParam().active != Active::Probe) {
        EXPECT_TRUE(open);
    }
    EXPECT_TRUE(f.dialogs.messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Sheets, PrinterLine, ::testing::Values(
    PrinterLineCase{"TableSheet", Active::Probe, "Current printer : Laser 5"},
    PrinterLineCase{"NoSheet", Active::None, "Current Printer :"},
    PrinterLineCase{"ConnectDialog", Active::ConnectDialog, "Current Printer :"},
    PrinterLineCase{"SheetWithoutPrintInformation", Active::BareSheet, "Current Printer :"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PrinterSetup, RunsOnTheApplicationsPrinterAndTheLineFollowsTheSheet) {
    PrintFixture f;
    QString chosen = QStringLiteral("Laser 5");
    f.probe->printer = [&] { return chosen; };
    QStringList lines;
    f.withDialog([&](WPrint& d) {
        lines << d.st_1->text();
        f.dialogs.answerPrinterSetup([&](QPrinter& printer) {
            EXPECT_EQ(&printer, &f.state().printer.printer());
            chosen = QStringLiteral("Second floor");
            return 1;
        });
        click(d.cb_1);
        lines << d.st_1->text();
        // Cancelled: the line is asked for again all the same.
        f.dialogs.answerPrinterSetup([&](QPrinter&) {
            chosen = QStringLiteral("Basement");
            return 0;
        });
        click(d.cb_1);
        lines << d.st_1->text();
        EXPECT_EQ(accessibleName(d.st_1), lines.back());
    });
    EXPECT_EQ(lines, (QStringList{"Current printer : Laser 5", "Current printer : Second floor",
                                  "Current printer : Basement"}));
    EXPECT_EQ(f.probe->infoRequests, 3);
    f.dialogs.expectAllUsed();
}

TEST(PrintDialogOpening, EveryOpeningStartsFromTheDesignedValues) {
    PrintFixture f;
    f.withDialog([&](WPrint& d) {
        active(d);
        typeInto(d.em_copies, "5");
        click(d.cbx_collate);
        f.dialogs.answerSaveFile("/tmp/kept.PRN");
        click(d.cbx_file);
        click(d.sle_range);
        QTest::keyClicks(d.sle_range, "2");
        d.ddlb_range->setCurrentIndex(1);
        click(d.cb_cancel);
    });
    f.probe->page = "6";
    f.withDialog([&](WPrint& d) {
        EXPECT_TRUE(d.is_file.isEmpty());
        EXPECT_TRUE(d.sle_range->text().isEmpty());
        click(d.cb_ok);
    });
    EXPECT_EQ(f.probe->sent, QStringList{kDefaults});
    EXPECT_EQ(f.state().gs_page, "6") << "only what the sheet reports carries over";
    f.dialogs.expectAllUsed();
}

}  // namespace
