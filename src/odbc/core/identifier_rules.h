#pragma once

#include <set>
#include <string>
#include <string_view>

namespace odbc {

class Connection;

// How one server wants names written in SQL: names from its catalog stay as they are while they are
// plain, and are quoted with the server's quote character otherwise.
class IdentifierRules {
public:
    enum class Folding { None, Lower, Upper };

    IdentifierRules() = default;
    IdentifierRules(std::string quote, Folding folding, std::set<std::string> extraKeywords);

    // Reads the quote character, the case folding of unquoted names and the server's own keywords.
    static IdentifierRules of(Connection& connection);

    // Plain: an ASCII letter or "_" first, then letters, digits and "_", not a reserved word, and not
    // changed by the server's folding of unquoted names.
    bool isPlain(std::string_view name) const;
    // The quote character; a name written quoted in SQL is quoted again with it.
    const std::string& quoteChar() const { return quote_; }
    // The name as it must stand in SQL text.
    std::string quoted(std::string_view name) const;
    // Catalog, schema and name joined by the catalog separator, each part quoted as needed; empty
    // parts are left out.
    std::string qualified(std::string_view catalog, std::string_view schema, std::string_view name) const;

private:
    std::string quote_ = "\"";
    Folding folding_ = Folding::None;
    std::set<std::string> keywords_;  // upper case
};

}  // namespace odbc
