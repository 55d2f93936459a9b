#pragma once

#include <QPlainTextEdit>
#include <QString>

class QLineEdit;

namespace grid {

// A line edit keeps 32767 characters unless told otherwise, and what it gives back on leaving the
// field is saved: a longer value must fit whole, or merely looking at it would cut it.
void setWholeText(QLineEdit* edit, const QString& text);

// In a field Ctrl+Home and Ctrl+End go to the ends of its text, as in any editor; a line edit would
// otherwise pass them on to the view, which moves to another row and closes the field.
void keepFieldEnds(QLineEdit* edit);

// A value with a line break (LF, CR or CRLF); a one-line editor would lose its breaks.
bool hasLineBreak(const QString& text);
// Each line break (CRLF as one) shown as "↵", for a value shown on one line; the value keeps its breaks.
void markBreaks(QString& text);

// A text field that keeps line breaks: Shift+Enter types one, Enter is the end of the entry as in a
// one-line field (entered). Tab types a tab unless tabChangesFocus. The value comes back exactly as loaded while unchanged;
// edited, its breaks are CRLF when the loaded value's were, LF otherwise.
class MultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineEdit(QWidget* parent = nullptr);
    void setValue(const QString& text);
    QString value() const;
    // Lines the editor shows (at least two, at most kMaxLines) for the text it holds, in pixels.
    static constexpr int kMaxLines = 6;
    int wantedHeight() const;

signals:
    void entered();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString loaded_;
    QString loadedShown_;
    bool crlf_ = false;
};

}  // namespace grid
