#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "about/w_about.h"
#include "app_fixture.h"

namespace {

struct AboutCase {
    QSize screen;
    QPoint at;
};

class AboutBox : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutBox, OpensModalAndCentredFromTheHelpMenu) {
    AppFixture f(GetParam().screen);
    QPoint at;
    QString title;
    bool modal = false;
    f.dialogs.whenModal([&](QDialog& dialog) {
        auto& box = static_cast<WAbout&>(dialog);
        at = {box.unitX(), box.unitY()};
        title = box.windowTitle();
        modal = box.isModal();
        box.cb_1->click();
        return 0;
    });
    f.menu().m_help.m_about->Clicked();
    EXPECT_EQ(at, GetParam().at);
    EXPECT_EQ(title, "About Marvolent");
    EXPECT_TRUE(modal);
    EXPECT_EQ(f.state().w_about, nullptr) << "closed and gone";
    f.dialogs.expectAllUsed();
}

INSTANTIATE_TEST_SUITE_P(Screens, AboutBox,
                         ::testing::Values(AboutCase{{1024, 768}, {1459, 943}}, AboutCase{{800, 600}, {946, 607}},
                                           AboutCase{{640, 480}, {580, 366}}));

TEST(AboutBoxContent, ShowsNameVersionPictureAndOnlyOkClosesIt) {
    AppFixture f;
    WAbout box(f.app, &f.frame());
    box.show();
    EXPECT_EQ(box.st_1->text(), "Marvolent");
    EXPECT_EQ(box.st_2->text(), "Version 1.01");
    EXPECT_EQ(box.st_6->text(), "Any comments, questions or want to build a Client-Server");
    EXPECT_EQ(box.st_7->text(), "application please send e-mail to the following address :");
    EXPECT_EQ(box.st_1->font().pointSize(), 11);
    EXPECT_EQ(box.st_2->font().family(), "Times New Roman");
    const QPixmap picture = box.p_1->pixmap();
    EXPECT_EQ(picture.size(), QSize(140, 68)) << "the picture is carried inside the program";
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(box.cb_1->accessibleName(), "OK");

    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    box.close();
    EXPECT_TRUE(box.isVisible()) << "the close box does not close it";
    box.cb_1->click();
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
