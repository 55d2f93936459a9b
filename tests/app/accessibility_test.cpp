#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "about/w_about.h"
#include "app_fixture.h"
#include "grid/data_grid.h"
#include "runtime/dialogs.h"
#include "runtime/list_box.h"
#include "runtime/menu_binder.h"
#include "runtime/micro_help.h"
#include "sheet_fixture.h"
#include "table/w_column.h"
#include "table/w_table.h"

namespace {

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

TEST(Accessibility, EveryMenuItemAndButtonIsNamedByItsCaption) {
    AppFixture f;
    // Show the hidden menus too, so every item is exposed.
    f.menu().m_edit->setVisible(true);
    f.menu().m_table->setVisible(true);
    for (runtime::MenuItem* top : f.menu().items()) {
        QMenu* menu = f.frame().menuBinder()->menuFor(top);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->accessibleName(), top->plainText());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(iface, nullptr);
        QStringList names, expected;
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface* child = iface->child(i); child && child->role() != QAccessible::Separator)
                names << child->text(QAccessible::Name);
        for (runtime::MenuItem* item : top->items())
            if (!item->isSeparator())
                expected << item->plainText();
        EXPECT_EQ(names, expected) << top->name().toStdString();
    }
    for (QAction* button : f.frame().menuBinder()->toolbarActions(1)) {
        QWidget* widget = f.frame().menuBinder()->toolbar(1)->widgetForAction(button);
        EXPECT_EQ(accessibleName(widget), button->toolTip());
    }
}

TEST(Accessibility, TheAboutBoxNamesEveryControlByItsText) {
    AppFixture f;
    WAbout box(f.app, &f.frame());
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(accessibleName(label), label->text());
        }
    }
    EXPECT_EQ(accessibleName(box.cb_1), "OK");
    EXPECT_EQ(accessibleName(box.p_1), "Marvolent");
    // OK is the only control that takes the focus.
    QStringList focusable;
    for (QWidget* child : box.findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus)
            focusable << child->objectName();
    EXPECT_EQ(focusable, QStringList{"cb_1"});
}

}  // namespace

// What a screen reader reads: the accessible names, through the interfaces it would walk.
namespace {

QAccessibleInterface* statusBarOf(QWidget& frame) {
    // Found as a screen reader finds it, among the frame's children.
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&frame);
    if (!top)
        return nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (QAccessibleInterface* child = top->child(i); child && child->role() == QAccessible::StatusBar)
            return child;
    return nullptr;
}

QString statusName(QWidget& frame) {
    QAccessibleInterface* bar = statusBarOf(frame);
    return bar ? bar->text(QAccessible::Name) : QStringLiteral("<no status bar>");
}

QString table(const char* base) { return QString::fromLatin1(base) + "_" + uniqueSuffix(); }


// A screen reader coming and going, as the program's activation observers hear it.
struct ScreenReader {
    ScreenReader() { QAccessible::setActive(true); }
    ~ScreenReader() { QAccessible::setActive(false); }
};

struct StatusCase {
    const char* label;
    int rows;      // rows of the table opened; -1 opens none
    int readAt;    // a second retrieval is read while this row arrives
    int cancelAt;  // a second retrieval is cancelled while this row arrives
    const char* expected;
};

std::string PrintToString(const StatusCase& c) { return c.label; }

class StatusBarName : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusBarName, IsTheStatusLineAsShown) {
    const StatusCase& c = GetParam();
    const QString name = table("status");
    if (c.rows >= 0)
        makeNumberedSqliteTable(name, c.rows);
    SheetFixture f;
    QString during;
    if (c.rows >= 0) {
        WColumn* sheet = f.open(name);
        ASSERT_NE(sheet, nullptr);
        if (c.readAt > 0 || c.cancelAt > 0) {
            QObject::connect(sheet->dw_1, &grid::DataGrid::retrieverow, sheet, [&](long row) {
                if (row == c.readAt)
                    during = statusName(f.frame());
                if (row == c.cancelAt)
                    f.menu().m_table.m_retrieve->Clicked();
            });
            f.menu().m_table.m_retrieve->Clicked();
        }
    }
    const QString read = c.readAt > 0 ? during : statusName(f.frame());
    EXPECT_EQ(read, QString::fromLatin1(c.expected));
    if (c.readAt == 0) {
        EXPECT_EQ(read, f.frame().microHelp()) << "the name is what the line shows";
    }
    exec(sqlite(), {"DROP TABLE " + name});
}

INSTANTIATE_TEST_SUITE_P(Reads, StatusBarName, ::testing::Values(
    StatusCase{"AtStart", -1, 0, 0, "Marvolent"},
    StatusCase{"AfterOpeningATable", 3, 0, 0, "Number of rows : 3"},
    StatusCase{"DuringARetrieval", 600, 300, 0, "Click Cancel to stop retrieval, rows retrieved : 300"},
    StatusCase{"AfterACancel", 5000, 0, 249, "Retrieval Canceled at row : 250"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Accessibility, TheTableCountIsReadWithItsNumberAfterConnecting) {
    const QString listed = table("listed");
    makeNumberedSqliteTable(listed, 0);
    SheetFixture f;
    WTable* picker = f.state().w_table;
    ASSERT_NE(picker, nullptr);
    ASSERT_GT(picker->lb_table->TotalItems(), 0);
    EXPECT_EQ(accessibleName(picker->st_ntab), "Number of tables : " + QString::number(picker->lb_table->TotalItems()));
    // The caption changes again when a table is opened and leaves the list.
    const QString name = table("counted");
    makeNumberedSqliteTable(name, 1);
    f.open(name);
    EXPECT_EQ(accessibleName(picker->st_ntab), picker->st_ntab->text());
    exec(sqlite(), {"DROP TABLE " + name});
    exec(sqlite(), {"DROP TABLE " + listed});
}

TEST(Accessibility, AScreenReaderThatAttachesLateReadsTheTextsAsTheyAreNow) {
    const QString name = table("late");
    makeNumberedSqliteTable(name, 4);
    SheetFixture f;
    f.open(name);
    WTable* picker = f.state().w_table;
    // Nothing has asked for an interface until now.
    ScreenReader attached;
    EXPECT_EQ(statusName(f.frame()), "Number of rows : 4");
    EXPECT_EQ(accessibleName(picker->st_ntab), picker->st_ntab->text());
    EXPECT_NE(accessibleName(picker->st_ntab), "Number of tables : ");
    exec(sqlite(), {"DROP TABLE " + name});
}

// Name changes of the status bar as a listening screen reader hears them, each with the name read
// when it arrives.
struct Announcements {
    explicit Announcements(QWidget* bar) {
        target() = bar;
        heard().clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::NameChanged && event->object() == target())
                heard() << event->accessibleInterface()->text(QAccessible::Name);
        });
    }
    ~Announcements() { QAccessible::installUpdateHandler(nullptr); }
    static QPointer<QWidget>& target() {
        static QPointer<QWidget> bar;
        return bar;
    }
    static QStringList& heard() {
        static QStringList names;
        return names;
    }
};

TEST(Accessibility, ARunOfStatusChangesIsAnnouncedOnceAndThenWithItsLastText) {
    AppFixture f;
    runtime::MicroHelp* line = f.frame().microHelpLine();
    // Heard only where a platform bridge listens: the AT-SPI test runs this on a bus of its own.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 1000))
        GTEST_SKIP() << "no screen reader bridge on this platform";
    Announcements listen(line);
    // The start's own text has had its turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->announcementPending(); }, 5000));
    QTest::qWait(runtime::MicroHelp::announceInterval());
    Announcements::heard().clear();
    for (int row = 1; row <= 5000; ++row)
        f.frame().SetMicroHelp("Click Cancel to stop retrieval, rows retrieved : " + QString::number(row));
    EXPECT_EQ(Announcements::heard(), QStringList{"Click Cancel to stop retrieval, rows retrieved : 1"});
    // The text read meanwhile is exact.
    EXPECT_EQ(statusName(f.frame()), "Click Cancel to stop retrieval, rows retrieved : 5000");
    EXPECT_TRUE(QTest::qWaitFor([] { return Announcements::heard().size() == 2; }, 5000));
    EXPECT_EQ(Announcements::heard().back(), "Click Cancel to stop retrieval, rows retrieved : 5000");
    // Nothing more to tell: the line is quiet.
    QTest::qWait(2 * runtime::MicroHelp::announceInterval());
    EXPECT_EQ(Announcements::heard().size(), 2);
}

TEST(Accessibility, AMessageBoxIsReadWithItsText) {
    QWidget owner;
    owner.show();
    runtime::QtDialogs dialogs;
    QString name, description, labels;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        name = iface->text(QAccessible::Name);
        description = iface->text(QAccessible::Description);
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface* child = iface->child(i); child->role() == QAccessible::StaticText)
                labels += child->text(QAccessible::Name);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    dialogs.messageBox({"Data Entry Error", "Item 'x' does not pass validation test.", runtime::MessageIcon::StopSign,
                        runtime::MessageButtons::Ok});
    EXPECT_EQ(name, "Data Entry Error");
    EXPECT_EQ(description, "Item 'x' does not pass validation test.");
    EXPECT_TRUE(labels.contains("Item 'x' does not pass validation test.")) << labels.toStdString();
}

}  // namespace
