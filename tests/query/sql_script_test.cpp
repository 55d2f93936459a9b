// How the query sheet cuts the editor's text into the statements it runs, as each server's lexer
// would: a ";" in a string, a quoted name, a comment or a body of statements ends nothing.
#include <gtest/gtest.h>

#include "qt_printers.h"
#include "query/sql_script.h"

namespace {

using grid::Dbms;

// The statements' texts, joined by " | ".
QString split(const QString& script, Dbms dbms) {
    QStringList out;
    for (const querysheet::StatementSpan& s : querysheet::splitStatements(script, dbms)) out << script.mid(s.begin, s.end - s.begin);
    return out.join(QStringLiteral(" | "));
}

struct SplitCase {
    const char* script;
    Dbms dbms;
    const char* statements;
};

TEST(SplitStatements, EndsAStatementOnlyAtASemicolonOfItsOwn) {
    const SplitCase cases[] = {
        {"SELECT 1; SELECT 2", Dbms::SQLite, "SELECT 1 | SELECT 2"},
        {"  SELECT 1 ;\n\n  SELECT 2;  \n", Dbms::SQLite, "SELECT 1 | SELECT 2"},
        {"SELECT 'a;b'; SELECT 2", Dbms::SQLite, "SELECT 'a;b' | SELECT 2"},
        {"SELECT 'it''s;'; SELECT 2", Dbms::PostgreSQL, "SELECT 'it''s;' | SELECT 2"},
        {"SELECT \"a;b\" FROM t; SELECT 2", Dbms::PostgreSQL, "SELECT \"a;b\" FROM t | SELECT 2"},
        {"SELECT `a;b` FROM t; SELECT 2", Dbms::MariaDB, "SELECT `a;b` FROM t | SELECT 2"},
        {"SELECT [a;b] FROM t; SELECT 2", Dbms::SQLite, "SELECT [a;b] FROM t | SELECT 2"},
        // MariaDB keeps a quote after a backslash; PostgreSQL only in an E'' string.
        {"SELECT 'a\\';b'; SELECT 2", Dbms::MariaDB, "SELECT 'a\\';b' | SELECT 2"},
        {"SELECT 'a\\'; SELECT 2", Dbms::PostgreSQL, "SELECT 'a\\' | SELECT 2"},
        {"SELECT E'a\\';b'; SELECT 2", Dbms::PostgreSQL, "SELECT E'a\\';b' | SELECT 2"},
        {"SELECT 1 -- a; comment\n; SELECT 2", Dbms::SQLite, "SELECT 1 | SELECT 2"},
        {"SELECT 1 /* a; comment */; SELECT 2", Dbms::SQLite, "SELECT 1 | SELECT 2"},
        {"SELECT 1 /* a /* nested; */ still; */; SELECT 2", Dbms::PostgreSQL, "SELECT 1 | SELECT 2"},
        {"SELECT 1 # a; comment\n; SELECT 2", Dbms::MariaDB, "SELECT 1 | SELECT 2"},
        {"SELECT 5 # 3; SELECT 2", Dbms::PostgreSQL, "SELECT 5 # 3 | SELECT 2"},
        {"SELECT $$a;b$$; SELECT $tag$ $$; $tag$; SELECT $1", Dbms::PostgreSQL, "SELECT $$a;b$$ | SELECT $tag$ $$; $tag$ | SELECT $1"},
        {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql; SELECT f()", Dbms::PostgreSQL,
         "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql | SELECT f()"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE u SET n = n + 1; DELETE FROM v; END; SELECT 2", Dbms::SQLite,
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE u SET n = n + 1; DELETE FROM v; END | SELECT 2"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT CASE WHEN 1 THEN 2 END; END; SELECT 2", Dbms::SQLite,
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT CASE WHEN 1 THEN 2 END; END | SELECT 2"},
        {"CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END IF; SELECT 2; END; CALL p()", Dbms::MariaDB,
         "CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END IF; SELECT 2; END | CALL p()"},
        {"CREATE DEFINER=`a`@`%` PROCEDURE p() BEGIN CASE WHEN 1 THEN SELECT 1; END CASE; END; SELECT 3", Dbms::MariaDB,
         "CREATE DEFINER=`a`@`%` PROCEDURE p() BEGIN CASE WHEN 1 THEN SELECT 1; END CASE; END | SELECT 3"},
        {"BEGIN NOT ATOMIC SELECT 1; SELECT 2; END; SELECT 3", Dbms::MariaDB, "BEGIN NOT ATOMIC SELECT 1; SELECT 2; END | SELECT 3"},
        // BEGIN alone opens a transaction, no body.
        {"BEGIN; SELECT 1; COMMIT", Dbms::SQLite, "BEGIN | SELECT 1 | COMMIT"},
        {"CREATE TABLE trigger_log (a INT); SELECT 1", Dbms::SQLite, "CREATE TABLE trigger_log (a INT) | SELECT 1"},
        {";;  -- only a comment\n;", Dbms::SQLite, ""},
        {"SELECT 'open; to the end", Dbms::SQLite, "SELECT 'open; to the end"},
        {"SELECT 1;SELECT 'ü;€'", Dbms::SQLite, "SELECT 1 | SELECT 'ü;€'"},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(split(QString::fromUtf8(c.script), c.dbms), QString::fromUtf8(c.statements)) << c.script;
}

struct AtCase {
    const char* script;  // "|" marks the cursor
    const char* statement;  // nullptr: none
};

TEST(StatementAt, IsTheStatementTheCursorIsInOrJustEnded) {
    const AtCase cases[] = {
        {"SELECT 1; SEL|ECT 2; SELECT 3", "SELECT 2"},
        {"|SELECT 1; SELECT 2", "SELECT 1"},
        {"SELECT 1;| SELECT 2", "SELECT 1"},
        {"SELECT 1; |SELECT 2", "SELECT 2"},
        {"SELECT 1;\n|SELECT 2", "SELECT 2"},
        {"SELECT 1;\n|\nSELECT 2", "SELECT 2"},
        {"SELECT 1;|", "SELECT 1"},
        {"SELECT 1;\n\n|", "SELECT 1"},
        {"SELECT *\nFROM t\nWHERE a = 1|", "SELECT *\nFROM t\nWHERE a = 1"},
        // Blank lines part statements written without ";".
        {"SELECT a FROM t\n\nSELECT b| FROM u\n\nSELECT c FROM v", "SELECT b FROM u"},
        {"SELECT a FROM t|\n\nSELECT b FROM u", "SELECT a FROM t"},
        {"SELECT a FROM t\n|\nSELECT b FROM u", "SELECT a FROM t"},
        // ... but not the body of a trigger.
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n\nDELETE FROM v|;\n\nEND;", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n\nDELETE FROM v;\n\nEND"},
        {"SELECT 'a\n\nb'|", "SELECT 'a\n\nb'"},
        {"  |  ", nullptr},
        {"-- a comment only|", nullptr},
    };
    for (const AtCase& c : cases) {
        QString script = QString::fromUtf8(c.script);
        const qsizetype cursor = script.indexOf('|');
        script.remove(cursor, 1);
        const auto at = querysheet::statementAt(script, cursor, Dbms::SQLite);
        if (!c.statement) {
            EXPECT_FALSE(at) << c.script;
            continue;
        }
        ASSERT_TRUE(at) << c.script;
        EXPECT_EQ(script.mid(at->begin, at->end - at->begin), QString::fromUtf8(c.statement)) << c.script;
    }
}

}  // namespace
