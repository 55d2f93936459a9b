// Which SELECTs name the one table their rows can be written back to.
#include <gtest/gtest.h>

#include "grid/sql_text.h"
#include "qt_printers.h"

namespace {

struct Case {
    const char* select;
    const char* table;  // parts joined by "." with quoted ones in <>, or nullptr when none
};

QString shown(const grid::FromTable& t) {
    QStringList parts;
    for (const auto& p : t.parts) parts << (p.quoted ? QStringLiteral("<%1>").arg(p.text) : p.text);
    return parts.join(QLatin1Char('.'));
}

TEST(SingleTable, FindsTheTableOfASimpleSelectOnly) {
    const Case cases[] = {
        {"SELECT a,b FROM t", "t"},
        {"select * from Orders", "Orders"},
        {"SELECT a FROM public.t WHERE a > 1 ORDER BY a", "public.t"},
        {"SELECT a FROM cat.sch.t", "cat.sch.t"},
        {"SELECT \"x y\" FROM \"My \"\"Table\"\"\"", "<My \"Table\">"},
        {"SELECT a FROM `db`.`t`", "<db>.<t>"},
        {"SELECT a FROM [t]", "<t>"},
        {"SELECT a FROM t x WHERE x.a = 1", "t"},
        {"SELECT a FROM t AS x", "t"},
        {"SELECT (SELECT max(b) FROM u) FROM t", "t"},
        {"SELECT a FROM t WHERE b IN (SELECT b FROM u, v)", "t"},
        {"SELECT 'FROM x' AS s FROM t -- FROM y", "t"},
        {"SELECT a /* FROM z */ FROM t;", "t"},
        {"SELECT a FROM t FOR UPDATE", "t"},
        {"SELECT a FROM t, u", nullptr},
        {"SELECT a FROM t JOIN u ON t.id = u.id", nullptr},
        {"SELECT a FROM t x LEFT JOIN u ON 1 = 1", nullptr},
        {"SELECT a FROM t NATURAL JOIN u", nullptr},
        {"SELECT DISTINCT a FROM t", nullptr},
        {"SELECT a, count(*) FROM t GROUP BY a", nullptr},
        {"SELECT a FROM t UNION SELECT a FROM u", nullptr},
        {"SELECT a FROM (SELECT a FROM t) s", nullptr},
        {"SELECT 1", nullptr},
        {"UPDATE t SET a = 1", nullptr},
        {"SELECT a FROM a.b.c.d", nullptr},
        {"SELECT a FROM 't'", nullptr},
        {"SELECT a FROM \"unclosed", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto t = grid::singleTableOf(QString::fromUtf8(c.select));
        if (!c.table) {
            EXPECT_FALSE(t) << c.select << " -> " << (t ? shown(*t).toStdString() : "");
        } else {
            ASSERT_TRUE(t) << c.select;
            EXPECT_EQ(shown(*t), QString::fromUtf8(c.table)) << c.select;
        }
    }
}

// The rowid goes at the end of the select list, before the FROM that names the table and nowhere a
// FROM only looks like one.
TEST(SelectWithColumn, AddsTheColumnBeforeTheTopLevelFrom) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT a, b FROM t", "SELECT a, b , rowid FROM t"},
        {"SELECT * FROM t WHERE x = 'from' ORDER BY a", "SELECT * , rowid FROM t WHERE x = 'from' ORDER BY a"},
        {"SELECT \"from\", (SELECT 1 FROM u) AS s FROM t", "SELECT \"from\", (SELECT 1 FROM u) AS s , rowid FROM t"},
        {"SELECT a /* FROM x */ FROM t LIMIT 1", "SELECT a /* FROM x */ , rowid FROM t LIMIT 1"},
        {"SELECT a FROM t JOIN u ON t.id = u.id", ""},
        {"SELECT DISTINCT a FROM t", ""},
        {"SELECT a FROM t GROUP BY a", ""},
    };
    for (const auto& [select, expected] : cases)
        EXPECT_EQ(grid::selectWithColumn(QString::fromUtf8(select), QStringLiteral("rowid")), QString::fromUtf8(expected)) << select;
}

}  // namespace
