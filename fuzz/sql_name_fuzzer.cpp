// The table a SELECT reads (singleTableOf, which decides whether a grid can be updated) and names as
// the SQL the program writes puts them (IdentifierRules). The input as a whole is a SELECT; its first
// three lines are also a catalog, a schema and a table name from a server's catalog.
#include "fuzz_support.h"

#include "grid/sql_text.h"
#include "odbc/core/identifier_rules.h"

namespace {

using odbc::IdentifierRules;

void checkSelect(const QString& select) {
    const auto table = grid::singleTableOf(select);
    if (!table) return;
    FUZZ_CHECK(!table->parts.empty() && table->parts.size() <= 3);
}

// A SELECT over the qualified name finds the very parts it was made of.
void checkName(const IdentifierRules& rules, const std::string& catalog, const std::string& schema,
               const std::string& name) {
    const std::string qualified = rules.qualified(catalog, schema, name);
    const QString select = QStringLiteral("SELECT * FROM ") + QString::fromStdString(qualified) + QStringLiteral(" WHERE 1 = 0");
    const auto table = grid::singleTableOf(select);
    FUZZ_CHECK_SAYING(table, fuzz::shown(select));
    std::vector<std::string> expected;
    for (const std::string* part : {&catalog, &schema})
        if (!part->empty()) expected.push_back(*part);
    expected.push_back(name);
    FUZZ_CHECK_SAYING(table->parts.size() == expected.size(), fuzz::shown(select));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK_SAYING(table->parts[i].text.toStdString() == expected[i], fuzz::shown(select));
        FUZZ_CHECK_SAYING(table->parts[i].quoted == !rules.isPlain(expected[i]), fuzz::shown(select));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes(data, size);
    checkSelect(fuzz::text(input));

    static const IdentifierRules rules[] = {
        IdentifierRules("\"", IdentifierRules::Folding::None, {}),
        IdentifierRules("\"", IdentifierRules::Folding::Upper, {"minus", "rowid"}),
        IdentifierRules("`", IdentifierRules::Folding::Lower, {"straight_join"}),
    };
    const std::vector<std::string_view> lines = fuzz::lines(input);
    // Names come from the driver as UTF-16 and reach the SQL as UTF-8: always well formed.
    auto part = [&](std::size_t i) { return i < lines.size() ? fuzz::text(lines[i]).toStdString() : std::string(); };
    const std::string name = lines.size() >= 3 ? part(2) : lines.size() == 2 ? part(1) : part(0);
    const std::string schema = lines.size() >= 3 ? part(1) : lines.size() == 2 ? part(0) : std::string();
    const std::string catalog = lines.size() >= 3 ? part(0) : std::string();
    for (const IdentifierRules& r : rules) checkName(r, catalog, schema, name);
    return 0;
}
