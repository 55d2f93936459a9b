#pragma once

#include <QByteArray>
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

// The program's own form of a block, put on the clipboard beside the text: every cell NULL or its
// exact value, so that a paste inside the program keeps NULL apart from the empty string, which the
// text cannot. It is written a row at a time, as the other forms are.
inline constexpr char kCellsMimeType[] = "application/x-marvolent-cells";
void beginCells(QByteArray& out);
void appendCellsRow(QByteArray& out, const std::vector<std::optional<QString>>& row);
QByteArray toCells(const CellBlock& block);
// The block back; nullopt for bytes that are not a whole block of this form.
std::optional<CellBlock> parseCells(const QByteArray& bytes);
// The block the clipboard's own form holds when it is the one its text was written from: text
// that another program changed since is taken as text.
std::optional<CellBlock> ownCells(const QByteArray& bytes, const QString& text);

}  // namespace grid
