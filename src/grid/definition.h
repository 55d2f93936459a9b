#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "grid/value.h"

namespace grid {

// The definition text of a data grid, as SyntaxFromSQL writes it and Create reads it. It is a
// sequence of groups, one per line by convention, each a name and its attributes in parentheses:
//
//   Grid(Version=1)
//   Style(Type=Grid)                        Grid or Form
//   Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700)   labels and headers
//   ColumnStyle(Border=5)                   the fields; the style string's Column(...)
//   Retrieve(SQL='SELECT id,name FROM t')
//   Update(Table='t' Schema='' Catalog='' Key=PrimaryKey)
//   Column(Name='id' Type=integer Size=10 Decimals=0 Nullable=No Key=Yes)
//   Column(Name='name' Type=varchar Size=40 Decimals=0 Nullable=Yes Key=No)
//
// Names of groups and attributes are compared without case. A value is a bare word (no blank,
// parenthesis or quote) or text in single quotes where '' stands for one quote. "#" starts a comment
// that runs to the end of the line. Grid, Style, Retrieve and at least one Column are required; Text
// and ColumnStyle carry the style string's attributes as they were given. Without Update the grid
// is read-only. Column Type is an ODBC type name (sqlTypeName) or its number; Key=Yes marks the
// columns that identify a row for an update. Update Key tells where they came from: PrimaryKey,
// RowId (a unique index, or with Update RowId=rowid|_rowid_|oid SQLite's rowid, fetched with the rows
// and never shown) or AllColumns (every column that compares exactly). TableRowId names SQLite's rowid
// of a table that has one, keyed or not, by which a save finds the rows it inserted. RowVersion=xmin
// says the table's rows carry PostgreSQL's row version (a view's do not). WrittenOnly=Yes says the
// table has no trigger, rule, generated column or ON UPDATE default: an update changes only the
// columns it sets. Column Compare=No marks a type
// the server has no exact "=" for (PostgreSQL json, xml, geometric types).
// TypeChecked=No (left out when Yes) takes any typed value into the column. Stored=AsSent or
// Stored=Integers says what the server stores exactly as sent.
//
// The style string SyntaxFromSQL takes is written the same way: Style(Type=...) Text(...) Column(...).

enum class StyleType { Grid, Form };
enum class KeySource { PrimaryKey, RowId, AllColumns };

struct ColumnDef {
    QString name;
    int sqlType = 12;  // SQL_VARCHAR
    qulonglong size = 0;
    int decimals = 0;
    // SQL_NO_NULLS 0, SQL_NULLABLE 1, SQL_NULLABLE_UNKNOWN 2, as the driver described the column.
    int nullable = 2;
    bool key = false;
    // A typed value not of the column's type is refused as it is typed; off where the database keeps
    // any value (SQLite) or judges it itself, so the value goes to it as typed.
    bool typeChecked = true;
    bool comparable = true;  // the server compares its values exactly with "="
    // What the server is known to store exactly as a save sends it, so a save need not read it back
    // (SQLite's TEXT and BLOB affinity: anything; INTEGER affinity: whole numbers in plain form).
    enum class Stored : char { Unknown, AsSent, Integers };
    Stored stored = Stored::Unknown;

    ValueKind kind() const { return kindOfSqlType(sqlType); }
    bool operator==(const ColumnDef&) const = default;
};

using Attributes = std::vector<std::pair<QString, QString>>;

struct GridDefinition {
    StyleType style = StyleType::Grid;
    Attributes text;    // Font.Face, Font.Height (points), Font.Weight (700 bold), Alignment, Border
    Attributes column;  // Border (5: lowered), ...
    QString select;
    // Empty table: read-only.
    QString updateCatalog, updateSchema, updateTable;
    KeySource keySource = KeySource::AllColumns;
    // SQLite's name for the rowid, which the retrieval fetches after the columns; empty when the rows
    // are found by their columns.
    QString rowIdColumn;
    // SQLite's name for the rowid of the table, keyed or not, when it has one.
    QString tableRowId;
    // PostgreSQL's xmin, when the table's rows carry it.
    QString rowVersion;
    bool writtenOnly = false;
    std::vector<ColumnDef> columns;

    bool updatable() const { return !updateTable.isEmpty(); }
    // Index of the column with this name (exact first, then without case), or -1.
    int columnIndex(const QString& name) const;
    QString attribute(const Attributes& from, const QString& name) const;

    QString toText() const;
    bool operator==(const GridDefinition&) const = default;
};

// Reads a definition text; nullopt with the reason (and where) when it is not one. Any input is safe.
std::optional<GridDefinition> parseDefinition(QStringView text, QString& error);

// Reads a style string into style, text and column attributes of definition.
bool parseStyle(QStringView style, GridDefinition& definition, QString& error);

// One group of the notation: Name(Key=Value ...).
struct Group {
    QString name;
    Attributes attributes;
    int line = 1;
};
std::optional<std::vector<Group>> parseGroups(QStringView text, QString& error);
// A value as it must stand in the notation: bare when it is a plain word, quoted otherwise.
QString notationValue(const QString& value);

}  // namespace grid
