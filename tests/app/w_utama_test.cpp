#include <gtest/gtest.h>

#include "qt_printers.h"

#include "app_fixture.h"

namespace {

struct FrameCase {
    QSize screen;
    QPoint at;
};

class FrameStart : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameStart, TheFrameOpensCentredTitledWithTheDefaultStatusText) {
    AppFixture f(GetParam().screen);
    EXPECT_EQ(f.app.appname(), "kolvantis");
    EXPECT_EQ(f.frame().windowTitle(), "Marvolent");
    EXPECT_EQ(f.frame().microHelp(), "Marvolent");
    EXPECT_EQ(f.app.microhelpdefault(), "Marvolent");
    EXPECT_EQ(f.frame().unitWidth(), 3187);
    EXPECT_EQ(f.frame().unitHeight(), 1821);
    EXPECT_EQ(QPoint(f.frame().unitX(), f.frame().unitY()), GetParam().at);
    EXPECT_TRUE(f.frame().isVisible());
    EXPECT_FALSE(f.frame().isMaximized());
    EXPECT_FALSE(f.frame().isMinimized());
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameStart,
                         ::testing::Values(FrameCase{{1024, 768}, {748, 627}}, FrameCase{{800, 600}, {235, 291}},
                                           FrameCase{{640, 480}, {-130, 50}}));

TEST(Start, GlobalsStartEmptyAndTheCommandLineIsIgnored) {
    ScriptedDialogs dialogs;
    Kolvantis app(dialogs);
    app.state().screenSize = [] { return QSize(1024, 768); };
    app.create();
    app.open(QStringLiteral("--anything at all"));
    const AppState& s = app.state();
    EXPECT_TRUE(s.gs_dsn.isEmpty() && s.gs_uid.isEmpty() && s.gs_pwd.isEmpty());
    EXPECT_TRUE(s.gs_sqlselect.isEmpty() && s.gs_style.isEmpty() && s.gs_printer.isEmpty() && s.gs_page.isEmpty());
    EXPECT_FALSE(s.gb_stop || s.gb_stat);
    EXPECT_FALSE(s.odbc.henv() || s.odbc.hdbc() || s.odbc.hstmt());
    EXPECT_EQ(QPoint(app.frame()->unitX(), app.frame()->unitY()), QPoint(748, 627));
}

}  // namespace
