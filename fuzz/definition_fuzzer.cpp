// The definition text DataGrid::Create reads and the style string SyntaxFromSQL reads: any text is
// either read or refused with a reason, and what is read writes back to text that reads the same.
#include "fuzz_support.h"

#include "grid/definition.h"

namespace {

QString written(const std::vector<grid::Group>& groups) {
    QString out;
    for (const grid::Group& g : groups) {
        out += g.name + QLatin1Char('(');
        for (const auto& [key, value] : g.attributes) out += key + QLatin1Char('=') + grid::notationValue(value) + QLatin1Char(' ');
        out += QStringLiteral(")\n");
    }
    return out;
}

void checkGroups(const QString& text) {
    QString error;
    const auto groups = grid::parseGroups(text, error);
    if (!groups) {
        FUZZ_CHECK_SAYING(error.startsWith(QLatin1String("line ")), error);
        return;
    }
    int line = 1;
    for (const grid::Group& g : *groups) {
        FUZZ_CHECK(!g.name.isEmpty());
        FUZZ_CHECK(g.line >= line);
        line = g.line;
    }
    const QString again = written(*groups);
    const auto back = grid::parseGroups(again, error);
    FUZZ_CHECK_SAYING(back, error + QLatin1Char(' ') + fuzz::shown(again));
    FUZZ_CHECK(back->size() == groups->size());
    for (std::size_t i = 0; i < groups->size(); ++i) {
        FUZZ_CHECK((*back)[i].name == (*groups)[i].name);
        FUZZ_CHECK_SAYING((*back)[i].attributes == (*groups)[i].attributes, fuzz::shown(again));
    }
}

void checkDefinition(const QString& text) {
    QString error;
    const auto d = grid::parseDefinition(text, error);
    if (!d) {
        FUZZ_CHECK_SAYING(error.startsWith(QLatin1String("The grid definition is not valid: ")), error);
        return;
    }
    FUZZ_CHECK(!d->columns.empty());
    FUZZ_CHECK(!d->select.trimmed().isEmpty());
    for (std::size_t i = 0; i < d->columns.size(); ++i) {
        const int found = d->columnIndex(d->columns[i].name);
        FUZZ_CHECK(found >= 0 && found <= static_cast<int>(i));
        FUZZ_CHECK(d->columns[static_cast<std::size_t>(found)].name == d->columns[i].name);
    }
    const QString again = d->toText();
    const auto back = grid::parseDefinition(again, error);
    FUZZ_CHECK_SAYING(back, error + QLatin1Char(' ') + fuzz::shown(again));
    FUZZ_CHECK_SAYING(*back == *d, fuzz::shown(again));
    FUZZ_CHECK(back->toText() == again);
}

void checkStyle(const QString& text) {
    grid::GridDefinition d;
    QString error;
    if (!grid::parseStyle(text, d, error)) {
        FUZZ_CHECK_SAYING(error.startsWith(QLatin1String("The style is not understood: ")), error);
        return;
    }
    // What the style gave survives the definition text.
    d.select = QStringLiteral("SELECT a FROM t");
    d.columns.push_back({QStringLiteral("a"), 4, 10, 0, 1, false});
    const auto back = grid::parseDefinition(d.toText(), error);
    FUZZ_CHECK_SAYING(back && *back == d, error + QLatin1Char(' ') + fuzz::shown(d.toText()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::text(fuzz::bytes(data, size));
    checkGroups(text);
    checkDefinition(text);
    checkStyle(text);
    return 0;
}
