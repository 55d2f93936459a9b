// Text with line breaks, typed through the real editors of both styles and read back from the
// database as it was typed; the form's long text field keeps to the sheet's width.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTest>

#include "grid/field_edit.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

class MultiLine : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_lines"));
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(200), note TEXT"));
    }
    void open(const QString& style, const QString& name, const QString& note) {
        // Bound, so a CR or a tab reaches the table as it is.
        ASSERT_TRUE(exec(source(), {QStringLiteral("DELETE FROM %1").arg(table),
                                    QStringLiteral("INSERT INTO %1 VALUES (1, %2, %3)").arg(table, literal(name), literal(note))}));
        GridTest::open(QStringLiteral("SELECT id, name, note FROM %1 ORDER BY id").arg(table), style, 1, Window::Active, {700, 400});
    }
    // A text literal with its CRs, LFs and tabs written as the server's own functions make them.
    QString literal(const QString& text) const {
        QStringList parts;
        QString run;
        const auto flush = [&] {
            if (!run.isEmpty()) parts << QStringLiteral("'%1'").arg(QString(run).replace(QLatin1Char('\''), QStringLiteral("''")));
            run.clear();
        };
        for (QChar c : text) {
            if (c == '\r' || c == '\n' || c == '\t') {
                flush();
                parts << QStringLiteral("%1(%2)").arg(source().dbms == Dbms::SQLite ? QStringLiteral("char") : QStringLiteral("chr"))
                             .arg(c.unicode());
            } else {
                run += c;
            }
        }
        flush();
        if (parts.isEmpty()) return QStringLiteral("''");
        if (source().dbms == Dbms::MariaDB) {
            for (QString& p : parts) p.replace(QStringLiteral("chr("), QStringLiteral("char("));
            return QStringLiteral("CONCAT(%1)").arg(parts.join(QLatin1Char(',')));
        }
        return parts.join(QStringLiteral(" || "));
    }
    QStringList readBack(const QString& column) const {
        return query(source(), QStringLiteral("SELECT %1 FROM %2 WHERE id = 1").arg(column, table));
    }
    // Keys to whichever editor has the focus: the grid's editor changes under them when it grows.
    // '\n' is Shift+Enter, '\t' Tab, '$' Ctrl+End, '<' Left; everything else is typed.
    static void type(const QString& keys) {
        for (QChar k : keys) {
            QWidget* to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            if (k == '\n')
                QTest::keyClick(to, Qt::Key_Return, Qt::ShiftModifier);
            else if (k == '\t')
                QTest::keyClick(to, Qt::Key_Tab);
            else if (k == '$')
                QTest::keyClick(to, Qt::Key_End, Qt::ControlModifier);
            else if (k == '<')
                QTest::keyClick(to, Qt::Key_Left);
            else
                QTest::keyClicks(to, QString(k));
        }
    }

    QString table;
};

struct Typed {
    const char* what;
    const char* before;
    const char* keys;
    bool commit;  // Enter, or Esc
    const char* after;
    bool grown;  // the multi-line editor holds the text when the entry ends
};

const Typed kTyped[] = {
    {"a break typed after the text", "one", "$\ntwo", true, "one\ntwo", true},
    {"a break inside the text", "ab", "$<\n", true, "a\nb", true},
    {"a tab typed once the editor has grown", "", "a\nb\tc", true, "a\nb\tc", true},
    {"breaks added to a CRLF value stay CRLF", "x\r\ny", "$\nz", true, "x\r\ny\r\nz", true},
    {"a value of mixed breaks left as it was", "p\rq\r\nr\n", "", true, "p\rq\r\nr\n", true},
    {"Esc drops the grown editor's text", "keep", "$\nmore", false, "keep", true},
    {"Enter commits a line typed without a break", "one", "$ two", true, "one two", false},
};

TEST_P(MultiLine, TextTypedWithBreaksInTheGridIsSavedAsTyped) {
    for (const Typed& c : kTyped) {
        for (int column : {2, 3}) {
            SCOPED_TRACE(testing::Message() << c.what << ", column " << column);
            const QString before = QString::fromUtf8(c.before);
            const QString after = QString::fromUtf8(c.after);
            open(kGrid, before, before);
            QAbstractItemView* view = grid->view();
            grid->SetColumn(column);
            view->setFocus();
            view->edit(view->model()->index(0, column - 1));
            QApplication::processEvents();
            type(QString::fromUtf8(c.keys));
            QWidget* editor = QApplication::focusWidget();
            ASSERT_TRUE(editor && view->isAncestorOf(editor));
            EXPECT_EQ(qobject_cast<QPlainTextEdit*>(editor) != nullptr, c.grown);
            if (c.grown) {
                // Grown to show its lines, not one cell's height.
                EXPECT_GT(editor->height(), view->visualRect(view->model()->index(0, column - 1)).height());
            }
            QTest::keyClick(editor, c.commit ? Qt::Key_Return : Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_NE(QApplication::focusWidget(), editor) << "the entry ended";
            EXPECT_EQ(grid->GetItem(1, column), after);
            EXPECT_EQ(grid->GetItemModified(1, column), after != before);
            // The model's text keeps the breaks for copy, export and print; only the painted cell marks them.
            EXPECT_EQ(view->model()->index(0, column - 1).data(Qt::DisplayRole).toString(), after);
            ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
            ASSERT_EQ(sqlca.Commit(), 0);
            EXPECT_EQ(readBack(column == 2 ? QStringLiteral("name") : QStringLiteral("note")), QStringList{after});
            EXPECT_TRUE(dialogs.shown().empty());
        }
    }
}

TEST_P(MultiLine, ACellShowsItsBreaksMarkedOnOneLineAndCopiesThemReal) {
    open(kGrid, QStringLiteral("a\r\nb"), QStringLiteral("c\nd"));
    grid->SetColumn(2);
    ASSERT_EQ(grid->Copy(false), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QStringLiteral("\"a\r\nb\""));
    grid->SetColumn(3);
    ASSERT_EQ(grid->Copy(false), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QStringLiteral("\"c\nd\""));
    // The cell itself shows one line, each break marked.
    auto* cells = qobject_cast<QStyledItemDelegate*>(grid->view()->itemDelegate());
    ASSERT_NE(cells, nullptr);
    const QAbstractItemModel* model = grid->view()->model();
    EXPECT_EQ(cells->displayText(model->index(0, 1).data(), QLocale()), QStringLiteral("a\u21b5b"));
    EXPECT_EQ(cells->displayText(model->index(0, 2).data(), QLocale()), QStringLiteral("c\u21b5d"));
}

TEST_P(MultiLine, SetToNullInTheGrownEditorDropsItsText) {
    open(kGrid, QStringLiteral("a\nb"), QStringLiteral("c"));
    QAbstractItemView* view = grid->view();
    grid->SetColumn(2);
    view->setFocus();
    view->edit(view->model()->index(0, 1));
    QApplication::processEvents();
    type(QStringLiteral("$\ntyped"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(editor), nullptr);
    QTest::keyClick(editor, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_FALSE(grid->GetItem(1, 2).has_value());
    grid->AcceptText();
    EXPECT_FALSE(grid->GetItem(1, 2).has_value()) << "the editor went with what it held";
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(readBack(QStringLiteral("name")), QStringList{QStringLiteral("<null>")});
}

TEST_P(MultiLine, TheFormsLongTextFieldTakesBreaksWithShiftEnterAndKeepsThemOnEnterOrLeaving) {
    enum class End { Enter, Tab, Backtab };
    struct Case {
        const char* what;
        End end;
        bool staysInField;
    };
    const Case cases[] = {
        {"Enter keeps the text, the user still in the field", End::Enter, true},
        {"Tab leaves the field for the next, as from any field", End::Tab, false},
        {"Shift+Tab goes back to the field before", End::Backtab, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kForm, QStringLiteral("short"), QStringLiteral("first"));
        auto* note = grid->findChild<QPlainTextEdit*>(QStringLiteral("field_note"));
        ASSERT_NE(note, nullptr) << "a long text column has a field of several lines";
        auto* name = grid->findChild<QLineEdit*>(QStringLiteral("field_name"));
        ASSERT_NE(name, nullptr) << "a short one keeps its line";
        note->setFocus();
        QApplication::processEvents();
        type(QStringLiteral("$\nsecond\nthird"));
        EXPECT_FALSE(grid->GetItemModified(1, 3)) << "nothing is kept while typing";
        switch (c.end) {
        case End::Enter: QTest::keyClick(note, Qt::Key_Return); break;
        case End::Tab: QTest::keyClick(note, Qt::Key_Tab); break;
        case End::Backtab: QTest::keyClick(note, Qt::Key_Backtab, Qt::ShiftModifier); break;
        }
        QApplication::processEvents();
        EXPECT_EQ(grid->GetItem(1, 3), QStringLiteral("first\nsecond\nthird"));
        EXPECT_EQ(QApplication::focusWidget() == note, c.staysInField);
        if (c.end == End::Backtab) {
            EXPECT_EQ(QApplication::focusWidget(), name);
        }
        EXPECT_EQ(grid->GetRow(), 1);
        ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
        ASSERT_EQ(sqlca.Commit(), 0);
        EXPECT_EQ(readBack(QStringLiteral("note")), QStringList{QStringLiteral("first\nsecond\nthird")});
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

TEST_P(MultiLine, TheFormsLongTextFieldFollowsTheSheetsWidth) {
    open(kForm, QStringLiteral("short"), QStringLiteral("first"));
    QAbstractItemView* view = grid->view();
    auto* note = grid->findChild<QPlainTextEdit*>(QStringLiteral("field_note"));
    auto* name = grid->findChild<QLineEdit*>(QStringLiteral("field_name"));
    ASSERT_TRUE(note && name);
    const int nameWidth = name->width();
    for (int width : {900, 520, 760}) {
        SCOPED_TRACE(width);
        grid->resize(width, 400);
        QApplication::processEvents();
        const QRect field(note->mapTo(view->viewport(), QPoint(0, 0)), note->size());
        const int margin = view->viewport()->width() - 1 - field.right();
        EXPECT_GE(margin, 2);
        EXPECT_LE(margin, 16) << "the field reaches nearly to the sheet's right edge";
        EXPECT_EQ(field.left(), name->mapTo(view->viewport(), QPoint(0, 0)).x()) << "in its column";
        EXPECT_EQ(name->width(), nameWidth) << "a one-line field keeps its width";
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, MultiLine, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
