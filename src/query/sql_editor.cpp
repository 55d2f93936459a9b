#include "sql_editor.h"

#include <Qsci/qscilexersql.h>

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace querysheet {

namespace {

constexpr int kCompletionList = 1;
// A list longer than this is cut: nobody reads further, and the list's first show stays quick.
constexpr int kMostShown = 2000;

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

QKeySequence sequenceOf(const QKeyEvent* e) {
    return QKeySequence(QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(e->key())));
}

}  // namespace

SqlEditor::SqlEditor(QWidget* parent) : QsciScintilla(parent), lexer_(new QsciLexerSQL(this)) {
    setObjectName(QStringLiteral("query_editor"));
    setAccessibleName(QStringLiteral("SQL"));
    setUtf8(true);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer_->setDefaultFont(font);
    lexer_->setFont(font, -1);
    lexer_->setFoldComments(true);
    setLexer(lexer_);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginsFont(font);
    setMarginWidth(0, QStringLiteral("00000"));
    setMarginWidth(1, 12);
    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    setAutoIndent(true);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(240, 244, 255));
    setAutoCompletionCaseSensitivity(false);
    indicatorDefine(QsciScintilla::SquiggleIndicator, kErrorIndicator);
    setIndicatorForegroundColor(QColor(200, 0, 0), kErrorIndicator);
    markerDefine(QsciScintilla::RightArrow, kErrorMarker);
    setMarkerBackgroundColor(QColor(200, 0, 0), kErrorMarker);
    connect(this, &QsciScintilla::textChanged, this, [this] {
        if (errorMarked_) clearErrorMark();
    });
    connect(this, &QsciScintilla::userListActivated, this, &SqlEditor::completionChosen);
}

void SqlEditor::setDbms(grid::Dbms dbms) {
    lexer_->setHashComments(dbms == grid::Dbms::MariaDB);
    lexer_->setBackslashEscapes(dbms == grid::Dbms::MariaDB);
    lexer_->setQuotedIdentifiers(dbms != grid::Dbms::MariaDB);
    // The lexer reads its properties when set on the editor.
    setLexer(lexer_);
}

QByteArray SqlEditor::bytePrefix(qsizetype offset) const { return text().left(offset).toUtf8(); }

qsizetype SqlEditor::offsetOfByte(long position) const {
    return QString::fromUtf8(text().toUtf8().left(position)).size();
}

qsizetype SqlEditor::cursorOffset() const { return offsetOfByte(SendScintilla(SCI_GETCURRENTPOS)); }

void SqlEditor::setCursorOffset(qsizetype offset) {
    const long at = static_cast<long>(bytePrefix(offset).size());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(at));
}

bool SqlEditor::selectedRange(qsizetype& begin, qsizetype& end) const {
    if (!hasSelectedText()) return false;
    begin = offsetOfByte(SendScintilla(SCI_GETSELECTIONSTART));
    end = offsetOfByte(SendScintilla(SCI_GETSELECTIONEND));
    return end > begin;
}

void SqlEditor::selectRange(qsizetype begin, qsizetype end) {
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(bytePrefix(begin).size()), static_cast<long>(bytePrefix(end).size()));
}

void SqlEditor::markError(qsizetype begin, qsizetype end) {
    clearErrorMark();
    const QString all = text();
    begin = std::clamp<qsizetype>(begin, 0, all.size());
    end = std::clamp<qsizetype>(std::max(end, begin + 1), begin, all.size());
    const long from = static_cast<long>(all.left(begin).toUtf8().size());
    const long length = static_cast<long>(all.mid(begin, end - begin).toUtf8().size());
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kErrorIndicator));
    SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), length);
    markerAdd(static_cast<int>(all.left(begin).count('\n')), kErrorMarker);
    markedText_ = all.mid(begin, end - begin);
    errorMarked_ = true;
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(from));
}

void SqlEditor::clearErrorMark() {
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kErrorIndicator));
    SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, static_cast<long>(SendScintilla(SCI_GETLENGTH)));
    markerDeleteAll(kErrorMarker);
    errorMarked_ = false;
    markedText_.clear();
}

void SqlEditor::replaceAll(const QString& replacement) {
    beginUndoAction();
    SendScintilla(SCI_SETTARGETRANGE, 0UL, static_cast<long>(SendScintilla(SCI_GETLENGTH)));
    const QByteArray bytes = replacement.toUtf8();
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    endUndoAction();
    SendScintilla(SCI_DOCUMENTEND);
}

QString SqlEditor::wordBeforeCursor() const {
    const QString all = text();
    const qsizetype at = cursorOffset();
    qsizetype start = at;
    while (start > 0 && isWordChar(all[start - 1])) --start;
    return all.mid(start, at - start);
}

void SqlEditor::complete() {
    const QString prefix = wordBeforeCursor();
    const bool lower = !prefix.isEmpty() && prefix == prefix.toLower();
    QStringList candidates;
    QSet<QString> seen;
    lastInserted_.clear();
    const auto offer = [&](const QString& word, const QString& inserted) {
        if (!word.startsWith(prefix, Qt::CaseInsensitive) || seen.contains(word.toLower())) return;
        seen.insert(word.toLower());
        candidates << word;
        if (inserted != word) lastInserted_.insert(word, inserted);
    };
    if (completionSource_) {
        const CompletionWords names = completionSource_();
        for (const QString& word : names.words) offer(word, names.inserted.value(word, word));
    }
    for (const QString& keyword : QString::fromLatin1(lexer_->keywords(1)).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = lower ? keyword : keyword.toUpper();
        offer(word, word);
    }
    if (candidates.isEmpty()) return;
    if (candidates.size() == 1) {
        completionChosen(kCompletionList, candidates.front());
        return;
    }
    std::sort(candidates.begin(), candidates.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    if (candidates.size() > kMostShown) candidates.resize(kMostShown);
    showUserList(kCompletionList, candidates);
}

void SqlEditor::completionChosen(int id, const QString& word) {
    if (id != kCompletionList) return;
    const qsizetype at = cursorOffset();
    const qsizetype start = at - wordBeforeCursor().size();
    selectRange(start, at);
    replaceSelectedText(lastInserted_.value(word, word));
}

bool SqlEditor::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (passed_.contains(sequenceOf(key))) return QAbstractScrollArea::event(e);
    }
    return QsciScintilla::event(e);
}

void SqlEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier)) {
        const long at = SendScintilla(SCI_GETCURRENTPOS);
        const int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, at));
        const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, at));
        showMenu(viewport()->mapToGlobal(QPoint(x, y + 12)));
        e->accept();
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

void SqlEditor::contextMenuEvent(QContextMenuEvent* e) {
    showMenu(e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : viewport()->mapToGlobal(QPoint(20, 20)));
    e->accept();
}

void SqlEditor::showMenu(const QPoint& at) {
    QMenu mine;
    if (fillMenu_) fillMenu_(mine);
    QMenu* menu = createStandardContextMenu();
    menu->setObjectName(QStringLiteral("query_editor_menu"));
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, mine.actions());
    if (!mine.actions().isEmpty()) menu->insertSeparator(first);
    menu->exec(at);
    delete menu;
}

}  // namespace querysheet
