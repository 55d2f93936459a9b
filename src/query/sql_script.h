#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <vector>

#include "grid/driver_traits.h"

namespace querysheet {

// One token of SQL text, as the server's lexer would see it: comments are left out.
struct SqlToken {
    enum Kind { Word, Quoted, String, Punct };
    Kind kind;
    QString text;    // a word as written; a quoted name or a string with its quotes undone
    qsizetype begin;  // where it stands in the text
    qsizetype end;
    int depth;  // parentheses around it

    bool is(const char* word) const;
};

// The token is one of the words (is()).
bool anyIs(const SqlToken& t, std::initializer_list<const char*> words);

// The tokens of text by the lexical rules of the server: quotes, comments, MariaDB's backslash
// escapes and # comments, PostgreSQL's dollar quotes and E'' strings, SQLite's [names]. A quote left
// open runs to the end of the text.
std::vector<SqlToken> sqlTokens(QStringView text, grid::Dbms dbms);

// Where one statement stands in a script: [begin, end) without the ";" that ends it and without the
// blanks and comments around it.
struct StatementSpan {
    qsizetype begin = 0;
    qsizetype end = 0;

    bool operator==(const StatementSpan&) const = default;
};

// The statements of a script, in order. A ";" ends a statement unless it stands in a string, a
// quoted name, a comment, a dollar-quoted body, or the BEGIN ... END body of a trigger, procedure,
// function or event. A part holding only comments is no statement.
std::vector<StatementSpan> splitStatements(QStringView script, grid::Dbms dbms);

// The statement the cursor stands in or was just typed: the one between the ";" before the cursor
// and the one after it, or the one the cursor's line ends with; where blank lines part that text,
// the part the cursor is in. Nothing when the script holds no statement.
std::optional<StatementSpan> statementAt(QStringView script, qsizetype cursor, grid::Dbms dbms);

// The 0-based line of a position in text.
int lineOf(QStringView text, qsizetype at);

}  // namespace querysheet
