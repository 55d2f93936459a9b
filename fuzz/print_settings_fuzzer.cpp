// The print properties Modify takes and the page ranges inside them, and the page request Describe
// takes. The input is read as each of them.
#include "fuzz_support.h"

#include <QStringList>

#include <algorithm>

#include "grid/print_settings.h"

namespace {

using grid::PageSpan;
using grid::PrintSettings;

// "Character N..." with N inside the text or just past its end.
void checkPlaced(const QString& error, qsizetype textSize, const char* after) {
    const QString head = QStringLiteral("Character ");
    FUZZ_CHECK_SAYING(error.startsWith(head), error);
    qsizetype end = head.size();
    while (end < error.size() && error[end].isDigit()) ++end;
    bool ok = false;
    const qsizetype at = error.mid(head.size(), end - head.size()).toLongLong(&ok);
    FUZZ_CHECK_SAYING(ok && at >= 1 && at <= textSize + 1, error);
    FUZZ_CHECK_SAYING(error.mid(end).startsWith(QLatin1String(after)), error);
}

QString rangeText(const std::vector<PageSpan>& spans) {
    QStringList items;
    for (const PageSpan& s : spans)
        items << (s.first == s.last ? QString::number(s.first) : QStringLiteral("%1-%2").arg(s.first).arg(s.last));
    return items.join(QLatin1Char(','));
}

void checkRange(const QString& text) {
    QString error;
    const auto spans = grid::parsePageRange(text, error);
    if (!spans) {
        checkPlaced(error, text.size(), ": ");
        return;
    }
    for (const PageSpan& s : *spans) FUZZ_CHECK(s.first >= 1 && s.first <= s.last);
    FUZZ_CHECK(spans->empty() == text.trimmed().isEmpty());
    const auto back = grid::parsePageRange(rangeText(*spans), error);
    FUZZ_CHECK_SAYING(back && *back == *spans, rangeText(*spans));
}

QString quoted(const QString& value) {
    QString out = QStringLiteral("'");
    for (QChar c : value) {
        if (c == '\'') out += c;
        out += c;
    }
    return out + QLatin1Char('\'');
}

// Every setting as properties, in the notation the grid reads.
QString propertiesOf(const PrintSettings& s) {
    return QStringLiteral("Grid.Print.Copies=%1 Grid.Print.Collate=%2 Grid.Print.FileName=%3 Grid.Print.Page.Range=%4 "
                          "Grid.Print.Page.RangeInclude=%5")
        .arg(QString::number(s.copies), s.collate ? QStringLiteral("Yes") : QStringLiteral("No"), quoted(s.fileName),
             quoted(s.pageRange), QString::number(s.rangeInclude));
}

void checkSelected(const PrintSettings& s, int pageCount) {
    const std::vector<int> pages = grid::selectedPages(s, pageCount);
    FUZZ_CHECK(std::is_sorted(pages.begin(), pages.end()));
    FUZZ_CHECK(std::adjacent_find(pages.begin(), pages.end()) == pages.end());
    std::size_t expected = 0;
    for (int p = 1; p <= pageCount; ++p) {
        const bool inRange = s.pages.empty() || std::any_of(s.pages.begin(), s.pages.end(), [p](const PageSpan& span) {
                                 return span.first <= p && p <= span.last;
                             });
        const bool kept = inRange && (s.rangeInclude == 0 || (s.rangeInclude == 1) == (p % 2 == 0));
        if (!kept) continue;
        FUZZ_CHECK(expected < pages.size() && pages[expected] == p);
        ++expected;
    }
    FUZZ_CHECK(expected == pages.size());
}

void checkProperties(const QString& text, const PrintSettings& start) {
    PrintSettings s = start;
    const QString error = grid::applyPrintProperties(text, s);
    if (!error.isEmpty()) {
        FUZZ_CHECK_SAYING(s == start, error);
        checkPlaced(error, text.size(), "");
        return;
    }
    FUZZ_CHECK(s.copies >= 1 && s.copies <= 999);
    FUZZ_CHECK(s.rangeInclude >= 0 && s.rangeInclude <= 2);
    QString why;
    const auto pages = grid::parsePageRange(s.pageRange, why);
    FUZZ_CHECK_SAYING(pages && *pages == s.pages, s.pageRange);

    const QString again = propertiesOf(s);
    PrintSettings back;
    const QString backError = grid::applyPrintProperties(again, back);
    FUZZ_CHECK_SAYING(backError.isEmpty() && back == s, again + QLatin1Char(' ') + backError);

    for (int pageCount : {0, 1, 2, 7, 64}) checkSelected(s, pageCount);
}

// A request read gives a row that, written out again, reads back the same.
void checkPageRequest(const QString& text) {
    const std::optional<long> row = grid::describedPageRow(text);
    if (!row) return;
    const QString again = QStringLiteral("Evaluate('Page()', %1)").arg(*row);
    FUZZ_CHECK_SAYING(grid::describedPageRow(again) == row, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::text(fuzz::bytes(data, size));
    checkRange(text);
    checkPageRequest(text);
    checkProperties(text, PrintSettings());
    PrintSettings changed;
    changed.copies = 3;
    changed.collate = true;
    changed.fileName = QStringLiteral("/tmp/out.prn");
    changed.pageRange = QStringLiteral("2-4");
    changed.pages = {{2, 4}};
    changed.rangeInclude = 2;
    checkProperties(text, changed);
    return 0;
}
