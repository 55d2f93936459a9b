#include <gtest/gtest.h>

#include "qt_printers.h"

#include "runtime/layout_units.h"

namespace {

struct CentringCase {
    const char* window;
    QSize screen;
    QSize units;
    QPoint expected;
};

class Centring : public ::testing::TestWithParam<CentringCase> {};

TEST_P(Centring, TruncatesTowardZeroLikeTheWindowsAlwaysDid) {
    const CentringCase& c = GetParam();
    EXPECT_EQ(runtime::centredPosition(c.screen, c.units), c.expected) << c.window;
}

// Frame 3187 x 1821, about box 1765 x 1189, print dialog 1633 x 1005.
INSTANTIATE_TEST_SUITE_P(WorkedValues, Centring,
    ::testing::Values(
        CentringCase{"frame", {1024, 768}, {3187, 1821}, {748, 627}},
        CentringCase{"frame", {800, 600}, {3187, 1821}, {235, 291}},
        CentringCase{"frame", {640, 480}, {3187, 1821}, {-130, 50}},
        CentringCase{"about", {1024, 768}, {1765, 1189}, {1459, 943}},
        CentringCase{"about", {800, 600}, {1765, 1189}, {946, 607}},
        CentringCase{"about", {640, 480}, {1765, 1189}, {580, 366}},
        CentringCase{"print", {1024, 768}, {1633, 1005}, {1525, 1035}},
        CentringCase{"print", {800, 600}, {1633, 1005}, {1012, 699}},
        CentringCase{"print", {640, 480}, {1633, 1005}, {646, 458}},
        CentringCase{"no screen", {0, 0}, {3187, 1821}, {-1593, -910}}));

TEST(UnitGeometry, ReadsBackTheUnitsSetWhileThePixelsAreUnchanged) {
    runtime::UnitGeometry g;
    g.setSize(3187, 1821);
    const int w = runtime::unitsToPixelsX(3187), h = runtime::unitsToPixelsY(1821);
    EXPECT_EQ(g.width(w), 3187);
    EXPECT_EQ(g.height(h), 1821);
    // Once the user resized the window, the pixels are the truth.
    EXPECT_EQ(g.width(w + 10), runtime::pixelsToUnitsX(w + 10));
    EXPECT_EQ(w, 697);
    EXPECT_EQ(h, 455);
}

}  // namespace
