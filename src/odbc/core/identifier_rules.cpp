#include "identifier_rules.h"

#include <algorithm>
#include <iterator>
#include <cctype>

#include "odbc/core/connection.h"

namespace odbc {

namespace {

// The reserved words of ODBC's SQL grammar, and a few that current servers reserve beyond it.
const char* const kReserved[] = {
    "ABSOLUTE", "ACTION", "ADA", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC",
    "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH", "BY",
    "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH",
    "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONNECT", "CONNECTION",
    "CONSTRAINT", "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS",
    "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY",
    "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
    "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE",
    "END", "END-EXEC", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT",
    "FALSE", "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FORTRAN", "FOUND", "FROM", "FULL", "GET",
    "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE", "IN", "INCLUDE",
    "INDEX", "INDICATOR", "INITIALLY", "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT", "INTEGER",
    "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT",
    "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH", "MAX", "MIN", "MINUTE", "MODULE", "MONTH", "NAMES",
    "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO", "NONE", "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH",
    "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARTIAL",
    "PASCAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE",
    "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE", "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS",
    "SCHEMA", "SCROLL", "SECOND", "SECTION", "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT",
    "SOME", "SPACE", "SQL", "SQLCA", "SQLCODE", "SQLERROR", "SQLSTATE", "SQLWARNING", "SUBSTRING", "SUM",
    "SYSTEM_USER", "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE",
    "TO", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION", "UNIQUE",
    "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARYING", "VIEW",
    "WHEN", "WHENEVER", "WHERE", "WITH", "WORK", "WRITE", "YEAR", "ZONE",
    "LIMIT", "OFFSET", "RETURNING", "WINDOW", "ROW", "ANALYZE", "ARRAY", "GENERATED"};

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

IdentifierRules::IdentifierRules(std::string quote, Folding folding, std::set<std::string> extraKeywords)
    : quote_(std::move(quote)), folding_(folding) {
    for (const std::string& word : extraKeywords)
        keywords_.insert(upper(word));
}

IdentifierRules IdentifierRules::of(Connection& connection) {
    std::string quote;
    if (!connection.getInfo(SQL_IDENTIFIER_QUOTE_CHAR, quote).ok() || quote == " ")
        quote.clear();  // a blank means the server has no quoting
    SQLUSMALLINT identifierCase = 0;
    Folding folding = Folding::None;
    if (connection.getInfo(SQL_IDENTIFIER_CASE, identifierCase).ok()) {
        if (identifierCase == SQL_IC_LOWER) folding = Folding::Lower;
        if (identifierCase == SQL_IC_UPPER) folding = Folding::Upper;
    }
    std::set<std::string> keywords;
    std::string list;
    if (connection.getInfo(SQL_KEYWORDS, list).ok()) {
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            std::string word = list.substr(start, comma - start);
            word.erase(0, word.find_first_not_of(' '));
            word.erase(word.find_last_not_of(' ') + 1);
            if (!word.empty())
                keywords.insert(word);
            start = comma + 1;
        }
    }
    return IdentifierRules(quote, folding, std::move(keywords));
}

bool IdentifierRules::isPlain(std::string_view name) const {
    if (name.empty())
        return false;
    const auto first = static_cast<unsigned char>(name.front());
    if (!(std::isalpha(first) && first < 0x80) && first != '_')
        return false;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || !(std::isalnum(c) || c == '_'))
            return false;
        if (folding_ == Folding::Lower && std::isupper(c))
            return false;
        if (folding_ == Folding::Upper && std::islower(c))
            return false;
    }
    static const std::set<std::string_view> reserved(std::begin(kReserved), std::end(kReserved));
    const std::string word = upper(name);
    return !keywords_.count(word) && !reserved.count(word);
}

std::string IdentifierRules::quoted(std::string_view name) const {
    if (isPlain(name) || quote_.empty())
        return std::string(name);
    std::string out = quote_;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, quote_.size(), quote_) == 0) {
            out += quote_ + quote_;
            i += quote_.size() - 1;
        } else {
            out += name[i];
        }
    }
    out += quote_;
    return out;
}

std::string IdentifierRules::qualified(std::string_view catalog, std::string_view schema,
                                       std::string_view name) const {
    std::string out;
    for (std::string_view part : {catalog, schema}) {
        if (!part.empty())
            out += quoted(part) + ".";
    }
    return out + quoted(name);
}

}  // namespace odbc
