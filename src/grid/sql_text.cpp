#include "sql_text.h"

#include <vector>

namespace grid {

namespace {

struct Token {
    enum Kind { Word, Quoted, Literal, Punct } kind;
    QString text;
    int depth = 0;  // parentheses around it
    qsizetype at = 0;  // where it starts in the statement
};

bool is(const Token& t, const char* word) {
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// Enough of SQL's lexical rules to find top-level keywords: quoted names, strings and comments
// never end a clause.
std::optional<std::vector<Token>> tokens(const QString& sql) {
    std::vector<Token> out;
    const qsizetype n = sql.size();
    int depth = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) return std::nullopt;
            i = end + 2;
        } else if (c == '"' || c == '`' || c == '[' || c == '\'') {
            const qsizetype start = i;
            const QChar close = c == '[' ? QChar(']') : c;
            QString text;
            ++i;
            for (;;) {
                if (i >= n) return std::nullopt;
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            out.push_back({c == '\'' ? Token::Literal : Token::Quoted, text, depth, start});
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i])) ++i;
            out.push_back({Token::Word, sql.mid(start, i - start), depth, start});
        } else {
            if (c == ')') --depth;
            out.push_back({Token::Punct, QString(c), depth, i});
            if (c == '(') ++depth;
            if (depth < 0) return std::nullopt;
            ++i;
        }
    }
    return out;
}

bool endsFrom(const Token& t) {
    if (t.kind == Token::Punct) return t.text == QLatin1String(";");
    for (const char* word : {"where", "order", "limit", "offset", "fetch", "for", "window"})
        if (is(t, word)) return true;
    return false;
}

bool isName(const Token& t) { return t.kind == Token::Word || t.kind == Token::Quoted; }

}  // namespace

std::optional<FromTable> singleTableOf(const QString& select) {
    const auto all = tokens(select);
    if (!all || all->empty() || !is(all->front(), "select")) return std::nullopt;
    const std::vector<Token>& t = *all;
    std::size_t from = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        for (const char* word : {"union", "intersect", "except", "minus", "distinct", "group", "having"})
            if (is(t[i], word)) return std::nullopt;
        if (is(t[i], "from")) {
            from = i;
            break;
        }
    }
    if (from == 0) return std::nullopt;
    std::size_t i = from + 1;
    FromTable table;
    for (;;) {
        if (i >= t.size() || !isName(t[i]) || t[i].depth != 0) return std::nullopt;
        table.parts.push_back({t[i].text, t[i].kind == Token::Quoted});
        ++i;
        if (i < t.size() && t[i].kind == Token::Punct && t[i].text == QLatin1String(".")) {
            ++i;
            if (table.parts.size() == 3) return std::nullopt;
            continue;
        }
        break;
    }
    // An alias, with or without AS.
    if (i < t.size() && is(t[i], "as")) {
        ++i;
        if (i >= t.size() || !isName(t[i])) return std::nullopt;
        ++i;
    } else if (i < t.size() && isName(t[i]) && !endsFrom(t[i])) {
        for (const char* word : {"join", "inner", "left", "right", "full", "cross", "natural", "outer", "union",
                                 "group", "having", "intersect", "except"})
            if (is(t[i], word)) return std::nullopt;
        ++i;
    }
    if (i < t.size() && !endsFrom(t[i])) return std::nullopt;
    // Later clauses may hold anything but another top-level FROM list of their own.
    for (std::size_t j = i; j < t.size(); ++j) {
        if (t[j].depth != 0) continue;
        for (const char* word : {"union", "intersect", "except", "minus", "group", "having"})
            if (is(t[j], word)) return std::nullopt;
    }
    return table;
}

QString selectWithColumn(const QString& select, const QString& expression) {
    if (!singleTableOf(select)) return {};
    const auto all = tokens(select);
    for (std::size_t i = 1; i < all->size(); ++i) {
        const Token& t = (*all)[i];
        if (t.depth == 0 && is(t, "from")) return select.left(t.at) + QStringLiteral(", ") + expression + QLatin1Char(' ') + select.mid(t.at);
    }
    return {};
}

}  // namespace grid
