#pragma once

#include <Qsci/qsciscintilla.h>

#include <QHash>
#include <QKeySequence>
#include <QList>

#include <functional>

#include "grid/driver_traits.h"

class QMenu;
class QsciLexerSQL;

namespace querysheet {

// Words the editor completes: what the list shows, and what goes into the text for each (a name
// that needs quoting goes in quoted).
struct CompletionWords {
    QStringList words;
    QHash<QString, QString> inserted;
};

// The SQL editor of the query sheet: QScintilla with its SQL lexer, line numbers, brace matching
// and undo; completion of keywords and of the connection's names; a mark where the server found an
// error. Positions are offsets into text(), as QString counts them.
class SqlEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget* parent = nullptr);

    // The server's lexical rules: MariaDB's # comments and backslash escapes.
    void setDbms(grid::Dbms dbms);

    qsizetype cursorOffset() const;
    void setCursorOffset(qsizetype offset);
    // The selection, when there is one.
    bool selectedRange(qsizetype& begin, qsizetype& end) const;
    void selectRange(qsizetype begin, qsizetype end);

    // Underlines [begin, end) and marks its line; gone at the next edit.
    void markError(qsizetype begin, qsizetype end);
    void clearErrorMark();
    bool hasErrorMark() const { return errorMarked_; }
    // The marked range, for tests and the screen reader's description.
    QString markedText() const { return markedText_; }

    // The whole text replaced as one step, which Undo takes back.
    void replaceAll(const QString& text);

    // Where the completion's words come from; asked at each completion.
    void setCompletionSource(std::function<CompletionWords()> source) { completionSource_ = std::move(source); }
    // Completes the word before the cursor: at once when one word fits, from a list otherwise.
    void complete();
    // The word before the cursor that completion would replace.
    QString wordBeforeCursor() const;

    // Keys that belong to commands of the sheet or of the editor's menu: the editor lets them pass
    // to their shortcuts, though QScintilla binds some of them (Ctrl+Up scrolls).
    void passKeys(const QList<QKeySequence>& keys) { passed_ << keys; }
    // Fills the context menu's commands, above the editing ones.
    void setMenuCommands(std::function<void(QMenu&)> fill) { fillMenu_ = std::move(fill); }
    void showMenu(const QPoint& at);

    static constexpr int kErrorIndicator = 9;
    static constexpr int kErrorMarker = 1;

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QByteArray bytePrefix(qsizetype offset) const;
    qsizetype offsetOfByte(long position) const;
    void completionChosen(int id, const QString& word);

    QsciLexerSQL* lexer_;
    std::function<CompletionWords()> completionSource_;
    QHash<QString, QString> lastInserted_;
    std::function<void(QMenu&)> fillMenu_;
    QList<QKeySequence> passed_;
    bool errorMarked_ = false;
    QString markedText_;
};

}  // namespace querysheet
