// Every value readable: a cut cell's tooltip, and "View value" (Shift+F2 and the context menu) showing
// text wrapped, binary as hex with its length and PNG, JPEG and GIF bytes as their pictures; edits
// there are typing, with its checks, its undo and its save. All driven by real keys, clicks and help
// events, on each server's TEXT, float and binary columns.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "grid/field_edit.h"
#include "grid/grid_context_menu.h"
#include "grid/value_viewer.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

QByteArray picture(const char* format, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The smallest GIF there is, one transparent pixel: Qt reads GIF but does not write it.
QByteArray gifPixel() {
    return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

QByteArray counting(int n) {
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// 150 lines of about 55 characters: past a tooltip's lines and characters.
QString longNote() {
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << QStringLiteral("line %1: the quick brown fox jumps over the lazy dog").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Closes a tooltip at once: QToolTip::hideText lets it fade for a while, still visible.
void hideTips() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->close();
    QApplication::processEvents();
}

class Values : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        table = unique(QStringLiteral("g_values"));
        const char* blob = source().dbms == Dbms::PostgreSQL ? "BYTEA" : source().dbms == Dbms::MariaDB ? "LONGBLOB" : "BLOB";
        const char* real = source().dbms == Dbms::SQLite ? "REAL" : source().dbms == Dbms::PostgreSQL ? "DOUBLE PRECISION" : "DOUBLE";
        createTable(table, QStringLiteral("id INTEGER PRIMARY KEY, note TEXT, data %1, amount %2").arg(QLatin1String(blob), QLatin1String(real)),
                    {row(1, quoted(longNote()), picture("PNG", {24, 16}), "1.5"),
                     row(2, "'Ann'", counting(300), "2.5"),
                     row(3, "NULL", picture("JPEG", {10, 12}), "NULL"),
                     row(4, "'NULL'", gifPixel(), "4.5"),
                     // A PNG's signature and nothing a picture can be read from.
                     row(5, "'The quick brown fox jumps over the lazy dog, then over it again'",
                         QByteArray::fromHex("89504e470d0a1a0a0000"), "5.5"),
                     row(6, quoted(QStringLiteral("<b>bold</b> & <i>more</i> than the column shows")), QByteArray(), "6.5")});
    }
    static QString quoted(const QString& text) { return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''); }
    QString hexLiteral(const QByteArray& bytes) const {
        const QString hex = QString::fromLatin1(bytes.toHex());
        return source().dbms == Dbms::PostgreSQL ? QStringLiteral("decode('%1', 'hex')").arg(hex) : QStringLiteral("X'%1'").arg(hex);
    }
    QString row(int id, const QString& note, const QByteArray& data, const char* amount) const {
        return QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5)").arg(table).arg(id).arg(note, hexLiteral(data), QLatin1String(amount));
    }
    QString storedHex(int id) const {
        const QString hex = source().dbms == Dbms::PostgreSQL ? QStringLiteral("encode(data, 'hex')") : QStringLiteral("lower(hex(data))");
        const QStringList rows = query(source(), QStringLiteral("SELECT %1 FROM %2 WHERE id = %3").arg(hex, table).arg(id));
        return rows.size() == 1 ? rows.front() : QStringLiteral("<%1 rows>").arg(rows.size());
    }
    void openSelect(const QString& select, const QString& style = kGrid) { GridTest::open(select, style, 6, Window::Active); }
    void open(const QString& style = kGrid) { openSelect(QStringLiteral("SELECT id, note, data, amount FROM %1 ORDER BY id").arg(table), style); }
    // The row (from 1) holding the id.
    long rowOf(int id) const {
        for (long r = 1; r <= grid->RowCount(); ++r)
            if (grid->GetItemString(r, 1) == QString::number(id)) return r;
        return 0;
    }
    void at(int id, int column) {
        ASSERT_EQ(grid->SetRow(rowOf(id)), 1);
        ASSERT_EQ(grid->SetColumn(column), 1);
        grid->view()->setFocus();
        QApplication::processEvents();
    }
    // Shift+F2 in the grid, from the widget that has the keyboard (the view unless given); inspect
    // runs while the viewer is open and must end it.
    int viewByKey(const std::function<void(grid::ValueViewer&)>& inspect, QWidget* from = nullptr) {
        bool ran = false;
        dialogs.whenModal([&](QDialog& d) {
            ran = true;
            auto* viewer = qobject_cast<grid::ValueViewer*>(&d);
            EXPECT_NE(viewer, nullptr);
            if (viewer) inspect(*viewer);
            return 0;
        });
        // Without a window manager a closed dialog gives the activation back to no window.
        grid->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        QWidget* target = from ? from : grid->view();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_F2, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(ran) << "Shift+F2 opened no viewer";
        return ran ? 1 : 0;
    }
    // Presses a button of the viewer with the mouse.
    static void press(QDialog& d, const char* name) {
        auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The grid's full set of rows as the database holds them, by key.
    QStringList stored() const {
        return query(source(), QStringLiteral("SELECT id, note, amount FROM %1 ORDER BY id").arg(table));
    }

    QString table;
};

TEST_P(Values, TheViewerShowsTextWrappedBinaryAsHexAndPicturesAsThemselves) {
    enum class Shows { Text, Hex, Picture };
    struct Case {
        const char* name;
        int id;
        int column;
        Shows shows;
        QString summary;
        QSize picture;  // for Shows::Picture
    };
    const QString note = longNote();
    const QByteArray png = picture("PNG", {24, 16});
    const QByteArray jpeg = picture("JPEG", {10, 12});
    const Case cases[] = {
        {"a long TEXT with line breaks", 1, 2, Shows::Text, QStringLiteral("Text, 150 lines, %1 characters").arg(QLocale(QLocale::English).toString(note.size())), {}},
        {"a short text", 2, 2, Shows::Text, QStringLiteral("Text, 3 characters"), {}},
        {"the text NULL", 4, 2, Shows::Text, QStringLiteral("Text, 4 characters"), {}},
        {"NULL", 3, 2, Shows::Text, QStringLiteral("NULL: the cell holds no value"), {}},
        {"a float", 2, 4, Shows::Text, QStringLiteral("3 characters"), {}},
        {"bytes that are no picture", 2, 3, Shows::Hex, QStringLiteral("Binary, 300 bytes"), {}},
        {"a PNG", 1, 3, Shows::Picture, QStringLiteral("PNG image, 24 x 16 pixels, %1 bytes").arg(png.size()), {24, 16}},
        {"a JPEG", 3, 3, Shows::Picture, QStringLiteral("JPEG image, 10 x 12 pixels, %1 bytes").arg(jpeg.size()), {10, 12}},
        {"a GIF", 4, 3, Shows::Picture, QStringLiteral("GIF image, 1 x 1 pixels, %1 bytes").arg(gifPixel().size()), {1, 1}},
        {"a PNG's signature without a picture", 5, 3, Shows::Hex, QStringLiteral("PNG image, 10 bytes; its picture could not be read"), {}},
        {"no bytes", 6, 3, Shows::Hex, QStringLiteral("Binary, 0 bytes"), {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(c.id, c.column);
        const std::optional<QString> value = grid->GetItem(rowOf(c.id), c.column);
        viewByKey([&](grid::ValueViewer& v) {
            EXPECT_EQ(v.windowTitle(), QStringLiteral("%1, row %2").arg(grid->definition()->columns[c.column - 1].name).arg(rowOf(c.id)));
            auto* summary = v.findChild<QLabel*>(QStringLiteral("value_summary"));
            ASSERT_NE(summary, nullptr);
            EXPECT_EQ(summary->text(), c.summary);
            auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
            auto* hex = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_hex"));
            auto* image = v.findChild<QLabel*>(QStringLiteral("value_image"));
            EXPECT_EQ(text != nullptr, c.shows == Shows::Text);
            EXPECT_EQ(hex != nullptr, c.shows != Shows::Text);
            EXPECT_EQ(image != nullptr, c.shows == Shows::Picture);
            if (text) {
                EXPECT_EQ(text->value(), value.value_or(QString())) << "the whole value, its breaks kept";
                EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
                EXPECT_EQ(text->placeholderText(), value ? QString() : QStringLiteral("NULL"));
            }
            if (hex) {
                // Sixteen pairs a line, the pairs the cell's editor takes.
                const QStringList lines = hex->value().split(QLatin1Char('\n'));
                for (const QString& line : lines) EXPECT_LE(line.split(QLatin1Char(' ')).size(), 16);
                EXPECT_EQ(hex->value().simplified(), value.value_or(QString()));
                EXPECT_EQ(hex->lineWrapMode(), QPlainTextEdit::NoWrap);
            }
            if (image) {
                EXPECT_EQ(image->pixmap().size(), c.picture);
                EXPECT_TRUE(v.showsImage());
                auto* pages = v.findChild<QTabWidget*>(QStringLiteral("value_pages"));
                ASSERT_NE(pages, nullptr);
                EXPECT_EQ(pages->count(), 2) << "the picture and its hex";
            }
            // Looked at only: Escape leaves the value as it was.
            QTest::keyClick(&v, Qt::Key_Escape);
        });
        EXPECT_EQ(grid->GetItem(rowOf(c.id), c.column), value);
        EXPECT_EQ(grid->ModifiedCount(), 0);
    }
    // The 300 counting bytes: their first line is 00 to 0f.
    at(2, 3);
    viewByKey([&](grid::ValueViewer& v) {
        auto* hex = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_hex"));
        ASSERT_NE(hex, nullptr);
        const QStringList lines = hex->value().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 19);
        EXPECT_EQ(lines.front(), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"));
        press(v, "cancel");
    });
    dialogs.expectAllUsed();
}

TEST_P(Values, TheContextMenuOpensTheViewerOnTheCellUnderThePointer) {
    open();
    at(2, 2);
    QAbstractItemView* view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(static_cast<int>(rowOf(1) - 1), 1));
    QContextMenuEvent e(QContextMenuEvent::Mouse, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &e);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* viewValue = grid->contextMenu().action(QStringLiteral("grid_view_value"));
    ASSERT_TRUE(menu->actions().contains(viewValue));
    EXPECT_TRUE(viewValue->isEnabled());
    EXPECT_EQ(viewValue->shortcut(), QKeySequence(QStringLiteral("Shift+F2")));
    QString shown;
    dialogs.whenModal([&](QDialog& d) {
        if (auto* text = d.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"))) shown = text->value();
        return 0;
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(viewValue).center());
    QApplication::processEvents();
    EXPECT_EQ(shown, longNote());
    dialogs.expectAllUsed();
}

TEST_P(Values, AnEditInTheViewerIsTypingWithItsChecksUndoAndSave) {
    open();
    const QStringList before = stored();
    QSignalSpy changed(grid.get(), &grid::DataGrid::itemchanged);

    // A TEXT value typed over, a new line with Shift+Enter, kept with Enter.
    at(2, 2);
    viewByKey([&](grid::ValueViewer& v) {
        auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
        ASSERT_NE(text, nullptr);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("Bob"));
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(text, QStringLiteral("second line"));
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_FALSE(v.isVisible()) << "Enter keeps the value and closes the viewer";
    });
    EXPECT_EQ(grid->GetItem(rowOf(2), 2), QStringLiteral("Bob\nsecond line"));
    EXPECT_TRUE(grid->GetItemModified(rowOf(2), 2));
    EXPECT_EQ(changed.size(), 1);
    // Undo in the grid takes it back, as it takes back typing.
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->GetItem(rowOf(2), 2), QStringLiteral("Ann"));
    EXPECT_FALSE(grid->hasChanges());

    // A value its column refuses: the same box as in the cell, and the viewer stays with the text.
    at(3, 1);
    dialogs.clear();
    viewByKey([&](grid::ValueViewer& v) {
        auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
        ASSERT_NE(text, nullptr);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("x1"));
        press(v, "ok");
        EXPECT_TRUE(v.isVisible()) << "a refused value keeps the viewer open";
        EXPECT_EQ(text->value(), QStringLiteral("x1"));
        const auto boxes = dialogs.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.front().title, QStringLiteral("Data Entry Error"));
        press(v, "cancel");
    });
    EXPECT_EQ(grid->GetItem(rowOf(3), 1), QStringLiteral("3"));
    EXPECT_FALSE(grid->hasChanges());

    // A float, and the binary value as hex over two lines: both kept, then saved.
    at(2, 4);
    viewByKey([&](grid::ValueViewer& v) {
        auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
        ASSERT_NE(text, nullptr);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("7.25"));
        press(v, "ok");
    });
    at(2, 3);
    viewByKey([&](grid::ValueViewer& v) {
        auto* hex = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_hex"));
        ASSERT_NE(hex, nullptr);
        QTest::keyClick(hex, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(hex, QStringLiteral("de ad"));
        QTest::keyClick(hex, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(hex, QStringLiteral("be ef"));
        QTest::keyClick(hex, Qt::Key_Return);
    });
    at(2, 2);
    viewByKey([&](grid::ValueViewer& v) {
        auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
        ASSERT_NE(text, nullptr);
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(text, QStringLiteral("and a line"));
        press(v, "ok");
    });
    EXPECT_EQ(grid->GetItem(rowOf(2), 3), QStringLiteral("de ad be ef"));
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    QStringList expected = before;
    expected[1] = QStringLiteral("2|Ann\nand a line|7.25");
    EXPECT_EQ(stored(), expected) << "every row as the database holds it";
    EXPECT_EQ(storedHex(2), QStringLiteral("deadbeef"));
    EXPECT_EQ(storedHex(1), QString::fromLatin1(picture("PNG", {24, 16}).toHex())) << "the picture untouched";
    dialogs.expectAllUsed();
}

TEST_P(Values, InTheFormTheViewerShowsTheFieldsValueAndTheFieldTakesTheEdit) {
    open(kForm);
    ASSERT_EQ(grid->SetRow(rowOf(2)), 1);
    QApplication::processEvents();
    QWidget* record = grid->view()->indexWidget(grid->view()->currentIndex());
    ASSERT_NE(record, nullptr);
    auto* note = record->findChild<QWidget*>(QStringLiteral("field_note"));
    ASSERT_NE(note, nullptr);
    viewByKey([&](grid::ValueViewer& v) {
        auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->value(), QStringLiteral("Ann"));
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("ette"));
        QTest::keyClick(text, Qt::Key_Return);
    }, note);
    EXPECT_EQ(grid->GetItem(rowOf(2), 2), QStringLiteral("Annette"));
    record = grid->view()->indexWidget(grid->view()->currentIndex());
    ASSERT_NE(record, nullptr);
    auto* shown = record->findChild<grid::MultiLineEdit*>(QStringLiteral("field_note"));
    ASSERT_NE(shown, nullptr) << "a TEXT column's field has several lines";
    EXPECT_EQ(shown->value(), QStringLiteral("Annette"));
    ASSERT_EQ(grid->Update(), 1) << grid->errorText().toStdString();
    ASSERT_EQ(sqlca.Commit(), 0);
    EXPECT_EQ(query(source(), QStringLiteral("SELECT note FROM %1 WHERE id = 2").arg(table)), QStringList{QStringLiteral("Annette")});
}

TEST_P(Values, RowsThatCannotBeChangedAreOnlyShown) {
    // Two tables in the FROM: nothing says which one a change would go to.
    openSelect(QStringLiteral("SELECT a.id, a.note, a.data, a.amount FROM %1 a, %1 b WHERE a.id = b.id ORDER BY a.id").arg(table));
    ASSERT_FALSE(grid->definition()->updatable());
    QSignalSpy changed(grid.get(), &grid::DataGrid::itemchanged);
    at(2, 2);
    viewByKey([&](grid::ValueViewer& v) {
        auto* text = v.findChild<grid::MultiLineEdit*>(QStringLiteral("value_text"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(v.findChild<QPushButton*>(QStringLiteral("ok")), nullptr);
        ASSERT_NE(v.findChild<QPushButton*>(QStringLiteral("close")), nullptr);
        QTest::keyClicks(text, QStringLiteral("typed"));
        EXPECT_EQ(text->value(), QStringLiteral("Ann"));
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_FALSE(v.isVisible()) << "Enter closes a viewer that only shows";
    });
    EXPECT_EQ(grid->GetItem(rowOf(2), 2), QStringLiteral("Ann"));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(dialogs.messageBoxes().empty());
}

TEST_P(Values, ACellCutShortShowsItsWholeValueInItsTooltipAndAWholeOneNone) {
    struct Case {
        const char* name;
        int id;
        int column;
        int width;          // the column's width in pixels
        const char* lead;   // the tooltip's text starts so; nullptr: no tooltip
        const char* holds;  // and holds this, if given
    };
    const Case cases[] = {
        {"a short text that fits", 2, 2, 200, nullptr, nullptr},
        {"the same text in a narrow column", 2, 2, 12, "Ann", nullptr},
        {"a long text with line breaks", 1, 2, 200, "line 1: the quick brown fox", "cut short: the value holds"},
        {"a text wider than its column", 5, 2, 120, "The quick brown fox jumps over the lazy dog, then over it again", nullptr},
        {"markup, which the tip shows as written", 6, 2, 60, "<b>bold</b> & <i>more</i> than", nullptr},
        {"NULL", 3, 2, 12, nullptr, nullptr},
        {"binary, as its length and hex", 2, 3, 300, "Binary, 300 bytes\n00 01 02", "cut short: the first 128 of 300 bytes"},
        {"a float that fits", 2, 4, 120, nullptr, nullptr},
    };
    open();
    auto* view = qobject_cast<QTableView*>(grid->view());
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hideTips();
        view->horizontalHeader()->resizeSection(c.column - 1, c.width);
        const QModelIndex cell = view->model()->index(static_cast<int>(rowOf(c.id) - 1), c.column - 1);
        view->scrollTo(cell);
        QApplication::processEvents();
        const QPoint at = view->visualRect(cell).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        QApplication::processEvents();
        if (!c.lead) {
            EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
            continue;
        }
        ASSERT_TRUE(QToolTip::isVisible());
        // The tip is rich text, so a value's own markup is written out, not obeyed.
        QTextDocument document;
        document.setHtml(QToolTip::text());
        const QString plain = document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
        EXPECT_TRUE(plain.startsWith(QString::fromUtf8(c.lead))) << plain.left(200).toStdString();
        if (c.holds) {
            EXPECT_TRUE(plain.contains(QString::fromUtf8(c.holds))) << plain.right(200).toStdString();
        }
    }
    hideTips();
    // The long note's tip stops at 30 lines and says how much there is.
    view->horizontalHeader()->resizeSection(1, 200);
    const QModelIndex first = view->model()->index(static_cast<int>(rowOf(1) - 1), 1);
    const QPoint at = view->visualRect(first).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument document;
    document.setHtml(QToolTip::text());
    const QString plain = document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_TRUE(plain.contains(QStringLiteral("line 30:")));
    EXPECT_FALSE(plain.contains(QStringLiteral("line 31:")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("the value holds %1 characters on 150 lines. View value shows it whole.")
                                   .arg(QLocale(QLocale::English).toString(longNote().size()))))
        << plain.right(200).toStdString();
    hideTips();
}

INSTANTIATE_TEST_SUITE_P(Drivers, Values, ::testing::Values(sqlite(), postgres(), mariadb()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
