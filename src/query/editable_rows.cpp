#include "editable_rows.h"

#include <QSet>

#include <vector>

#include "grid/sql_text.h"
#include "query/sql_script.h"

namespace querysheet {

namespace {

const QString kNotTheOneRow = QStringLiteral(", so a change could not be saved to the one row meant.");

bool isPunct(const SqlToken& t, const char* text) { return t.kind == SqlToken::Punct && t.text == QLatin1String(text); }

bool isName(const SqlToken& t) {
    return t.kind == SqlToken::Quoted || (t.kind == SqlToken::Word && !t.text.front().isDigit() && !t.text.startsWith('$'));
}

// Functions whose value sums up many rows.
bool isAggregate(const SqlToken& t) {
    return anyIs(t, {"count", "sum", "avg", "min", "max", "group_concat", "string_agg", "array_agg", "json_agg",
                     "jsonb_agg", "json_group_array", "json_group_object", "json_arrayagg", "json_objectagg", "bool_and",
                     "bool_or", "every", "bit_and", "bit_or", "bit_xor", "stddev", "stddev_pop", "stddev_samp", "variance",
                     "var_pop", "var_samp", "total", "listagg", "median", "percentile_cont", "percentile_disc", "mode"});
}

QString shown(const QString& select, qsizetype begin, qsizetype end) {
    QString text = select.mid(begin, end - begin).simplified();
    if (text.size() > 40) text = text.left(39) + QChar(0x2026);
    return text;
}

// Why one item of the select list is no column of the table under its own name; empty when it is.
QString itemReason(const QString& select, const std::vector<SqlToken>& t, std::size_t first, std::size_t last) {
    std::size_t i = first;
    if (i <= last && t[i].is("all")) ++i;
    if (i > last) return {};
    if (i == last && isPunct(t[i], "*")) return {};
    // [q.]...name or [q.]*, then [AS] alias.
    std::size_t k = i;
    const SqlToken* name = nullptr;
    bool star = false;
    while (k <= last) {
        if (isName(t[k]) && !t[k].is("as")) {
            name = &t[k];
            ++k;
        } else if (isPunct(t[k], "*")) {
            star = true;
            ++k;
            break;
        } else {
            break;
        }
        if (k <= last && isPunct(t[k], ".")) {
            ++k;
            continue;
        }
        break;
    }
    const bool plain = (name || star) && (k > last || t[k].is("as") || isName(t[k]));
    if (plain && (k > last)) return {};
    if (plain && !star) {
        std::size_t a = k;
        if (t[a].is("as")) ++a;
        if (a == last && isName(t[a])) {
            const SqlToken& alias = t[a];
            const bool same = alias.kind == SqlToken::Quoted || name->kind == SqlToken::Quoted
                                  ? alias.text == name->text
                                  : alias.text.compare(name->text, Qt::CaseInsensitive) == 0;
            if (same) return {};
            return QStringLiteral("Read-only: the column %1 renames %2; a query's rows are edited under the table's own "
                                  "column names.")
                .arg(alias.text, name->text);
        }
    }
    for (std::size_t j = i; j + 1 <= last; ++j)
        if (isAggregate(t[j]) && isPunct(t[j + 1], "("))
            return QStringLiteral("Read-only: %1 is an aggregate, so these values are no row of the table.")
                .arg(shown(select, t[j].begin, t[last].end));
    return QStringLiteral("Read-only: the column %1 is computed, not read from the table.")
        .arg(shown(select, t[i].begin, t[last].end));
}

}  // namespace

QString tableAsWritten(const QString& select) {
    const std::optional<grid::FromTable> from = grid::singleTableOf(select);
    if (!from) return {};
    QStringList parts;
    for (const grid::NamePart& p : from->parts) parts << p.text;
    return parts.join(QLatin1Char('.'));
}

QString shapeReason(const QString& select, grid::Dbms dbms) {
    std::vector<SqlToken> t = sqlTokens(select, dbms);
    while (!t.empty() && isPunct(t.back(), ";")) t.pop_back();
    if (t.empty() || !t.front().is("select")) {
        if (!t.empty() && t.front().is("with"))
            return QStringLiteral("Read-only: the rows come from a WITH query, not straight from a table.");
        return QStringLiteral("Read-only: the statement is no SELECT of a table, so its rows belong to no table.");
    }
    std::size_t from = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        if (t[i].is("distinct") || (t[i].is("unique") && i == 1))
            return QStringLiteral("Read-only: SELECT DISTINCT merges equal rows, so a row here is no one row of the table.");
        if (t[i].is("from")) {
            from = i;
            break;
        }
    }
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        if (anyIs(t[i], {"union", "intersect", "except", "minus"}))
            return QStringLiteral("Read-only: the rows are combined from several SELECTs.");
        if (t[i].is("group") || t[i].is("having"))
            return QStringLiteral("Read-only: the rows are groups (GROUP BY), not rows of the table.");
    }
    if (from == 0) return QStringLiteral("Read-only: the values come from no table.");
    if (from + 1 < t.size() && isPunct(t[from + 1], "("))
        return QStringLiteral("Read-only: the rows come from a subquery, not straight from a table.");
    for (std::size_t i = from + 1; i < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        if (anyIs(t[i], {"where", "order", "limit", "offset", "fetch", "for", "window", "lock"})) break;
        if (anyIs(t[i], {"join", "natural", "cross"}) || isPunct(t[i], ","))
            return QStringLiteral("Read-only: the rows come from more than one table.");
    }
    if (!grid::singleTableOf(select)) return QStringLiteral("Read-only: the rows do not come from one table alone.");
    // The select list, item by item.
    std::size_t start = 1;
    for (std::size_t i = 1; i <= from; ++i) {
        if (i == from || (t[i].depth == 0 && isPunct(t[i], ","))) {
            if (i > start) {
                const QString why = itemReason(select, t, start, i - 1);
                if (!why.isEmpty()) return why;
            }
            start = i + 1;
        }
        if (t[i].depth == 0 && t[i].is("over"))
            return QStringLiteral("Read-only: a window function's values are computed, not read from the table.");
    }
    return {};
}

QString whyReadOnly(const QString& select, const grid::GridDefinition& shown, const TableFacts& table, grid::Dbms dbms) {
    const QString shape = shapeReason(select, dbms);
    if (!shape.isEmpty()) return shape;
    QSet<QString> seen;
    for (const grid::ColumnDef& c : shown.columns) {
        const QString name = c.name.toLower();
        if (seen.contains(name)) return QStringLiteral("Read-only: the column %1 is shown twice.").arg(c.name);
        seen.insert(name);
    }
    const QString name = tableAsWritten(select);
    // A word the list took for a column may be a value of the server's own (CURRENT_DATE, NULL).
    if (!table.columns.isEmpty()) {
        const auto isRowId = [&](const QString& column) {
            return table.hasRowId && QStringList{"rowid", "_rowid_", "oid"}.contains(column, Qt::CaseInsensitive);
        };
        for (const grid::ColumnDef& c : shown.columns)
            if (!table.columns.contains(c.name, Qt::CaseInsensitive) && !isRowId(c.name))
                return QStringLiteral("Read-only: the column %1 is computed, not read from the table.").arg(c.name);
    }
    if (table.view)
        return QStringLiteral("Read-only: %1 is a view; the rows of a query are edited where they come from one table "
                              "with its key.")
            .arg(name);
    const auto keyLeftOut = [&] {
        return QStringLiteral("Read-only: the key of %1 (%2) is not among the columns")
                   .arg(name, table.key.join(QStringLiteral(", "))) +
               kNotTheOneRow;
    };
    const auto noKey = [&] {
        return QStringLiteral("Read-only: nothing tells the rows of %1 apart (no primary key or unique index)").arg(name) +
               kNotTheOneRow;
    };
    if (!shown.updatable()) return table.key.isEmpty() ? noKey() : keyLeftOut();
    switch (shown.keySource) {
    case grid::KeySource::PrimaryKey: return {};
    case grid::KeySource::RowId:
        // A unique index among the columns, or SQLite's rowid: the rowid finds the row, and stands for
        // it where it is the table's key or the table has none.
        if (shown.rowIdColumn.isEmpty() || table.key.isEmpty() || table.rowIdIsKey) return {};
        return keyLeftOut();
    case grid::KeySource::AllColumns: return table.key.isEmpty() ? noKey() : keyLeftOut();
    }
    return {};
}

}  // namespace querysheet
