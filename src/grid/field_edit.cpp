#include "field_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>

#include <algorithm>
#include <climits>

namespace grid {

namespace {

class FieldEnds : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::ControlModifier && key->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
        if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
        auto* edit = static_cast<QLineEdit*>(watched);
        const bool mark = key->modifiers() & Qt::ShiftModifier;
        key->key() == Qt::Key_Home ? edit->home(mark) : edit->end(mark);
        return true;
    }
};

// The document's own text: toPlainText would turn a no-break space into a space.
QString rawText(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

void setWholeText(QLineEdit* edit, const QString& text) {
    if (text.size() > edit->maxLength()) edit->setMaxLength(static_cast<int>(std::min<qsizetype>(text.size(), INT_MAX)));
    edit->setText(text);
}

void keepFieldEnds(QLineEdit* edit) { edit->installEventFilter(new FieldEnds(edit)); }

bool hasLineBreak(const QString& text) { return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')); }

void markBreaks(QString& text) {
    if (!hasLineBreak(text)) return;
    const QString mark = QStringLiteral("\u21b5");
    text.replace(QStringLiteral("\r\n"), mark);
    text.replace(QLatin1Char('\r'), mark);
    text.replace(QLatin1Char('\n'), mark);
}

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void MultiLineEdit::setValue(const QString& text) {
    loaded_ = text;
    crlf_ = text.contains(QStringLiteral("\r\n"));
    setPlainText(text);
    // The document makes one break of CR, LF and CRLF alike; what it shows is what an unchanged field
    // is compared with.
    loadedShown_ = rawText(*document());
}

QString MultiLineEdit::value() const {
    const QString shown = rawText(*document());
    if (shown == loadedShown_) return loaded_;
    if (!crlf_) return shown;
    QString out = shown;
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return out;
}

int MultiLineEdit::wantedHeight() const {
    const int lines = std::clamp(document()->blockCount(), 2, kMaxLines);
    // Some room below the last line: the text edit shows its scroll bar as soon as a line touches the edge.
    const int spacing = fontMetrics().lineSpacing();
    return lines * spacing + spacing / 2 + static_cast<int>(2 * document()->documentMargin()) + 2 * frameWidth() + 2;
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ShiftModifier) {
            // A text edit would type a line separator, which is no line break in the value.
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
            event->accept();
            return;
        }
        if (mods == Qt::NoModifier) {
            event->accept();
            emit entered();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace grid
