#include "query_fixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "query/sql_editor.h"
#include "query/w_query.h"

QueryFixture::QueryFixture(const Source& source) : sheets(source) {}

WQuery* QueryFixture::open() {
    sheets.frame().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&sheets.frame()));
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &sheets.frame();
    QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    auto* sheet = qobject_cast<WQuery*>(sheets.frame().GetActiveSheet());
    EXPECT_NE(sheet, nullptr) << "Ctrl+Shift+N opened no query sheet";
    if (sheet) {
        EXPECT_TRUE(settle(sheet));
    }
    return sheet;
}

bool QueryFixture::settle(WQuery* sheet) {
    return QTest::qWaitFor([&] { return sheet->connectAttempted() && !sheet->running(); }, 30000);
}

void QueryFixture::run(WQuery* sheet, const QString& text) {
    sheet->editor->setFocus();
    sheet->editor->replaceAll(text);
    QTest::keyClick(sheet->editor, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
}
