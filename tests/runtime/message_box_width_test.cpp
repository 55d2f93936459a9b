// A message box is wide enough for its title: a window manager draws the title bold and larger than
// the program's text, beside the box's icon and its buttons, and cuts what does not fit
// ("Mar...ent"). Its text and buttons keep the room they had.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "runtime/dialogs.h"

namespace {

struct Shown {
    QSize size;
    QSize textRoom;  // the text label's size
};

// Shows the box as the program does and measures it before pressing its first button.
Shown show(const runtime::MessageBoxRequest& request) {
    Shown shown;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown.size = box->size();
        if (auto* label = box->findChild<QWidget*>(QStringLiteral("qt_msgbox_label"))) shown.textRoom = label->size();
        box->buttons().front()->click();
    });
    look.start();
    runtime::QtDialogs dialogs;
    dialogs.messageBox(request);
    return shown;
}

// The title as a window manager draws it: bold, a quarter larger than the title bar font Qt knows,
// and room for an icon and three buttons each as wide as two of its lines.
int titleNeeds(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(title) + 7 * fm.height();
}

struct WidthCase {
    const char* label;
    const char* title;
    const char* text;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.label; }

class BoxWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(BoxWidth, TheTitleFitsAndTheTextKeepsItsRoom) {
    const WidthCase& c = GetParam();
    const QString title = QString::fromUtf8(c.title);
    const Shown shown = show({title, QString::fromUtf8(c.text)});
    ASSERT_TRUE(shown.size.isValid()) << "the box was never shown";
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_GE(shown.size.width(), std::min(titleNeeds(title), screen)) << "box " << shown.size.width() << " px";
    EXPECT_LE(shown.size.width(), screen) << "never wider than the screen";
    // The text is shown whole on its lines, not cut to make room.
    const QFontMetrics fm(QApplication::font("QMessageBox"));
    for (const QString& line : QString::fromUtf8(c.text).split(QLatin1Char('\n'))) {
        if (fm.horizontalAdvance(line) < screen / 2) {
            EXPECT_GE(shown.textRoom.width(), fm.horizontalAdvance(line)) << line.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxWidth, ::testing::Values(
    WidthCase{"ProgramsNameOverAShortText", "Marvolent", "Record Saved !"},
    WidthCase{"ProgramsNameOverTheShortestText", "Marvolent", "Print Error"},
    WidthCase{"ASheetsTitle", "Table sensor_readings_of_the_second_plant", "Unsaved Changes !\n\nRetrieve anyway ?"},
    WidthCase{"AnErrorTitle", "SQLConnect ODBC : 08001", "x"},
    WidthCase{"ATitleLongerThanTheScreen",
              "Table a_table_whose_name_runs_on_and_on_and_on_well_past_any_screen_there_is_"
              "a_table_whose_name_runs_on_and_on_and_on_well_past_any_screen_there_is_"
              "a_table_whose_name_runs_on_and_on_and_on_well_past_any_screen_there_is_"
              "a_table_whose_name_runs_on_and_on_and_on_well_past_any_screen_there_is",
              "Record Saved !"},
    WidthCase{"ALongTextUnderAShortTitle", "Marvolent",
              "The rows could not all be retrieved; the 250 rows read before the error are kept, and the server said why."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
