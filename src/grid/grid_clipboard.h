#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace grid {

// A block of cells as the clipboard carries it between the grid and spreadsheets: a tab between
// cells, a line feed between rows; a field holding a tab, a line break or a quote is quoted, its
// quotes doubled. NULL is an empty field.
using CellBlock = std::vector<std::vector<std::optional<QString>>>;

QString tabSeparatedField(const QString& value);
// Appends one row of the block, without the line feed that ends it.
void appendTabSeparatedRow(QString& out, const std::vector<std::optional<QString>>& row);
QString toTabSeparated(const CellBlock& block);
// The HTML table written a row at a time: the opening, rows of header (th) or data (td) cells, the end.
void beginHtmlTable(QString& out);
void appendHtmlRow(QString& out, const std::vector<std::optional<QString>>& row, bool header = false);
void endHtmlTable(QString& out);
// The same block as an HTML table, as spreadsheets read it; headers (none when empty) as the first row.
QString toHtmlTable(const CellBlock& block, const QStringList& headers = {});

// Text as toTabSeparated writes it (and as spreadsheets do) back into rows of fields; one line break
// at the end is no row of its own. Rows may differ in length.
std::vector<QStringList> parseTabSeparated(const QString& text);

}  // namespace grid
