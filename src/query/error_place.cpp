#include "error_place.h"

#include <QRegularExpression>

#include "query/sql_script.h"

namespace querysheet {

namespace {

// The first token of the statement that reads as name (a word in any case, or a quoted name as it is).
std::optional<ErrorPlace> tokenNamed(const QString& statement, const QString& name, grid::Dbms dbms) {
    if (name.isEmpty()) return std::nullopt;
    for (const SqlToken& t : sqlTokens(statement, dbms)) {
        const bool same = t.kind == SqlToken::Word ? t.text.compare(name, Qt::CaseInsensitive) == 0 : t.text == name;
        if (same && t.kind != SqlToken::String) return ErrorPlace{t.begin, t.end};
    }
    // A token of punctuation ("," "(") the message quotes.
    if (name.size() == 1)
        for (const SqlToken& t : sqlTokens(statement, dbms))
            if (t.kind == SqlToken::Punct && t.text == name) return ErrorPlace{t.begin, t.end};
    return std::nullopt;
}

// A qualified name's last part ("public.t" names t).
QString lastPart(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.mid(dot + 1);
}

}  // namespace

std::optional<ErrorPlace> errorPlace(const QString& message, const QString& statement, grid::Dbms dbms) {
    if (dbms == grid::Dbms::MariaDB) {
        static const QRegularExpression near(QStringLiteral("near '(.*)' at line (\\d+)"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = near.match(message);
        if (m.hasMatch()) {
            const QString rest = m.captured(1);
            // The server quotes at most 80 characters; they stand on or after the line it names.
            const int line = m.captured(2).toInt();
            qsizetype from = 0;
            for (int l = 1; l < line && from >= 0; ++l) {
                const qsizetype newline = statement.indexOf('\n', from);
                from = newline < 0 ? -1 : newline + 1;
            }
            const qsizetype at = rest.isEmpty() ? -1 : statement.indexOf(rest.left(80), std::max<qsizetype>(from, 0));
            if (at >= 0) {
                qsizetype end = at;
                while (end < statement.size() && !statement[end].isSpace()) ++end;
                return ErrorPlace{at, std::max(end, at + 1)};
            }
            // "near '' at line 1": the statement ended too soon.
            if (rest.isEmpty()) return ErrorPlace{statement.size() - 1, statement.size()};
        }
        static const QRegularExpression unknown(QStringLiteral("Unknown (?:column|table) '([^']+)'"));
        if (const auto u = unknown.match(message); u.hasMatch()) return tokenNamed(statement, lastPart(u.captured(1)), dbms);
        static const QRegularExpression missing(QStringLiteral("Table '([^']+)' doesn't exist"));
        if (const auto u = missing.match(message); u.hasMatch()) return tokenNamed(statement, lastPart(u.captured(1)), dbms);
        return std::nullopt;
    }
    if (message.contains(QLatin1String("at end of input")) || message.contains(QLatin1String("incomplete input")))
        return ErrorPlace{std::max<qsizetype>(0, statement.size() - 1), statement.size()};
    // PostgreSQL: at or near "x"; SQLite: near "x".
    static const QRegularExpression near(QStringLiteral("near \"((?:[^\"]|\"\")*)\""));
    if (const auto m = near.match(message); m.hasMatch()) return tokenNamed(statement, m.captured(1).replace("\"\"", "\""), dbms);
    static const QRegularExpression named(QStringLiteral("(?:column|relation|table|function|type|schema) \"([^\"]+)\" does not exist"));
    if (const auto m = named.match(message); m.hasMatch()) return tokenNamed(statement, lastPart(m.captured(1)), dbms);
    static const QRegularExpression sqliteNo(QStringLiteral("no such (?:column|table|function): ([^\\s(]+)"));
    if (const auto m = sqliteNo.match(message); m.hasMatch()) return tokenNamed(statement, lastPart(m.captured(1)), dbms);
    return std::nullopt;
}

}  // namespace querysheet
