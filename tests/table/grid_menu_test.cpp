// The grid's context menu in a table sheet of the program: it opens from the sheet's grid and
// exports its rows, while the frame's menu bar and toolbars keep exactly their items and states.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "grid/data_grid.h"
#include "grid/grid_context_menu.h"
#include "runtime/menu_binder.h"
#include "sheet_fixture.h"
#include "table/w_column.h"

namespace {

// Every item of the menu bar and both toolbars with its caption, state and shortcut.
QStringList frameItems(SheetFixture& f) {
    QStringList items;
    const auto describe = [](const QAction* a) {
        return QStringLiteral("%1|%2|%3|%4").arg(a->text(), a->toolTip(), a->shortcut().toString(),
                                                 QLatin1String(a->isEnabled() ? "on" : "off") + QLatin1String(a->isVisible() ? "" : " hidden"));
    };
    for (QAction* top : f.frame().menuBar()->actions()) {
        items << describe(top);
        if (top->menu())
            for (QAction* a : top->menu()->actions()) items << QStringLiteral("  ") + describe(a);
    }
    for (int bar = 1; bar <= 2; ++bar)
        for (QAction* a : f.frame().menuBinder()->toolbarActions(bar)) items << QStringLiteral("bar%1 ").arg(bar) + describe(a);
    return items;
}

TEST(GridMenuInSheet, OpensOnTheSheetsGridExportsItsRowsAndLeavesTheFramesItemsAsTheyWere) {
    const QString name = QStringLiteral("menu_sheet_") + uniqueSuffix();
    makeNumberedSqliteTable(name, 3);
    {
        SheetFixture f;
        f.frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame()));
        WColumn* sheet = f.open(name);
        ASSERT_NE(sheet, nullptr);
        QApplication::processEvents();
        const QStringList before = frameItems(f);
        for (const QString& item : before) EXPECT_FALSE(item.contains(QStringLiteral("Export to CSV"))) << item.toStdString();

        QAbstractItemView* view = sheet->dw_1->view();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QStringLiteral("grid_context_menu"));
        EXPECT_EQ(frameItems(f), before);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.csv"));
        f.dialogs().answerSaveFile(path);
        QAction* exportCsv = sheet->dw_1->contextMenu().action(QStringLiteral("grid_export_csv"));
        ASSERT_TRUE(menu->actions().contains(exportCsv));
        menu->close();
        exportCsv->trigger();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sheet->dw_1->errorText().toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("id,label\n1,row 1\n2,row 2\n3,row 3\n"));
        QApplication::processEvents();
        EXPECT_EQ(frameItems(f), before);
        f.dialogs().expectAllUsed();
    }
    exec(sqlite(), {QStringLiteral("DROP TABLE ") + name});
}

}  // namespace
