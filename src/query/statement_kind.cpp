#include "statement_kind.h"

#include <QString>

#include <vector>

#include "query/sql_script.h"

namespace querysheet {

namespace {

// Words that make a SELECT keep something in the transaction: rows locked, a table made, variables set.
bool selectKeepsSomething(const std::vector<SqlToken>& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        if (t[i].is("into")) return true;
        if (t[i].is("for") && i + 1 < t.size() && anyIs(t[i + 1], {"update", "share", "no", "key"})) return true;
        if (t[i].is("lock") && i + 1 < t.size() && t[i + 1].is("in")) return true;
    }
    return false;
}

bool writesAnywhere(const std::vector<SqlToken>& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // REPLACE(...), INSERT(...), TRUNCATE(...) are also functions of text and numbers.
        const bool call = i + 1 < t.size() && t[i + 1].kind == SqlToken::Punct && t[i + 1].text == QLatin1String("(");
        if (!call && anyIs(t[i], {"insert", "update", "delete", "merge", "replace", "truncate"})) return true;
    }
    return false;
}

// COMMIT, COMMIT WORK, END TRANSACTION ...: the word, then at most WORK or TRANSACTION.
bool isPlain(const std::vector<SqlToken>& t) {
    return t.size() == 1 || (t.size() == 2 && anyIs(t[1], {"work", "transaction"}));
}

bool commitsFirstOnMariaDb(const std::vector<SqlToken>& t) {
    const SqlToken& first = t.front();
    const bool temporary = t.size() > 1 && t[1].is("temporary");
    if (anyIs(first, {"create", "drop"})) return !temporary;
    if (anyIs(first, {"alter", "rename", "truncate", "grant", "revoke", "lock", "unlock", "analyze", "optimize",
                      "repair", "flush", "install", "uninstall", "cache", "reset"}))
        return true;
    if (first.is("begin") || (first.is("start") && t.size() > 1 && t[1].is("transaction"))) return true;
    if (first.is("load") && t.size() > 1 && t[1].is("index")) return true;
    return false;
}

}  // namespace

StatementKind kindOf(QStringView statement, grid::Dbms dbms) {
    std::vector<SqlToken> t = sqlTokens(statement, dbms);
    while (!t.empty() && t.front().kind == SqlToken::Punct && t.front().text == QLatin1String("(")) t.erase(t.begin());
    if (t.empty() || t.front().kind != SqlToken::Word) return StatementKind::Changes;
    const SqlToken& first = t.front();
    if (first.is("commit") || (first.is("end") && dbms != grid::Dbms::MariaDB))
        return isPlain(t) ? StatementKind::Commit : StatementKind::Changes;
    if (first.is("rollback") || (first.is("abort") && dbms == grid::Dbms::PostgreSQL))
        return isPlain(t) ? StatementKind::Rollback : StatementKind::Changes;
    if (dbms == grid::Dbms::MariaDB && commitsFirstOnMariaDb(t)) return StatementKind::CommitsFirst;
    if (first.is("select")) return selectKeepsSomething(t) ? StatementKind::Changes : StatementKind::Reads;
    if (first.is("with") || first.is("values") || first.is("table"))
        return writesAnywhere(t) || selectKeepsSomething(t) ? StatementKind::Changes : StatementKind::Reads;
    if (anyIs(first, {"show", "describe", "desc", "help", "use"})) return StatementKind::Reads;
    if (first.is("explain")) {
        // EXPLAIN ANALYZE runs the statement it explains.
        for (const SqlToken& token : t)
            if (token.is("analyze") || token.is("analyse")) return writesAnywhere(t) ? StatementKind::Changes : StatementKind::Reads;
        return StatementKind::Reads;
    }
    if (first.is("pragma")) {
        for (const SqlToken& token : t)
            if (token.kind == SqlToken::Punct && token.text == QLatin1String("=")) return StatementKind::Changes;
        return StatementKind::Reads;
    }
    return StatementKind::Changes;
}

QString verbOf(QStringView statement, grid::Dbms dbms) {
    for (const SqlToken& token : sqlTokens(statement, dbms))
        if (token.kind == SqlToken::Word) return token.text.toUpper();
    return {};
}

}  // namespace querysheet
