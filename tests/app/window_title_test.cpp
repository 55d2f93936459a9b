// Titles as a window manager gets them from the X server: a maximised sheet's frame names the program
// once, as Qt's MDI writes it, and a box keeps its own title. Only on an X display
// (starts_on_x_display.sh runs these); elsewhere no platform formats a title.
#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/application_setup.h"
#include "app_fixture.h"
#include "runtime/dialogs.h"
#include "runtime/window.h"

namespace {

// The name the X server holds for the window, as xdotool reads it.
QString xWindowName(const QWidget& window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window.winId())});
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0) return QStringLiteral("<xdotool failed>");
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}


TEST(OnTheXDisplay, AMaximisedSheetsFrameNamesTheProgramOnce) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    setUpApplication();
    AppFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return xWindowName(f.frame()) == QLatin1String("Marvolent"); }, 5000))
        << xWindowName(f.frame()).toStdString();
    auto* sheet = new runtime::Window;
    sheet->setTitle(QStringLiteral("Table big"));
    sheet->resize(300, 200);
    ASSERT_EQ(f.frame().OpenSheet(sheet, 4), 1);
    sheet->sheetFrame()->showMaximized();
    QApplication::processEvents();
    const QString expected = QStringLiteral("Marvolent - [Table big]");
    EXPECT_EQ(f.frame().windowTitle(), expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return xWindowName(f.frame()) == expected; }, 5000)) << xWindowName(f.frame()).toStdString();
    // Back to normal, the frame is the program again.
    sheet->sheetFrame()->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return xWindowName(f.frame()) == QLatin1String("Marvolent"); }, 5000))
        << xWindowName(f.frame()).toStdString();
    sheet->Close();
}

TEST(OnTheXDisplay, AMessageBoxKeepsItsTitleAsGiven) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    setUpApplication();
    for (const QString title : {QStringLiteral("Table big"), QStringLiteral("Marvolent"), QStringLiteral("Data Entry Error")}) {
        SCOPED_TRACE(title.toStdString());
        QString seen;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen = xWindowName(*box);
            if (seen == title) box->button(QMessageBox::Ok)->click();
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(QMessageBox::Ok)->click();
        });
        look.start();
        giveUp.start(5000);
        runtime::QtDialogs dialogs;
        dialogs.messageBox({title, QStringLiteral("Record Saved !")});
        EXPECT_EQ(seen, title);
    }
}

}  // namespace
