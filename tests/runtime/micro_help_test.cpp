#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

#include "runtime/micro_help.h"

// The status line holds a text whole or as a lead and a number: either way it reads, paints and
// counts changes by the text itself.
namespace {

struct Step {
    const char* whole;  // set whole when lead is null
    const char* lead;
    qint64 number;
    const char* reads;  // the text read after the step
    bool change;        // a paint is asked for
};

struct LineCase {
    const char* label;
    std::vector<Step> steps;
};

std::string PrintToString(const LineCase& c) { return c.label; }

class StatusLineText : public ::testing::TestWithParam<LineCase> {};

TEST_P(StatusLineText, ReadsAndChangesByTheText) {
    QWidget frame;
    auto* line = new runtime::MicroHelp(&frame);
    line->setGeometry(0, 0, 400, 24);
    frame.resize(400, 24);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    line->setText(QStringLiteral("Marvolent"));
    int n = 0;
    for (const Step& s : GetParam().steps) {
        ++n;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !line->paintPending(); }, 5000));
        if (s.lead)
            // Made at run time, so that a lead equal to the last but held elsewhere is compared by its text.
            line->setText(QString::fromLatin1(s.lead), s.number);
        else
            line->setText(QString::fromLatin1(s.whole));
        EXPECT_EQ(line->text(), QString::fromLatin1(s.reads)) << "step " << n;
        EXPECT_EQ(line->paintPending(), s.change) << "step " << n;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(line);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromLatin1(s.reads)) << "step " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, StatusLineText, ::testing::Values(
    LineCase{"ACountAfterAText", {{nullptr, "Rows : ", 5, "Rows : 5", true}}},
    LineCase{"TheSameCountAgain", {{nullptr, "Rows : ", 5, "Rows : 5", true}, {nullptr, "Rows : ", 5, "Rows : 5", false}}},
    LineCase{"TheNextCount", {{nullptr, "Rows : ", 5, "Rows : 5", true}, {nullptr, "Rows : ", 6, "Rows : 6", true}}},
    LineCase{"ACountThenTheSameTextWhole", {{nullptr, "Rows : ", 5, "Rows : 5", true}, {"Rows : 5", nullptr, 0, "Rows : 5", false}}},
    LineCase{"ATextThenTheSameAsACount", {{"Rows : 5", nullptr, 0, "Rows : 5", true}, {nullptr, "Rows : ", 5, "Rows : 5", false}}},
    LineCase{"ATextThenItsLeadCounted", {{"Rows : ", nullptr, 0, "Rows : ", true}, {nullptr, "Rows : ", 0, "Rows : 0", true}}},
    LineCase{"ACountThenAnotherText", {{nullptr, "Rows : ", 5, "Rows : 5", true}, {"Number of rows : 5", nullptr, 0, "Number of rows : 5", true}}},
    LineCase{"ACountThenAnotherLead", {{nullptr, "Rows : ", 12, "Rows : 12", true}, {nullptr, "Row : ", 12, "Row : 12", true}}},
    LineCase{"ANegativeAndALargeNumber", {{nullptr, "Row : ", -3, "Row : -3", true}, {nullptr, "Row : ", 9000000000LL, "Row : 9000000000", true}}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
