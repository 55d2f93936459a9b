#include "definition.h"

#include <limits>

namespace grid {

namespace {

constexpr int kMaxColumns = 10000;

bool isNameChar(QChar c) { return (c.unicode() < 128 && c.isLetterOrNumber()) || c == '_' || c == '.'; }

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

std::optional<bool> yesNo(const QString& value) {
    if (same(value, "yes")) return true;
    if (same(value, "no")) return false;
    return std::nullopt;
}

QString keySourceName(KeySource k) {
    switch (k) {
    case KeySource::PrimaryKey: return QStringLiteral("PrimaryKey");
    case KeySource::RowId: return QStringLiteral("RowId");
    case KeySource::AllColumns: return QStringLiteral("AllColumns");
    }
    return {};
}

QString lineOf(const Group& g) { return QStringLiteral("line %1: ").arg(g.line); }

QString group(const QString& name, const Attributes& attributes) {
    QString out = name + QLatin1Char('(');
    bool first = true;
    for (const auto& [key, value] : attributes) {
        if (!first) out += QLatin1Char(' ');
        first = false;
        out += key + QLatin1Char('=') + notationValue(value);
    }
    return out + QStringLiteral(")\n");
}

QString quotedValue(const QString& value) {
    QString out = QStringLiteral("'");
    for (QChar c : value) {
        if (c == '\'') out += QLatin1Char('\'');
        out += c;
    }
    return out + QLatin1Char('\'');
}

bool readStyleGroup(const Group& g, GridDefinition& d, QString& error, bool& sawStyle) {
    if (sawStyle) {
        error = lineOf(g) + QStringLiteral("the style is given twice.");
        return false;
    }
    sawStyle = true;
    for (const auto& [key, value] : g.attributes) {
        if (!same(key, "type")) {
            error = lineOf(g) + QStringLiteral("Style has no attribute '%1'.").arg(key);
            return false;
        }
        if (same(value, "grid")) {
            d.style = StyleType::Grid;
        } else if (same(value, "form")) {
            d.style = StyleType::Form;
        } else {
            error = lineOf(g) + QStringLiteral("unknown style type '%1': Grid or Form.").arg(value);
            return false;
        }
    }
    return true;
}

}  // namespace

QString notationValue(const QString& value) {
    if (value.isEmpty()) return QStringLiteral("''");
    for (QChar c : value)
        if (!isNameChar(c) && c != '-' && c != '+') return quotedValue(value);
    return value;
}

std::optional<std::vector<Group>> parseGroups(QStringView text, QString& error) {
    std::vector<Group> groups;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    auto skip = [&] {
        while (i < n) {
            const QChar c = text[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (c == '#') {
                while (i < n && text[i] != '\n') ++i;
            } else {
                break;
            }
        }
    };
    auto fail = [&](const QString& why) {
        error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return std::nullopt;
    };
    auto found = [&] { return i < n ? QStringLiteral("'%1'").arg(text[i]) : QStringLiteral("the end"); };
    for (;;) {
        skip();
        if (i >= n) break;
        qsizetype start = i;
        while (i < n && isNameChar(text[i])) ++i;
        if (i == start) return fail(QStringLiteral("expected a name, found %1.").arg(found()));
        Group g;
        g.name = text.mid(start, i - start).toString();
        g.line = line;
        skip();
        if (i >= n || text[i] != '(') return fail(QStringLiteral("expected '(' after %1, found %2.").arg(g.name, found()));
        ++i;
        for (;;) {
            skip();
            if (i >= n) return fail(QStringLiteral("%1( is never closed.").arg(g.name));
            if (text[i] == ')') {
                ++i;
                break;
            }
            start = i;
            while (i < n && isNameChar(text[i])) ++i;
            if (i == start) return fail(QStringLiteral("expected an attribute name in %1, found %2.").arg(g.name, found()));
            QString key = text.mid(start, i - start).toString();
            skip();
            if (i >= n || text[i] != '=') return fail(QStringLiteral("expected '=' after %1, found %2.").arg(key, found()));
            ++i;
            skip();
            QString value;
            if (i < n && text[i] == '\'') {
                ++i;
                for (;;) {
                    if (i >= n) return fail(QStringLiteral("the quoted value of %1 is never closed.").arg(key));
                    if (text[i] == '\'') {
                        if (i + 1 < n && text[i + 1] == '\'') {
                            value += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    value += text[i++];
                }
            } else {
                start = i;
                while (i < n && !text[i].isSpace() && text[i] != ')' && text[i] != '(' && text[i] != '\'' &&
                       text[i] != '=' && text[i] != '#')
                    ++i;
                if (i == start) return fail(QStringLiteral("expected a value for %1, found %2.").arg(key, found()));
                value = text.mid(start, i - start).toString();
            }
            g.attributes.emplace_back(std::move(key), std::move(value));
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

int GridDefinition::columnIndex(const QString& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return static_cast<int>(i);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

QString GridDefinition::attribute(const Attributes& from, const QString& name) const {
    for (const auto& [key, value] : from)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QString GridDefinition::toText() const {
    QString out = group(QStringLiteral("Grid"), {{QStringLiteral("Version"), QStringLiteral("1")}});
    out += group(QStringLiteral("Style"), {{QStringLiteral("Type"), style == StyleType::Form ? QStringLiteral("Form") : QStringLiteral("Grid")}});
    if (!text.empty()) out += group(QStringLiteral("Text"), text);
    if (!column.empty()) out += group(QStringLiteral("ColumnStyle"), column);
    out += QStringLiteral("Retrieve(SQL=") + quotedValue(select) + QStringLiteral(")\n");
    if (updatable()) {
        out += QStringLiteral("Update(Table=%1 Schema=%2 Catalog=%3 Key=%4%5%6%7%8)\n")
                   .arg(quotedValue(updateTable), quotedValue(updateSchema), quotedValue(updateCatalog),
                        keySourceName(keySource), rowIdColumn.isEmpty() ? QString() : QStringLiteral(" RowId=") + rowIdColumn,
                        tableRowId.isEmpty() ? QString() : QStringLiteral(" TableRowId=") + tableRowId,
                        rowVersion.isEmpty() ? QString() : QStringLiteral(" RowVersion=") + rowVersion,
                        writtenOnly ? QStringLiteral(" WrittenOnly=Yes") : QString());
    }
    for (const ColumnDef& c : columns) {
        const QString type = sqlTypeName(c.sqlType);
        out += QStringLiteral("Column(Name=%1 Type=%2 Size=%3 Decimals=%4 Nullable=%5 Key=%6%7)\n")
                   .arg(quotedValue(c.name), type.isEmpty() ? QString::number(c.sqlType) : type)
                   .arg(c.size)
                   .arg(c.decimals)
                   .arg(c.nullable == 0 ? QStringLiteral("No") : c.nullable == 1 ? QStringLiteral("Yes") : QStringLiteral("Unknown"),
                        c.key ? QStringLiteral("Yes") : QStringLiteral("No"),
                        QString(c.typeChecked ? QString() : QStringLiteral(" TypeChecked=No")) +
                            (c.comparable ? QString() : QStringLiteral(" Compare=No")) +
                            (c.stored == ColumnDef::Stored::AsSent     ? QStringLiteral(" Stored=AsSent")
                             : c.stored == ColumnDef::Stored::Integers ? QStringLiteral(" Stored=Integers")
                                                                       : QString()));
    }
    return out;
}

bool parseStyle(QStringView style, GridDefinition& definition, QString& error) {
    QString why;
    const auto groups = parseGroups(style, why);
    if (!groups) {
        error = QStringLiteral("The style is not understood: %1").arg(why);
        return false;
    }
    bool sawStyle = false;
    for (const Group& g : *groups) {
        if (same(g.name, "style")) {
            if (!readStyleGroup(g, definition, why, sawStyle)) {
                error = QStringLiteral("The style is not understood: %1").arg(why);
                return false;
            }
        } else if (same(g.name, "text")) {
            definition.text.insert(definition.text.end(), g.attributes.begin(), g.attributes.end());
        } else if (same(g.name, "column")) {
            definition.column.insert(definition.column.end(), g.attributes.begin(), g.attributes.end());
        } else {
            error = QStringLiteral("The style is not understood: %1%2 is not one of Style, Text, Column.")
                        .arg(lineOf(g), g.name);
            return false;
        }
    }
    return true;
}

std::optional<GridDefinition> parseDefinition(QStringView text, QString& error) {
    QString why;
    const auto groups = parseGroups(text, why);
    auto fail = [&](const QString& reason) {
        error = QStringLiteral("The grid definition is not valid: %1").arg(reason);
        return std::nullopt;
    };
    if (!groups) return fail(why);
    if (groups->empty()) return fail(QStringLiteral("it is empty."));
    GridDefinition d;
    bool sawGrid = false, sawStyle = false, sawRetrieve = false, sawUpdate = false;
    for (const Group& g : *groups) {
        const QString at = lineOf(g);
        auto unknown = [&](const QString& key) {
            return fail(at + QStringLiteral("%1 has no attribute '%2'.").arg(g.name, key));
        };
        if (same(g.name, "grid")) {
            if (sawGrid) return fail(at + QStringLiteral("Grid is given twice."));
            sawGrid = true;
            bool version = false;
            for (const auto& [key, value] : g.attributes) {
                if (!same(key, "version")) return unknown(key);
                if (value != QLatin1String("1")) return fail(at + QStringLiteral("version %1 is not supported.").arg(value));
                version = true;
            }
            if (!version) return fail(at + QStringLiteral("Grid needs a Version."));
        } else if (same(g.name, "style")) {
            if (!readStyleGroup(g, d, why, sawStyle)) return fail(why);
        } else if (same(g.name, "text")) {
            d.text.insert(d.text.end(), g.attributes.begin(), g.attributes.end());
        } else if (same(g.name, "columnstyle")) {
            d.column.insert(d.column.end(), g.attributes.begin(), g.attributes.end());
        } else if (same(g.name, "retrieve")) {
            if (sawRetrieve) return fail(at + QStringLiteral("Retrieve is given twice."));
            sawRetrieve = true;
            for (const auto& [key, value] : g.attributes) {
                if (!same(key, "sql")) return unknown(key);
                d.select = value;
            }
            if (d.select.trimmed().isEmpty()) return fail(at + QStringLiteral("Retrieve needs the SQL of a SELECT."));
        } else if (same(g.name, "update")) {
            if (sawUpdate) return fail(at + QStringLiteral("Update is given twice."));
            sawUpdate = true;
            for (const auto& [key, value] : g.attributes) {
                if (same(key, "table")) {
                    d.updateTable = value;
                } else if (same(key, "schema")) {
                    d.updateSchema = value;
                } else if (same(key, "catalog")) {
                    d.updateCatalog = value;
                } else if (same(key, "rowid")) {
                    // Becomes part of every retrieval's SELECT: only SQLite's own names for the rowid.
                    if (!same(value, "rowid") && !same(value, "_rowid_") && !same(value, "oid"))
                        return fail(at + QStringLiteral("RowId is rowid, _rowid_ or oid, not '%1'.").arg(value));
                    d.rowIdColumn = value.toLower();
                } else if (same(key, "tablerowid")) {
                    // Sent in the SQL of a save: only SQLite's own names for the rowid.
                    if (!same(value, "rowid") && !same(value, "_rowid_") && !same(value, "oid"))
                        return fail(at + QStringLiteral("TableRowId is rowid, _rowid_ or oid, not '%1'.").arg(value));
                    d.tableRowId = value.toLower();
                } else if (same(key, "rowversion")) {
                    if (!same(value, "xmin")) return fail(at + QStringLiteral("RowVersion is xmin, not '%1'.").arg(value));
                    d.rowVersion = value.toLower();
                } else if (same(key, "writtenonly")) {
                    if (!same(value, "yes") && !same(value, "no")) return fail(at + QStringLiteral("WrittenOnly is Yes or No, not '%1'.").arg(value));
                    d.writtenOnly = same(value, "yes");
                } else if (same(key, "key")) {
                    if (same(value, "primarykey")) d.keySource = KeySource::PrimaryKey;
                    else if (same(value, "rowid")) d.keySource = KeySource::RowId;
                    else if (same(value, "allcolumns")) d.keySource = KeySource::AllColumns;
                    else return fail(at + QStringLiteral("unknown Key '%1': PrimaryKey, RowId or AllColumns.").arg(value));
                } else {
                    return unknown(key);
                }
            }
            if (d.updateTable.isEmpty()) return fail(at + QStringLiteral("Update needs a Table."));
        } else if (same(g.name, "column")) {
            if (d.columns.size() >= kMaxColumns) return fail(at + QStringLiteral("more than %1 columns.").arg(kMaxColumns));
            ColumnDef c;
            bool typed = false;
            for (const auto& [key, value] : g.attributes) {
                bool ok = true;
                if (same(key, "name")) {
                    c.name = value;
                } else if (same(key, "type")) {
                    const auto type = sqlTypeFromName(value);
                    if (!type) return fail(at + QStringLiteral("unknown column type '%1'.").arg(value));
                    c.sqlType = *type;
                    typed = true;
                } else if (same(key, "size")) {
                    c.size = value.toULongLong(&ok);
                } else if (same(key, "decimals")) {
                    const int decimals = value.toInt(&ok);
                    ok = ok && decimals >= std::numeric_limits<short>::min() && decimals <= std::numeric_limits<short>::max();
                    c.decimals = decimals;
                } else if (same(key, "nullable")) {
                    if (same(value, "unknown")) {
                        c.nullable = 2;
                    } else {
                        const auto yes = yesNo(value);
                        ok = yes.has_value();
                        c.nullable = yes.value_or(false) ? 1 : 0;
                    }
                } else if (same(key, "key")) {
                    const auto yes = yesNo(value);
                    ok = yes.has_value();
                    c.key = yes.value_or(false);
                } else if (same(key, "typechecked")) {
                    const auto yes = yesNo(value);
                    ok = yes.has_value();
                    c.typeChecked = yes.value_or(true);
                } else if (same(key, "compare")) {
                    const auto yes = yesNo(value);
                    ok = yes.has_value();
                    c.comparable = yes.value_or(true);
                } else if (same(key, "stored")) {
                    ok = same(value, "assent") || same(value, "integers");
                    c.stored = same(value, "assent") ? ColumnDef::Stored::AsSent : ColumnDef::Stored::Integers;
                } else {
                    return unknown(key);
                }
                if (!ok) return fail(at + QStringLiteral("'%1' is not a valid %2.").arg(value, key));
            }
            if (c.name.isEmpty()) return fail(at + QStringLiteral("a Column needs a Name."));
            if (!typed) return fail(at + QStringLiteral("column %1 needs a Type.").arg(c.name));
            d.columns.push_back(std::move(c));
        } else {
            return fail(at + QStringLiteral("'%1' is not a part of a grid definition.").arg(g.name));
        }
    }
    if (!sawGrid) return fail(QStringLiteral("it does not start with Grid(Version=1)."));
    if (!sawStyle) return fail(QStringLiteral("it has no Style."));
    if (!sawRetrieve) return fail(QStringLiteral("it has no Retrieve(SQL=...)."));
    if (d.columns.empty()) return fail(QStringLiteral("it has no Column."));
    return d;
}

}  // namespace grid
