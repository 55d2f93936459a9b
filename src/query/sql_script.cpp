#include "sql_script.h"

#include <algorithm>

namespace querysheet {

using grid::Dbms;

namespace {

bool isWordStart(QChar c) { return c.isLetterOrNumber() || c == '_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// The end of a quoted run that starts at open (the opening quote); doubled quotes stand for one,
// and with backslash a backslash keeps the next character. Text receives the content.
qsizetype quotedEnd(QStringView s, qsizetype open, QChar close, bool backslash, QString& text) {
    const qsizetype n = s.size();
    qsizetype i = open + 1;
    while (i < n) {
        const QChar c = s[i];
        if (backslash && c == '\\' && i + 1 < n) {
            text += s[i + 1];
            i += 2;
            continue;
        }
        if (c == close) {
            if (close != ']' && i + 1 < n && s[i + 1] == close) {
                text += close;
                i += 2;
                continue;
            }
            return i + 1;
        }
        text += c;
        ++i;
    }
    return n;
}

// A PostgreSQL dollar quote's tag at i ("$$" or "$tag$"), or an empty view when there is none.
QStringView dollarTag(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    if (j < n && s[j] == '$') return s.mid(i, 2);
    if (j >= n || !(s[j].isLetter() || s[j] == '_')) return {};
    while (j < n && (s[j].isLetterOrNumber() || s[j] == '_')) ++j;
    if (j < n && s[j] == '$') return s.mid(i, j - i + 1);
    return {};
}

}  // namespace

bool SqlToken::is(const char* word) const {
    return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool anyIs(const SqlToken& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (t.is(w)) return true;
    return false;
}

std::vector<SqlToken> sqlTokens(QStringView s, Dbms dbms) {
    const bool maria = dbms == Dbms::MariaDB;
    const bool pg = dbms == Dbms::PostgreSQL;
    const bool brackets = dbms == Dbms::SQLite || dbms == Dbms::Other;
    std::vector<SqlToken> out;
    const qsizetype n = s.size();
    int depth = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if ((c == '-' && next == '-') || (c == '#' && maria)) {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && next == '*') {
            // PostgreSQL's block comments nest; the others end at the first */.
            int open = 1;
            i += 2;
            while (i < n && open > 0) {
                if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
                    --open;
                    i += 2;
                } else if (pg && s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                    ++open;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '\'' || (pg && (c == 'E' || c == 'e') && next == '\'' && (i == 0 || !isWordChar(s[i - 1])))) {
            const qsizetype open = c == '\'' ? i : i + 1;
            QString text;
            const qsizetype end = quotedEnd(s, open, '\'', maria || open != i, text);
            out.push_back({SqlToken::String, text, i, end, depth});
            i = end;
        } else if (c == '"' || (c == '`' && !pg) || (c == '[' && brackets)) {
            QString text;
            const qsizetype end = quotedEnd(s, i, c == '[' ? QChar(']') : c, maria && c == '"', text);
            // MariaDB takes "..." as a string unless told otherwise (ANSI_QUOTES).
            out.push_back({maria && c == '"' ? SqlToken::String : SqlToken::Quoted, text, i, end, depth});
            i = end;
        } else if (c == '$' && pg && !dollarTag(s, i).isEmpty()) {
            const QStringView tag = dollarTag(s, i);
            const qsizetype close = s.indexOf(tag, i + tag.size());
            const qsizetype end = close < 0 ? n : close + tag.size();
            out.push_back({SqlToken::String, s.mid(i + tag.size(), (close < 0 ? n : close) - i - tag.size()).toString(), i,
                           end, depth});
            i = end;
        } else if (isWordStart(c) || c == '$') {
            const qsizetype start = i;
            ++i;
            while (i < n && isWordChar(s[i])) ++i;
            out.push_back({SqlToken::Word, s.mid(start, i - start).toString(), start, i, depth});
        } else {
            if (c == ')') depth = std::max(0, depth - 1);
            out.push_back({SqlToken::Punct, QString(c), i, i + 1, depth});
            if (c == '(') ++depth;
            ++i;
        }
    }
    return out;
}

namespace {

// A statement whose body holds statements of its own, each ended by ";": a trigger, procedure,
// function or event, or MariaDB's BEGIN NOT ATOMIC block.
bool isBlockStatement(const std::vector<SqlToken>& t, std::size_t first) {
    if (first + 2 < t.size() && t[first].is("begin") && t[first + 1].is("not") && t[first + 2].is("atomic")) return true;
    if (first >= t.size() || !t[first].is("create")) return false;
    for (std::size_t i = first + 1; i < t.size() && i < first + 14; ++i) {
        if (t[i].kind == SqlToken::Punct && t[i].text == QLatin1String("(")) return false;
        for (const char* word : {"trigger", "procedure", "function", "event"})
            if (t[i].is(word)) return true;
        for (const char* word : {"table", "view", "index", "sequence", "schema", "database", "type", "domain", "role", "user"})
            if (t[i].is(word)) return false;
    }
    return false;
}

// One statement's tokens [first, last] and the text it may claim: from after the ";" before it to
// its own ";" (or the end).
struct Piece {
    std::size_t first = 0, last = 0;
    bool empty = true;
    bool block = false;
    qsizetype from = 0, to = 0;
};

std::vector<Piece> pieces(const std::vector<SqlToken>& t, qsizetype length) {
    std::vector<Piece> out;
    Piece current;
    int block = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const SqlToken& token = t[i];
        if (token.kind == SqlToken::Punct && token.text == QLatin1String(";") && block <= 0) {
            current.to = token.begin;
            out.push_back(current);
            current = Piece{};
            current.from = token.end;
            block = 0;
            continue;
        }
        if (current.empty) {
            current.empty = false;
            current.first = i;
            current.block = isBlockStatement(t, i);
        }
        current.last = i;
        if (current.block && token.kind == SqlToken::Word) {
            if (token.is("begin") || token.is("case")) {
                ++block;
            } else if (token.is("end")) {
                const bool closesOther = i + 1 < t.size() && (t[i + 1].is("if") || t[i + 1].is("loop") || t[i + 1].is("while") ||
                                                             t[i + 1].is("repeat") || t[i + 1].is("for"));
                if (!closesOther) {
                    --block;
                    if (i + 1 < t.size() && t[i + 1].is("case")) ++i, current.last = i;
                }
            }
        }
    }
    current.to = length;
    out.push_back(current);
    return out;
}

bool holdsBlankLine(QStringView text) {
    qsizetype line = text.indexOf('\n');
    while (line >= 0) {
        qsizetype j = line + 1;
        while (j < text.size() && text[j] != '\n' && text[j].isSpace()) ++j;
        if (j < text.size() && text[j] == '\n') return true;
        line = text.indexOf('\n', line + 1);
    }
    return false;
}

}  // namespace

std::vector<StatementSpan> splitStatements(QStringView script, Dbms dbms) {
    const std::vector<SqlToken> t = sqlTokens(script, dbms);
    std::vector<StatementSpan> out;
    for (const Piece& p : pieces(t, script.size()))
        if (!p.empty) out.push_back({t[p.first].begin, t[p.last].end});
    return out;
}

std::optional<StatementSpan> statementAt(QStringView script, qsizetype cursor, Dbms dbms) {
    const std::vector<SqlToken> t = sqlTokens(script, dbms);
    const std::vector<Piece> all = pieces(t, script.size());
    cursor = std::clamp<qsizetype>(cursor, 0, script.size());
    std::size_t at = 0;
    while (at + 1 < all.size() && cursor > all[at].to) ++at;
    // The parts of one statement that blank lines set apart, as spans.
    const auto parts = [&](const Piece& p) {
        std::vector<StatementSpan> out;
        if (p.empty) return out;
        qsizetype begin = t[p.first].begin;
        for (std::size_t i = p.first; i < p.last; ++i) {
            if (!p.block && holdsBlankLine(script.mid(t[i].end, t[i + 1].begin - t[i].end))) {
                out.push_back({begin, t[i].end});
                begin = t[i + 1].begin;
            }
        }
        out.push_back({begin, t[p.last].end});
        return out;
    };
    const Piece& here = all[at];
    if (!here.empty) {
        const std::vector<StatementSpan> spans = parts(here);
        for (const StatementSpan& s : spans)
            if (cursor >= s.begin && cursor <= s.end) return s;
        // Before the first part, on the line a statement ended: that statement was meant.
        if (cursor < spans.front().begin) {
            if (at > 0 && !script.mid(here.from, cursor - here.from).contains('\n')) {
                for (std::size_t k = at; k-- > 0;)
                    if (!all[k].empty) return parts(all[k]).back();
            }
            return spans.front();
        }
        // Between parts: the one before.
        StatementSpan before = spans.front();
        for (const StatementSpan& s : spans)
            if (s.end <= cursor) before = s;
        return before;
    }
    for (std::size_t k = at; k-- > 0;)
        if (!all[k].empty) return parts(all[k]).back();
    for (std::size_t k = at + 1; k < all.size(); ++k)
        if (!all[k].empty) return parts(all[k]).front();
    return std::nullopt;
}

int lineOf(QStringView text, qsizetype at) {
    return static_cast<int>(text.left(std::clamp<qsizetype>(at, 0, text.size())).count('\n'));
}

}  // namespace querysheet
