#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "runtime/dialogs.h"

namespace {

struct DefaultCase {
    const char* label;
    runtime::MessageButtons buttons;
    int defaultButton;
    int enterAnswers;  // what Enter on the real box returns
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.label; }

class EnterOnTheBox : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(EnterOnTheBox, PressesTheRequestedDefault) {
    const DefaultCase& c = GetParam();
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            QTest::keyClick(box, Qt::Key_Return);
    });
    press.start();
    runtime::QtDialogs dialogs;
    runtime::MessageBoxRequest request{"Marvolent", "Go on ?", runtime::MessageIcon::Question, c.buttons, c.defaultButton};
    EXPECT_EQ(dialogs.messageBox(request), c.enterAnswers);
}

INSTANTIATE_TEST_SUITE_P(Buttons, EnterOnTheBox, ::testing::Values(
    DefaultCase{"OkAlone", runtime::MessageButtons::Ok, 1, 1},
    DefaultCase{"YesNoFirst", runtime::MessageButtons::YesNo, 1, 1},
    DefaultCase{"YesNoSecond", runtime::MessageButtons::YesNo, 2, 2},
    DefaultCase{"YesNoCancelThird", runtime::MessageButtons::YesNoCancel, 3, 3},
    DefaultCase{"OkCancelSecond", runtime::MessageButtons::OkCancel, 2, 2},
    // A default past the last button falls back to the first, as before there was a choice.
    DefaultCase{"YesNoOutOfRange", runtime::MessageButtons::YesNo, 5, 1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
