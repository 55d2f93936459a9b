// What running a statement leaves in the query sheet's transaction: nothing (a read), work waiting
// for Commit or Rollback, the end of the transaction, or on MariaDB a commit the server makes first.
#include <gtest/gtest.h>

#include "qt_printers.h"
#include "query/editable_rows.h"
#include "query/statement_kind.h"

namespace {

using grid::Dbms;
using querysheet::StatementKind;

const char* name(StatementKind k) {
    switch (k) {
    case StatementKind::Reads: return "Reads";
    case StatementKind::Changes: return "Changes";
    case StatementKind::Commit: return "Commit";
    case StatementKind::Rollback: return "Rollback";
    case StatementKind::CommitsFirst: return "CommitsFirst";
    }
    return "?";
}

struct KindCase {
    const char* statement;
    Dbms dbms;
    StatementKind kind;
};

TEST(StatementKind, TellsReadsFromWorkThatWaitsForCommit) {
    const KindCase cases[] = {
        {"SELECT * FROM t", Dbms::SQLite, StatementKind::Reads},
        {"  select a from t where b = 'insert into x'", Dbms::PostgreSQL, StatementKind::Reads},
        {"(SELECT 1) UNION (SELECT 2)", Dbms::PostgreSQL, StatementKind::Reads},
        {"WITH x AS (SELECT replace(a, 'b', 'c') AS a FROM t) SELECT * FROM x", Dbms::MariaDB, StatementKind::Reads},
        {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", Dbms::PostgreSQL, StatementKind::Changes},
        {"VALUES (1), (2)", Dbms::PostgreSQL, StatementKind::Reads},
        {"SHOW TABLES", Dbms::MariaDB, StatementKind::Reads},
        {"EXPLAIN SELECT * FROM t", Dbms::PostgreSQL, StatementKind::Reads},
        {"EXPLAIN ANALYZE DELETE FROM t", Dbms::PostgreSQL, StatementKind::Changes},
        {"PRAGMA table_info(t)", Dbms::SQLite, StatementKind::Reads},
        {"PRAGMA foreign_keys = ON", Dbms::SQLite, StatementKind::Changes},
        {"SELECT * FROM t WHERE id = 1 FOR UPDATE", Dbms::PostgreSQL, StatementKind::Changes},
        {"SELECT * FROM t FOR SHARE", Dbms::MariaDB, StatementKind::Changes},
        {"SELECT * FROM t LOCK IN SHARE MODE", Dbms::MariaDB, StatementKind::Changes},
        {"SELECT a INTO copy FROM t", Dbms::PostgreSQL, StatementKind::Changes},
        {"SELECT (SELECT b FROM u FOR UPDATE) FROM t", Dbms::PostgreSQL, StatementKind::Reads},
        {"INSERT INTO t VALUES (1)", Dbms::SQLite, StatementKind::Changes},
        {"update t set a = 1", Dbms::MariaDB, StatementKind::Changes},
        {"INSERT INTO t VALUES (1) RETURNING id", Dbms::PostgreSQL, StatementKind::Changes},
        {"CREATE TABLE u (a INT)", Dbms::PostgreSQL, StatementKind::Changes},
        {"CREATE TABLE u (a INT)", Dbms::SQLite, StatementKind::Changes},
        {"CREATE TABLE u (a INT)", Dbms::MariaDB, StatementKind::CommitsFirst},
        {"CREATE TEMPORARY TABLE u (a INT)", Dbms::MariaDB, StatementKind::Changes},
        {"DROP TEMPORARY TABLE u", Dbms::MariaDB, StatementKind::Changes},
        {"ALTER TABLE u ADD b INT", Dbms::MariaDB, StatementKind::CommitsFirst},
        {"TRUNCATE TABLE u", Dbms::MariaDB, StatementKind::CommitsFirst},
        {"TRUNCATE TABLE u", Dbms::PostgreSQL, StatementKind::Changes},
        {"LOCK TABLES u WRITE", Dbms::MariaDB, StatementKind::CommitsFirst},
        {"START TRANSACTION", Dbms::MariaDB, StatementKind::CommitsFirst},
        {"COMMIT", Dbms::SQLite, StatementKind::Commit},
        {"commit work", Dbms::MariaDB, StatementKind::Commit},
        {"END TRANSACTION", Dbms::SQLite, StatementKind::Commit},
        {"END", Dbms::PostgreSQL, StatementKind::Commit},
        {"COMMIT AND CHAIN", Dbms::MariaDB, StatementKind::Changes},
        {"ROLLBACK", Dbms::PostgreSQL, StatementKind::Rollback},
        {"ROLLBACK TRANSACTION", Dbms::SQLite, StatementKind::Rollback},
        {"ABORT", Dbms::PostgreSQL, StatementKind::Rollback},
        {"ROLLBACK TO SAVEPOINT s", Dbms::PostgreSQL, StatementKind::Changes},
        {"SET search_path = x", Dbms::PostgreSQL, StatementKind::Changes},
        {"CALL p()", Dbms::MariaDB, StatementKind::Changes},
        {"", Dbms::SQLite, StatementKind::Changes},
    };
    for (const KindCase& c : cases)
        EXPECT_STREQ(name(querysheet::kindOf(QString::fromUtf8(c.statement), c.dbms)), name(c.kind)) << c.statement;
}

struct ShapeCase {
    const char* select;
    const char* reason;  // "" when the shape may be edited
};

TEST(SelectShape, SaysWhyOnlyASelectOfOneTablesOwnColumnsCanBeEdited) {
    const ShapeCase cases[] = {
        {"SELECT * FROM t", ""},
        {"SELECT id, name FROM t WHERE id > 3 ORDER BY name", ""},
        {"SELECT t.id, t.* FROM t", ""},
        {"SELECT x.id AS id, \"name\" FROM s.t x LIMIT 10", ""},
        {"SELECT id FROM t FOR UPDATE", ""},
        {"SELECT * FROM t;", ""},
        {"SELECT a.id FROM t a JOIN u b ON a.id = b.id", "Read-only: the rows come from more than one table."},
        {"SELECT * FROM t, u", "Read-only: the rows come from more than one table."},
        {"SELECT * FROM t NATURAL JOIN u", "Read-only: the rows come from more than one table."},
        {"SELECT DISTINCT name FROM t", "Read-only: SELECT DISTINCT merges equal rows, so a row here is no one row of the table."},
        {"SELECT name, count(*) FROM t GROUP BY name", "Read-only: the rows are groups (GROUP BY), not rows of the table."},
        {"SELECT count(*) FROM t", "Read-only: count(*) is an aggregate, so these values are no row of the table."},
        {"SELECT id, max(qty) FROM t", "Read-only: max(qty) is an aggregate, so these values are no row of the table."},
        {"SELECT id, upper(name) FROM t", "Read-only: the column upper(name) is computed, not read from the table."},
        {"SELECT id, qty * 2 AS doubled FROM t", "Read-only: the column qty * 2 AS doubled is computed, not read from the table."},
        {"SELECT id, 1 FROM t", "Read-only: the column 1 is computed, not read from the table."},
        {"SELECT id AS ident FROM t",
         "Read-only: the column ident renames id; a query's rows are edited under the table's own column names."},
        {"SELECT id, row_number() OVER () FROM t",
         "Read-only: a window function's values are computed, not read from the table."},
        {"SELECT * FROM (SELECT * FROM t) s", "Read-only: the rows come from a subquery, not straight from a table."},
        {"SELECT a FROM t UNION SELECT a FROM u", "Read-only: the rows are combined from several SELECTs."},
        {"WITH x AS (SELECT * FROM t) SELECT * FROM x", "Read-only: the rows come from a WITH query, not straight from a table."},
        {"SELECT 1", "Read-only: the values come from no table."},
        {"PRAGMA table_info(t)", "Read-only: the statement is no SELECT of a table, so its rows belong to no table."},
        {"INSERT INTO t VALUES (1) RETURNING id", "Read-only: the statement is no SELECT of a table, so its rows belong to no table."},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(querysheet::shapeReason(QString::fromUtf8(c.select), Dbms::PostgreSQL), QString::fromUtf8(c.reason)) << c.select;
}

}  // namespace
