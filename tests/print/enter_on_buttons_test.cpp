// Enter on the print dialog's focused button presses it, as Space does; Enter in a field keeps doing
// what the dialog does with it (nothing: it has no default button).
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "print_fixture.h"

namespace {

enum class Key { Enter, Return, Space };

struct ButtonCase {
    const char* label;
    QPushButton* WPrint::*button;  // nullptr: the copies field
    Key key;
    bool closes;
    bool prints;
    bool asksForAPrinter;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

class EnterInThePrintDialog : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(EnterInThePrintDialog, PressesTheFocusedButton) {
    const ButtonCase& c = GetParam();
    PrintFixture f;
    if (c.asksForAPrinter) f.dialogs.answerPrinterSetup(0);
    bool open = true;
    f.withDialog([&](WPrint& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* target = c.button ? static_cast<QWidget*>(dialog.*c.button) : dialog.em_copies;
        target->setFocus();
        ASSERT_TRUE(target->hasFocus());
        const Qt::Key key = c.key == Key::Enter ? Qt::Key_Enter : c.key == Key::Return ? Qt::Key_Return : Qt::Key_Space;
        QTest::keyClick(target, key, c.key == Key::Enter ? Qt::KeypadModifier : Qt::NoModifier);
        open = dialog.isVisible();
    });
    EXPECT_EQ(!open, c.closes);
    EXPECT_EQ(f.probe->sent.size(), c.prints ? 1 : 0);
    bool asked = false;
    for (const auto& shown : f.dialogs.shown()) asked = asked || shown.kind == ScriptedDialogs::Shown::Kind::PrinterSetup;
    EXPECT_EQ(asked, c.asksForAPrinter);
    f.dialogs.expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterInThePrintDialog, ::testing::Values(
    ButtonCase{"ReturnOnCancel", &WPrint::cb_cancel, Key::Return, true, false, false},
    ButtonCase{"KeypadEnterOnCancel", &WPrint::cb_cancel, Key::Enter, true, false, false},
    ButtonCase{"SpaceOnCancelAsBefore", &WPrint::cb_cancel, Key::Space, true, false, false},
    // OK sends the settings; the sheet, not the dialog, closes it.
    ButtonCase{"ReturnOnOk", &WPrint::cb_ok, Key::Return, false, true, false},
    ButtonCase{"ReturnOnPrinterSetup", &WPrint::cb_1, Key::Return, false, false, true},
    ButtonCase{"ReturnInTheCopiesField", nullptr, Key::Return, false, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
