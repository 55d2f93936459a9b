#include "filter_condition.h"

#include "grid/text_match.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstring>

#include "grid/cell_text.h"

namespace grid {

namespace {

struct Operator {
    const char* text;
    FilterCondition::Test test;
};

// Two-character operators first: "<=" is not "<" and a value "=".
const Operator kOperators[] = {
    {"<=", FilterCondition::Test::LessOrEqual}, {">=", FilterCondition::Test::GreaterOrEqual},
    {"<>", FilterCondition::Test::NotEqual},    {"!=", FilterCondition::Test::NotEqual},
    {"<", FilterCondition::Test::Less},         {">", FilterCondition::Test::Greater},
    {"=", FilterCondition::Test::Equal},
};

constexpr unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

int byteOrder(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string utf8(const QString& s) { return s.toStdString(); }

// Case folded as TextMatch folds: one character to one; ASCII lower-cased.
std::string folded(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
        return out;
    }
    return utf8(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded());
}

// The order of a cell, folded, against a value already folded.
int foldedOrder(std::string_view cell, std::string_view value) {
    if (!isAscii(cell)) return byteOrder(folded(cell), value);
    const std::size_t n = std::min(cell.size(), value.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = lowerAscii(static_cast<unsigned char>(cell[i]));
        const auto b = static_cast<unsigned char>(value[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return cell.size() == value.size() ? 0 : (cell.size() < value.size() ? -1 : 1);
}

std::string_view withoutPadding(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool isNumberKind(ValueKind k) {
    return k == ValueKind::Integer || k == ValueKind::Decimal || k == ValueKind::Float || k == ValueKind::Bit;
}

// SQL's habit of = NULL: NULL is no value to compare with.
const QString kNullIsNoValue = QStringLiteral("NULL is no value to compare with: type is null, or is not null.");
bool isNullWord(const QString& value) { return value.trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) == 0; }

QString cut(const QString& value) { return value.size() > 40 ? value.left(40) + QStringLiteral("...") : value; }

// A value in the form a column's cells are compared with it, and the kind compared as; nullopt when
// the column's type does not take it.
struct TypedValue {
    ValueKind kind;
    std::string value;
};

std::optional<std::string> accepted(ValueKind kind, const QString& value) {
    QString ignored;
    return acceptInput(kind, 0, 0, 0, value, ignored);
}

std::optional<TypedValue> typedValue(ValueKind kind, const QString& value) {
    const std::string text = utf8(value.trimmed());
    switch (kind) {
    case ValueKind::Text:
        return TypedValue{kind, utf8(value)};
    case ValueKind::Integer: case ValueKind::Decimal: case ValueKind::Bit:
        // Any number: "> 2.5" asks something of whole numbers too.
        if (compareAsKind(ValueKind::Decimal, text, text)) return TypedValue{kind, text};
        if (kind == ValueKind::Bit)
            if (auto bit = accepted(ValueKind::Bit, value)) return TypedValue{kind, *bit};
        return std::nullopt;
    case ValueKind::Float:
        if (compareAsKind(ValueKind::Float, text, text)) return TypedValue{kind, text};
        return std::nullopt;
    case ValueKind::Date:
        if (auto date = accepted(ValueKind::Date, value)) return TypedValue{kind, *date};
        // A date and time asked of dates: the dates are midnights.
        if (auto moment = accepted(ValueKind::Timestamp, value)) return TypedValue{ValueKind::Timestamp, *moment};
        return std::nullopt;
    case ValueKind::Time:
        if (auto time = accepted(ValueKind::Time, value)) return TypedValue{kind, *time};
        return std::nullopt;
    case ValueKind::Timestamp:
        if (auto moment = accepted(ValueKind::Timestamp, value)) return TypedValue{kind, *moment};
        return std::nullopt;
    case ValueKind::Binary:
        if (auto bytes = accepted(ValueKind::Binary, value)) return TypedValue{kind, *bytes};
        return std::nullopt;
    }
    return std::nullopt;
}

QString unsuitable(const ColumnDef& column, const QString& value) {
    const QString v = cut(value.trimmed());
    if (isNullWord(v)) return kNullIsNoValue;
    switch (column.kind()) {
    case ValueKind::Integer: case ValueKind::Decimal: case ValueKind::Float:
        return QStringLiteral("%1 holds numbers: '%2' is not a number.").arg(column.name, v);
    case ValueKind::Bit:
        return QStringLiteral("%1 holds 0 or 1: '%2' is neither.").arg(column.name, v);
    case ValueKind::Date:
        return QStringLiteral("%1 holds dates: '%2' is not a date (yyyy-mm-dd).").arg(column.name, v);
    case ValueKind::Time:
        return QStringLiteral("%1 holds times: '%2' is not a time (hh:mm:ss).").arg(column.name, v);
    case ValueKind::Timestamp:
        return QStringLiteral("%1 holds dates and times: '%2' is not a date and time (yyyy-mm-dd hh:mm:ss).").arg(column.name, v);
    case ValueKind::Binary:
        return QStringLiteral("%1 holds binary data: '%2' is not pairs of hexadecimal digits (00 ff 1a).").arg(column.name, v);
    case ValueKind::Text:
        break;
    }
    return {};
}

// What kind of value a text reads as, for every column: the kinds of the columns it is compared in.
enum class ValueClass { Number, Moment, Time, Other };

ValueClass classOf(const QString& value) {
    const std::string text = utf8(value.trimmed());
    if (compareAsKind(ValueKind::Decimal, text, text)) return ValueClass::Number;
    if (accepted(ValueKind::Timestamp, value)) return ValueClass::Moment;
    if (accepted(ValueKind::Time, value)) return ValueClass::Time;
    return ValueClass::Other;
}

bool inClass(ValueKind kind, ValueClass c) {
    switch (c) {
    case ValueClass::Number: return isNumberKind(kind);
    case ValueClass::Moment: return kind == ValueKind::Date || kind == ValueKind::Timestamp;
    case ValueClass::Time: return kind == ValueKind::Time;
    case ValueClass::Other: return kind == ValueKind::Text;
    }
    return false;
}

// The value after an operator: blanks around it dropped, single quotes around it taken off.
QString operand(const QString& rest) {
    const QString v = rest.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
        return v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return v;
}

}  // namespace

std::optional<FilterCondition> FilterCondition::read(const QString& text, bool matchCase, const std::vector<ColumnDef>& columns,
                                                     int column, QString& why) {
    FilterCondition c;
    if (text.isEmpty()) return c;
    c.text_ = text;
    c.matchCase_ = matchCase;
    c.columns_.resize(columns.size());
    const bool one = column > 0 && static_cast<std::size_t>(column) <= columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column& k = c.columns_[i];
        k.asked = !one || i == static_cast<std::size_t>(column - 1);
        k.kind = columns[i].kind();
        k.binary = k.kind == ValueKind::Binary;
        k.padded = columns[i].sqlType == SQL_CHAR || columns[i].sqlType == SQL_WCHAR;
        k.definition = columns[i];
    }

    const QString trimmed = text.trimmed();
    const QString words = trimmed.simplified().toLower();
    if (words == QLatin1String("is null") || words == QLatin1String("is not null")) {
        c.test_ = words == QLatin1String("is null") ? Test::IsNull : Test::IsNotNull;
        return c;
    }
    const Operator* op = nullptr;
    for (const Operator& o : kOperators)
        if (trimmed.startsWith(QLatin1String(o.text))) {
            op = &o;
            break;
        }
    if (!op) {
        if (PatternMatch::isPattern(text)) {
            c.test_ = Test::Pattern;
            c.pattern_ = PatternMatch(text, matchCase);
        } else {
            c.test_ = Test::Contains;
            c.contains_ = TextMatch(text, matchCase);
        }
        return c;
    }

    c.test_ = op->test;
    const QString opText = QLatin1String(op->text);
    const QString rest = trimmed.mid(opText.size());
    if (rest.trimmed().isEmpty()) {
        why = QStringLiteral("Type a value after %1.").arg(opText);
        return std::nullopt;
    }
    const QString value = operand(rest);
    const bool equality = c.test_ == Test::Equal || c.test_ == Test::NotEqual;

    // The columns compared, each with the value in its form.
    auto take = [&](std::size_t i) -> bool {
        Column& k = c.columns_[i];
        if (std::optional<TypedValue> typed = typedValue(k.kind, value)) {
            k.kind = typed->kind;
            k.value = std::move(typed->value);
            return true;
        }
        return false;
    };
    if (one) {
        const auto i = static_cast<std::size_t>(column - 1);
        if (!take(i)) {
            // A column that keeps any value may hold this one as text; only its type orders it.
            if (!equality || columns[i].typeChecked) {
                why = unsuitable(columns[i], value);
                return std::nullopt;
            }
            c.columns_[i].asText = true;
            c.columns_[i].value = utf8(value);
        }
    } else {
        ValueClass vc = classOf(value);
        bool any = false;
        for (const ColumnDef& d : columns) any = any || inClass(d.kind(), vc);
        if (!any) vc = ValueClass::Other;
        any = false;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Column& k = c.columns_[i];
            k.asked = inClass(columns[i].kind(), vc) && take(i);
            any = any || k.asked;
        }
        if (!any) {
            why = isNullWord(value) ? kNullIsNoValue : QStringLiteral("No column takes a value like '%1'.").arg(cut(value));
            return std::nullopt;
        }
    }
    for (Column& k : c.columns_) {
        if (!k.asked) continue;
        const bool asText = k.asText || k.kind == ValueKind::Text;
        if (k.padded && asText) k.value = std::string(withoutPadding(k.value));
        if (asText && !matchCase) k.value = folded(k.value);
        if (equality && !k.definition.typeChecked && !asText) k.typed = matchCase ? utf8(value) : folded(utf8(value));
    }
    return c;
}

int FilterCondition::textOrder(std::string_view cell, std::string_view value) const {
    return matchCase_ ? byteOrder(cell, value) : foldedOrder(cell, value);
}

std::optional<int> FilterCondition::order(const Column& column, std::string_view cell) const {
    if (column.asText || column.kind == ValueKind::Text) return textOrder(cell, column.value);
    return compareAsKind(column.kind, cell, column.value);
}

bool FilterCondition::fits(std::size_t column, const std::string_view* cell) const {
    if (test_ == Test::IsNull) return cell == nullptr;
    if (test_ == Test::IsNotNull) return cell != nullptr;
    // NULL holds no text and compares with nothing.
    if (!cell || column >= columns_.size()) return false;
    const Column& k = columns_[column];
    if (test_ == Test::Contains || test_ == Test::Pattern) {
        std::string_view bytes = *cell;
        QByteArray shown;
        if (k.binary) {
            shown = cellDisplayText(k.definition, bytes).toUtf8();
            bytes = std::string_view(shown.constData(), static_cast<std::size_t>(shown.size()));
        } else if (test_ == Test::Pattern && k.padded) {
            bytes = withoutPadding(bytes);
        }
        return test_ == Test::Contains ? contains_(bytes) : pattern_(bytes);
    }
    const bool asText = k.asText || k.kind == ValueKind::Text;
    std::optional<int> o = order(k, k.padded && asText ? withoutPadding(*cell) : *cell);
    if (!o && k.typed) o = textOrder(*cell, *k.typed);
    if (!o) return test_ == Test::NotEqual;
    switch (test_) {
    case Test::Equal: return *o == 0;
    case Test::NotEqual: return *o != 0;
    case Test::Less: return *o < 0;
    case Test::LessOrEqual: return *o <= 0;
    case Test::Greater: return *o > 0;
    case Test::GreaterOrEqual: return *o >= 0;
    default: return false;
    }
}

bool FilterCondition::fitsAny(const std::string_view* cells, const bool* present) const {
    const std::size_t n = columns_.size();
    // A text or a pattern in any cell, the common filters, without the general dispatch per cell.
    if (test_ == Test::Contains || test_ == Test::Pattern) {
        const bool contains = test_ == Test::Contains;
        for (std::size_t c = 0; c < n; ++c) {
            const Column& k = columns_[c];
            if (!present[c] || !k.asked) continue;
            if (k.binary || (k.padded && !contains) ? fits(c, &cells[c]) : contains ? contains_(cells[c]) : pattern_(cells[c]))
                return true;
        }
        return false;
    }
    for (std::size_t c = 0; c < n; ++c)
        if (columns_[c].asked && fits(c, present[c] ? &cells[c] : nullptr)) return true;
    return false;
}

QString valueFilterText(const ColumnDef& column, const Value& value, bool out) {
    if (!value) return out ? QStringLiteral("is not null") : QStringLiteral("is null");
    const QString op = out ? QStringLiteral("<> ") : QStringLiteral("= ");
    if (column.kind() == ValueKind::Binary) {
        const QByteArray bytes(value->data(), static_cast<qsizetype>(value->size()));
        return op + QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
    }
    QString v = QString::fromStdString(*value);
    // Blanks at either end would be trimmed off, and a leading quote would be taken for quoting.
    if (v.isEmpty() || v.trimmed() != v || v.startsWith(QLatin1Char('\'')))
        v = QLatin1Char('\'') + v.replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
    return op + v;
}

}  // namespace grid
