#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "runtime/frame_window.h"

namespace {

// A sheet that logs its steps into a shared journal.
class LoggingSheet : public runtime::Window {
public:
    LoggingSheet(QString name, QStringList& journal) : name_(std::move(name)), journal_(journal) {
        setWindowTitle(name_);
        Resize(2661, 1225);
        addUserEvent("ue_echo", [this](const runtime::EventArgs& args) {
            journal_ << name_ + ":ue_echo " + QString::number(args.word) + " " + args.stringArg();
        });
    }
    void openStep() override { journal_ << name_ + ":open"; }
    void activateStep() override { journal_ << name_ + ":activate"; }
    int closeQueryStep() override {
        journal_ << name_ + ":closequery";
        return refuse ? 1 : 0;
    }
    void closeStep() override { journal_ << name_ + ":close"; }
    bool refuse = false;

private:
    QString name_;
    QStringList& journal_;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.Resize(3187, 1821);
        frame.show();
    }
    LoggingSheet* open(const QString& name) {
        auto* sheet = new LoggingSheet(name, journal);
        EXPECT_EQ(frame.OpenSheet(sheet, 4), 1);
        return sheet;
    }
    runtime::FrameWindow frame;
    QStringList journal;
};

TEST_F(FrameTest, TriggerEventRunsNamedEventsAndTellsWhetherTheWindowHasThem) {
    LoggingSheet* sheet = open("a");
    journal.clear();
    EXPECT_EQ(sheet->TriggerEvent("ue_echo", 7, QString("hello")), 1);
    EXPECT_EQ(sheet->TriggerEvent("ue_missing"), -1);
    EXPECT_EQ(sheet->TriggerEvent("activate"), 1);
    EXPECT_EQ(journal, (QStringList{"a:ue_echo 7 hello", "a:activate"}));
}

TEST_F(FrameTest, SheetsOpenActiveAndAreWalkedInOpeningOrder) {
    LoggingSheet* a = open("a");
    LoggingSheet* b = open("b");
    LoggingSheet* c = open("c");
    EXPECT_EQ(journal, (QStringList{"a:open", "a:activate", "b:open", "b:activate", "c:open", "c:activate"}));
    EXPECT_EQ(frame.GetActiveSheet(), c);
    EXPECT_EQ(frame.GetFirstSheet(), a);
    EXPECT_EQ(frame.GetNextSheet(a), b);
    EXPECT_EQ(frame.GetNextSheet(c), nullptr);
    EXPECT_EQ(a->unitWidth(), 2661) << "the sheet keeps its designed size";
}

TEST_F(FrameTest, ActivationRunsOnceForEachChangeOfTheActiveSheet) {
    LoggingSheet* a = open("a");
    open("b");
    journal.clear();
    frame.mdiArea()->setActiveSubWindow(a->sheetFrame());
    frame.mdiArea()->setActiveSubWindow(a->sheetFrame());
    EXPECT_EQ(journal, (QStringList{"a:activate"}));
}

TEST_F(FrameTest, ClosingASheetActivatesTheNextAndDropsItFromTheList) {
    LoggingSheet* a = open("a");
    LoggingSheet* b = open("b");
    journal.clear();
    EXPECT_TRUE(b->Close());
    EXPECT_EQ(journal, (QStringList{"b:closequery", "b:close", "a:activate"}));
    EXPECT_EQ(frame.GetFirstSheet(), a);
    EXPECT_EQ(frame.GetNextSheet(a), nullptr);
    EXPECT_EQ(frame.GetActiveSheet(), a);
}

TEST_F(FrameTest, ClosingTheFrameAsksTheLastOpenedSheetFirstAndStopsAtARefusal) {
    LoggingSheet* picker = open("picker");
    LoggingSheet* t1 = open("t1");
    open("t2");
    t1->refuse = true;
    journal.clear();
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(journal, (QStringList{"t2:closequery", "t2:close", "t1:activate", "t1:closequery"}));
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.sheets(), (QList<runtime::Window*>{picker, t1}));

    t1->refuse = false;
    journal.clear();
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(journal.mid(0, 3), (QStringList{"t1:closequery", "t1:close", "picker:activate"}));
    EXPECT_TRUE(journal.contains("picker:close"));
    EXPECT_TRUE(frame.sheets().isEmpty());
}

// The status line as the user and a screen reader find it: at the frame's foot across its width,
// below the sheets' area, reached from the frame's own accessible children and read by its last text,
// whole or counted, with a sheet open and maximised over the area.
TEST_F(FrameTest, TheStatusLineAtTheFramesFootReadsTheLastTextSet) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    LoggingSheet* sheet = open("a");
    const auto found = [&]() -> QString {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&frame);
        if (!window) return "<no frame>";
        QStringList lines;
        for (int i = 0; i < window->childCount(); ++i)
            if (QAccessibleInterface* child = window->child(i); child && child->role() == QAccessible::StatusBar)
                lines << child->text(QAccessible::Name);
        return lines.size() == 1 ? lines.front() : QStringLiteral("<%1 status lines>").arg(lines.size());
    };
    struct Step {
        const char* whole;  // set whole when lead is null
        const char* lead;
        qint64 number;
        bool maximised;
        const char* reads;
    };
    const Step steps[] = {
        {"Marvolent", nullptr, 0, false, "Marvolent"},
        {nullptr, "Click Cancel to stop retrieval, rows retrieved : ", 250, false,
         "Click Cancel to stop retrieval, rows retrieved : 250"},
        {nullptr, "Click Cancel to stop retrieval, rows retrieved : ", 251, true,
         "Click Cancel to stop retrieval, rows retrieved : 251"},
        {"Retrieval Canceled at row : 251", nullptr, 0, true, "Retrieval Canceled at row : 251"},
        {nullptr, "Number of rows : ", 251, false, "Number of rows : 251"},
        {"Marvolent", nullptr, 0, false, "Marvolent"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.reads);
        if (s.maximised != sheet->sheetFrame()->isMaximized())
            s.maximised ? sheet->sheetFrame()->showMaximized() : sheet->sheetFrame()->showNormal();
        if (s.lead)
            frame.SetMicroHelp(QString::fromLatin1(s.lead), s.number);
        else
            frame.SetMicroHelp(QString::fromLatin1(s.whole));
        QApplication::processEvents();
        EXPECT_EQ(found(), QString::fromLatin1(s.reads));
        QStatusBar* line = frame.statusBar();
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->geometry().bottom(), frame.rect().bottom());
        EXPECT_EQ(line->width(), frame.width());
        EXPECT_LE(frame.mdiArea()->geometry().bottom(), line->geometry().top());
        // The sheet, maximised or not, stays inside the area above it.
        const QRect sheetOnFrame(sheet->sheetFrame()->mapTo(&frame, QPoint(0, 0)), sheet->sheetFrame()->size());
        EXPECT_FALSE(sheetOnFrame.intersects(line->geometry()));
    }
}

TEST_F(FrameTest, TheTimerFiresTheTimerStepUntilStopped) {
    struct TimedSheet : runtime::Window {
        int fired = 0;
        void timerStep() override {
            ++fired;
            Timer(0);
        }
    };
    auto* sheet = new TimedSheet;
    frame.OpenSheet(sheet, 4);
    sheet->Timer(0.01);
    EXPECT_TRUE(sheet->timerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->fired > 0; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(sheet->fired, 1);
    EXPECT_FALSE(sheet->timerRunning());
}

}  // namespace

namespace {

// A sheet that is busy when first asked to close: it defers, and closes itself once idle.
class BusySheet : public runtime::Window {
public:
    BusySheet() { Resize(2661, 1225); }
    int closeQueryStep() override {
        if (busy) {
            deferClose();
            return 1;
        }
        return 0;
    }
    bool busy = true;
};

TEST(FrameClose, WaitsForASheetThatClosesOnceIdleAndThenCloses) {
    runtime::FrameWindow frame;
    frame.show();
    auto* sheet = new BusySheet;
    frame.OpenSheet(sheet, 4);
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    sheet->busy = false;
    sheet->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 1000));
}

TEST(FrameClose, ASheetClosingLaterOnItsOwnDoesNotCloseTheFrame) {
    runtime::FrameWindow frame;
    frame.show();
    auto* sheet = new BusySheet;
    frame.OpenSheet(sheet, 4);
    sheet->Close();  // deferred, but nobody asked the frame to close
    sheet->busy = false;
    sheet->Close();
    QTest::qWait(20);
    EXPECT_TRUE(frame.isVisible());
}

}  // namespace

namespace {

// What closing the frame with a last step (Exit releasing the connection) does with that step, for
// each answer its one table sheet can give.
enum class Answer { Agrees, Refuses, StillBusy };

struct LastStepCase {
    const char* label;
    Answer answer;
    int runsAtOnce;
    // After the sheet would agree: a refusing sheet's frame is closed again by its close box, a busy
    // sheet closes itself once idle.
    int runsInTheEnd;
};

class FrameLastStep : public ::testing::TestWithParam<LastStepCase> {};

TEST_P(FrameLastStep, RunsOnlyOnceEverySheetHasClosed) {
    runtime::FrameWindow frame;
    frame.show();
    QStringList journal;
    auto* picker = new LoggingSheet("picker", journal);
    frame.OpenSheet(picker, 2);
    LoggingSheet* table = nullptr;
    BusySheet* busy = nullptr;
    if (GetParam().answer == Answer::StillBusy) {
        frame.OpenSheet(busy = new BusySheet, 4);
    } else {
        table = new LoggingSheet("table", journal);
        table->refuse = GetParam().answer == Answer::Refuses;
        frame.OpenSheet(table, 4);
    }
    int runs = 0;
    QStringList sheetsLeft;
    const bool closed = frame.closeWith([&] {
        ++runs;
        for (runtime::Window* sheet : frame.sheets())
            sheetsLeft << sheet->windowTitle();
    });
    EXPECT_EQ(closed, GetParam().answer == Answer::Agrees);
    EXPECT_EQ(runs, GetParam().runsAtOnce);
    EXPECT_EQ(frame.sheets().contains(picker), !closed) << "the picker is asked last";

    if (table && table->refuse) {
        table->refuse = false;
        EXPECT_TRUE(frame.close());
    }
    if (busy) {
        busy->busy = false;
        busy->Close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 1000));
    }
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(runs, GetParam().runsInTheEnd);
    EXPECT_TRUE(sheetsLeft.isEmpty()) << sheetsLeft.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, FrameLastStep,
                         ::testing::Values(LastStepCase{"Agrees", Answer::Agrees, 1, 1},
                                           LastStepCase{"Refuses", Answer::Refuses, 0, 0},
                                           LastStepCase{"StillBusy", Answer::StillBusy, 0, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
