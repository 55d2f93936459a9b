#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace grid {

// Pages numbered from 1; first <= last.
struct PageSpan {
    int first;
    int last;
    bool operator==(const PageSpan&) const = default;
};

struct PrintSettings {
    int copies = 1;                // 1..999
    bool collate = false;          // collated 1,2,3,1,2,3; otherwise 1,1,2,2,3,3
    QString fileName;              // empty: the printer
    QString pageRange;             // as given; empty: all pages
    std::vector<PageSpan> pages;   // pageRange read; empty: all pages
    int rangeInclude = 0;          // 0 every page of the range, 1 the even, 2 the odd page numbers
    bool operator==(const PrintSettings&) const = default;
};

// Print properties as the engine takes them: Name=Value items separated by blanks, names compared
// without case:
//
//   Grid.Print.Copies=2 Grid.Print.Collate=Yes Grid.Print.FileName='C:\out\it''s.prn'
//   Grid.Print.Page.Range='3,5,8-12' Grid.Print.Page.RangeInclude=2
//
// A value is a bare word (no blank or quote in it) or text in single or double quotes, where the
// quote doubled stands for itself. No blank may stand around "=". Copies is a whole number from 1 to
// 999, Collate is Yes or No (any case), RangeInclude is 0, 1 or 2. An empty FileName prints to the
// printer. A property given twice takes its last value.
//
// Returns "" when every item was accepted, and only then applies them all; otherwise an error text
// starting with the character position (from 1) and the property, and settings stays as it was.
// Safe on any input.
QString applyPrintProperties(QStringView text, PrintSettings& settings);

// A page range: page numbers and first-last spans separated by commas, blanks allowed around items
// and around "-" ("3, 5, 8 - 12"). Empty or blank text means every page and gives no spans. Page 0,
// a span that runs backwards, an empty item (",," or a comma at either end) and a span without its
// first or last page are refused: nullopt, and error says what and at which character (from 1).
// Spans are kept as written; pages beyond the document are left out only when pages are selected.
std::optional<std::vector<PageSpan>> parsePageRange(QStringView text, QString& error);

// The pages of a pageCount-page document that printing produces, ascending, each once however often
// the range names it; the range's pages beyond the document are ignored. RangeInclude then keeps the
// even or odd page numbers among them (of the whole document when there is no range).
std::vector<int> selectedPages(const PrintSettings& s, int pageCount);

// The row N of Describe's "Evaluate('Page()', N)", blanks allowed between the parts and either quote
// around Page(); nullopt for any other request. A row too large to hold is as good as the last one.
std::optional<long> describedPageRow(QStringView request);

}  // namespace grid
