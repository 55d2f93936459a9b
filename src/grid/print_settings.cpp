#include "print_settings.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace grid {

namespace {

const char* const kCopies = "Grid.Print.Copies";
const char* const kCollate = "Grid.Print.Collate";
const char* const kFileName = "Grid.Print.FileName";
const char* const kRange = "Grid.Print.Page.Range";
const char* const kInclude = "Grid.Print.Page.RangeInclude";

// Where a fault is (index into the text read) and what it is.
struct Fault {
    qsizetype at = 0;
    QString what;
};

bool isBlank(QChar c) { return c.isSpace(); }
bool isQuote(QChar c) { return c == '\'' || c == '"'; }

QString shown(QChar c) { return QStringLiteral("'%1'").arg(c); }

std::optional<std::vector<PageSpan>> readRange(QStringView text, Fault& fault) {
    std::vector<PageSpan> spans;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skip = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    auto fail = [&](qsizetype at, const QString& what) {
        fault = {at, what};
        return std::nullopt;
    };
    // A page number at i; nullopt (fault set) when there is none.
    auto number = [&](long long& value) -> bool {
        const qsizetype start = i;
        value = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
            if (value <= INT_MAX) value = value * 10 + (text[i].unicode() - '0');
            ++i;
        }
        if (i == start) {
            if (i >= n)
                fault = {i, QStringLiteral("a page number is missing at the end.")};
            else if (text[i] == ',')
                fault = {i, QStringLiteral("a page number is missing before ','.")};
            else if (text[i] == '-')
                fault = {i, QStringLiteral("a span needs its first page before '-'.")};
            else
                fault = {i, QStringLiteral("%1 is not a page number; write numbers and spans separated by commas, "
                                           "such as 3,5,8-12.")
                                .arg(shown(text[i]))};
            return false;
        }
        if (value > INT_MAX) {
            fault = {start, QStringLiteral("%1 is too large for a page number.").arg(text.mid(start, i - start))};
            return false;
        }
        if (value == 0) {
            fault = {start, QStringLiteral("pages are numbered from 1, not 0.")};
            return false;
        }
        return true;
    };

    skip();
    if (i >= n) return spans;
    for (;;) {
        skip();
        long long first = 0;
        if (!number(first)) return std::nullopt;
        long long last = first;
        skip();
        if (i < n && text[i] == '-') {
            const qsizetype dash = i;
            ++i;
            skip();
            if (i >= n || text[i] == ',')
                return fail(dash, QStringLiteral("the span %1- has no last page.").arg(first));
            const qsizetype at = i;
            if (!number(last)) return std::nullopt;
            if (last < first)
                return fail(at, QStringLiteral("the span %1-%2 runs backwards; write %2-%1.").arg(first).arg(last));
            skip();
        }
        spans.push_back({static_cast<int>(first), static_cast<int>(last)});
        if (i >= n) return spans;
        if (text[i] == '-')
            return fail(i, QStringLiteral("the span %1-%2 is followed by another '-'.").arg(first).arg(last));
        if (text[i] != ',')
            return fail(i, QStringLiteral("',' or '-' is expected after %1, found %2.").arg(last).arg(shown(text[i])));
        const qsizetype comma = i;
        ++i;
        skip();
        if (i >= n) return fail(comma, QStringLiteral("a page number is missing after the last ','."));
    }
}

enum class Property { Copies, Collate, FileName, Range, Include };

std::optional<Property> property(QStringView name) {
    const std::pair<const char*, Property> known[] = {{kCopies, Property::Copies},
                                                      {kCollate, Property::Collate},
                                                      {kFileName, Property::FileName},
                                                      {kRange, Property::Range},
                                                      {kInclude, Property::Include}};
    for (const auto& [spelling, p] : known)
        if (name.compare(QLatin1String(spelling), Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

const char* spelling(Property p) {
    switch (p) {
    case Property::Copies: return kCopies;
    case Property::Collate: return kCollate;
    case Property::FileName: return kFileName;
    case Property::Range: return kRange;
    case Property::Include: return kInclude;
    }
    return "";
}

}  // namespace

QString applyPrintProperties(QStringView text, PrintSettings& settings) {
    PrintSettings next = settings;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Positions are counted from 1, as an editor shows them.
    auto at = [](qsizetype index, const QString& what) { return QStringLiteral("Character %1%2").arg(index + 1).arg(what); };
    for (;;) {
        while (i < n && isBlank(text[i])) ++i;
        if (i >= n) break;
        const qsizetype nameAt = i;
        while (i < n && !isBlank(text[i]) && text[i] != '=' && !isQuote(text[i])) ++i;
        const QStringView name = text.mid(nameAt, i - nameAt);
        if (name.isEmpty()) return at(nameAt, QStringLiteral(": a property name is expected, found %1.").arg(shown(text[i])));
        const std::optional<Property> p = property(name);
        if (!p)
            return at(nameAt, QStringLiteral(", %1: there is no such print property; the print properties are %2, %3, "
                                             "%4, %5 and %6.")
                                  .arg(name.toString(), QLatin1String(kCopies), QLatin1String(kCollate),
                                       QLatin1String(kFileName), QLatin1String(kRange), QLatin1String(kInclude)));
        const QString where = QStringLiteral(", %1: ").arg(QLatin1String(spelling(*p)));
        if (i >= n || text[i] != '=') return at(i, where + QStringLiteral("'=' and a value must follow the name."));
        ++i;
        const qsizetype valueAt = i;
        if (i >= n || isBlank(text[i])) return at(i, where + QStringLiteral("the value is missing after '='."));
        // The value, and for each of its characters where it stands in text, so a fault inside a
        // quoted value is placed exactly.
        QString value;
        std::vector<qsizetype> from;
        if (isQuote(text[i])) {
            const QChar quote = text[i++];
            for (;;) {
                if (i >= n) return at(valueAt, where + QStringLiteral("the quoted value is never closed."));
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        from.push_back(i);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
                from.push_back(i++);
            }
            if (i < n && !isBlank(text[i]))
                return at(i, where + QStringLiteral("a blank must follow the closing quote, found %1.").arg(shown(text[i])));
        } else {
            while (i < n && !isBlank(text[i])) {
                if (isQuote(text[i]))
                    return at(i, where + QStringLiteral("a quote inside a bare value; quote the whole value instead, "
                                                        "doubling the quotes inside it ('it''s.prn')."));
                value += text[i];
                from.push_back(i++);
            }
        }
        switch (*p) {
        case Property::Copies: {
            bool digits = !value.isEmpty();
            long long copies = 0;
            for (QChar c : value) {
                digits = digits && c.unicode() >= '0' && c.unicode() <= '9';
                if (digits && copies <= 999) copies = copies * 10 + (c.unicode() - '0');
            }
            if (!digits) copies = 0;
            if (copies < 1 || copies > 999)
                return at(valueAt, where + QStringLiteral("a whole number from 1 to 999 is expected, not '%1'.").arg(value));
            next.copies = static_cast<int>(copies);
            break;
        }
        case Property::Collate:
            if (value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
                next.collate = true;
            else if (value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
                next.collate = false;
            else
                return at(valueAt, where + QStringLiteral("Yes or No is expected, not '%1'.").arg(value));
            break;
        case Property::FileName: next.fileName = value; break;
        case Property::Range: {
            Fault fault;
            auto spans = readRange(value, fault);
            if (!spans) {
                const qsizetype index =
                    fault.at < static_cast<qsizetype>(from.size()) ? from[static_cast<std::size_t>(fault.at)] : i - (i > valueAt && isQuote(text[i - 1]) ? 1 : 0);
                return at(index, where + fault.what);
            }
            next.pageRange = value;
            next.pages = std::move(*spans);
            break;
        }
        case Property::Include:
            if (value != QLatin1String("0") && value != QLatin1String("1") && value != QLatin1String("2"))
                return at(valueAt, where + QStringLiteral("0 (every page), 1 (even pages) or 2 (odd pages) is expected, "
                                                          "not '%1'.")
                                               .arg(value));
            next.rangeInclude = value.toInt();
            break;
        }
    }
    settings = std::move(next);
    return {};
}

std::optional<std::vector<PageSpan>> parsePageRange(QStringView text, QString& error) {
    Fault fault;
    auto spans = readRange(text, fault);
    if (!spans) error = QStringLiteral("Character %1: %2").arg(fault.at + 1).arg(fault.what);
    return spans;
}

std::vector<int> selectedPages(const PrintSettings& s, int pageCount) {
    std::vector<int> out;
    if (pageCount <= 0) return out;
    std::vector<char> take(static_cast<std::size_t>(pageCount) + 1, s.pages.empty() ? 1 : 0);
    for (const PageSpan& span : s.pages) {
        const int first = std::max(1, span.first);
        const int last = std::min(pageCount, span.last);
        for (int p = first; p <= last; ++p) take[static_cast<std::size_t>(p)] = 1;
    }
    for (int p = 1; p <= pageCount; ++p) {
        if (!take[static_cast<std::size_t>(p)]) continue;
        if (s.rangeInclude == 1 && p % 2 != 0) continue;
        if (s.rangeInclude == 2 && p % 2 == 0) continue;
        out.push_back(p);
    }
    return out;
}

std::optional<long> describedPageRow(QStringView r) {
    qsizetype i = 0;
    const qsizetype n = r.size();
    auto skip = [&] {
        while (i < n && r[i].isSpace()) ++i;
    };
    auto take = [&](QLatin1String word) {
        skip();
        if (r.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
        i += word.size();
        return true;
    };
    if (!take(QLatin1String("Evaluate")) || !take(QLatin1String("("))) return std::nullopt;
    skip();
    if (i >= n || (r[i] != '\'' && r[i] != '"')) return std::nullopt;
    const QChar quote = r[i++];
    if (!take(QLatin1String("Page")) || !take(QLatin1String("(")) || !take(QLatin1String(")"))) return std::nullopt;
    skip();
    if (i >= n || r[i] != quote) return std::nullopt;
    ++i;
    if (!take(QLatin1String(","))) return std::nullopt;
    skip();
    bool negative = false;
    if (i < n && (r[i] == '-' || r[i] == '+')) negative = r[i++] == '-';
    const qsizetype digits = i;
    long long row = 0;
    while (i < n && r[i].unicode() >= '0' && r[i].unicode() <= '9') {
        if (row < LONG_MAX / 10) row = row * 10 + (r[i].unicode() - '0');
        ++i;
    }
    if (i == digits || !take(QLatin1String(")"))) return std::nullopt;
    skip();
    if (i != n) return std::nullopt;
    return static_cast<long>(negative ? -row : row);
}


}  // namespace grid
