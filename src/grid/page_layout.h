#pragma once

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "grid/definition.h"

class QPainter;

namespace grid {

// The fonts a grid prints with: headers and labels as the definition's Text group gives them, values
// in the grid's own font.
struct PrintFonts {
    QFont label;
    QFont value;
};
PrintFonts printFonts(const GridDefinition& definition, const QFont& gridFont);

// How the rows of a grid fall on printed pages. Printing paints with it and
// Describe("Evaluate('Page()', N)") asks it, so the page named for a row is the page the row prints on.
//
// The layout is in points from the top left of the page's paint area, measured with the fonts at a
// fixed 1200 dpi whatever the device, and depends on the definition, the fonts and the page only, never
// on the values: every row is one height, so a row's page is one division, however many rows there are.
// At least half an inch of margin is kept, whatever the printer's own margins.
//
// Grid style: the column headers at the top of every page, one line per row. A column is as wide as
// its type needs (its declared size, from 4 to 40 characters) or its header, values longer than that
// end in an ellipsis. When the columns do not fit across the page the text columns shrink together
// towards about six characters each (numbers and dates keep their width: cut short they would read as
// other values); when even that does not fit they are split into bands of columns that do.
// Every stretch of rows then prints once per band, the band pages one after another, each footer
// saying which columns it holds; a row's page is its first band's.
//
// Form style: one block per record, a label and a value per column, a whole number of records per
// page. A record taller than a page takes the next pages too, its fields shared out between them, the
// footer naming the record and its fields on the page.
//
// Every page ends with a footer "Page N of M".
class PageLayout {
public:
    PageLayout(const GridDefinition& definition, const PrintFonts& fonts, const QPageLayout& page);

    long pageCount(long rows) const;
    // The page (from 1) on which a row prints; rows before the first print on page 1, rows after the
    // last on the last row's page.
    long pageOfRow(long row, long rows) const;
    // The paint area used, in points.
    QRectF area() const { return area_; }

    // The text of a cell (row and column from 1); nullopt for NULL, which prints as a grey italic NULL.
    using CellText = std::function<std::optional<QString>(long row, int column)>;
    // Paints one page (from 1) of a document of rows rows onto the painter's device.
    void paint(QPainter& painter, long page, long rows, const CellText& text) const;

private:
    struct Column {
        int column;  // from 1
        double x;
        double width;
        bool right;
    };
    void paintGrid(QPainter& painter, long stretch, int piece, long rows, const CellText& text) const;
    void paintForm(QPainter& painter, long stretch, int piece, long rows, const CellText& text) const;
    void paintFooter(QPainter& painter, long page, long pages, long stretch, int piece) const;

    StyleType style_;
    PrintFonts fonts_;
    std::vector<QString> names_;
    std::vector<bool> right_;
    bool fieldBorder_ = true;
    QRectF area_;
    double labelLine_ = 0, valueLine_ = 0;
    double headerHeight_ = 0, rowHeight_ = 0, footerHeight_ = 0;
    long rowsPerPage_ = 1;
    // Pages each stretch of rows takes: the bands of columns, or the pieces of a tall record.
    int pieces_ = 1;
    // Grid: the bands of columns.
    std::vector<std::vector<Column>> bands_;
    // Form: label column, where values start, field lines per page and a record's height.
    double labelWidth_ = 0, valueX_ = 0, recordHeight_ = 0;
    int linesPerPage_ = 1;
};

}  // namespace grid
