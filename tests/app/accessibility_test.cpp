#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include "about/w_about.h"
#include "app_fixture.h"
#include "runtime/menu_binder.h"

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
    WAbout box(f.state(), &f.frame());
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
