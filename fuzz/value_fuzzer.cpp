// What a user types into a field (acceptInput) and how values compare (compareValues). The first byte
// picks the column; the rest is what was typed. Its first three lines are also compared as values
// a driver could have sent.
#include "fuzz_support.h"

#include <QDate>

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

#include "grid/value.h"

namespace {

using grid::ValueKind;

struct Column {
    char code;
    ValueKind kind;
    int sqlType;
    qulonglong size;
    int decimals;
};

const Column kColumns[] = {
    {'c', ValueKind::Text, SQL_VARCHAR, 20, 0},        {'w', ValueKind::Text, SQL_WLONGVARCHAR, 0, 0},
    {'i', ValueKind::Integer, SQL_INTEGER, 10, 0},     {'s', ValueKind::Integer, SQL_SMALLINT, 5, 0},
    {'t', ValueKind::Integer, SQL_TINYINT, 3, 0},      {'b', ValueKind::Integer, SQL_BIGINT, 19, 0},
    {'d', ValueKind::Decimal, SQL_DECIMAL, 10, 2},     {'n', ValueKind::Decimal, SQL_NUMERIC, 30, 10},
    {'N', ValueKind::Decimal, SQL_NUMERIC, 0, 0},      {'e', ValueKind::Decimal, SQL_DECIMAL, 3, 5},
    {'f', ValueKind::Float, SQL_DOUBLE, 15, 0},        {'r', ValueKind::Float, SQL_REAL, 7, 0},
    {'B', ValueKind::Bit, SQL_BIT, 1, 0},              {'D', ValueKind::Date, SQL_TYPE_DATE, 10, 0},
    {'T', ValueKind::Time, SQL_TYPE_TIME, 8, 0},       {'S', ValueKind::Timestamp, SQL_TYPE_TIMESTAMP, 26, 6},
    {'x', ValueKind::Binary, SQL_VARBINARY, 16, 0},
};

const Column& columnFor(unsigned char code) {
    for (const Column& c : kColumns)
        if (c.code == static_cast<char>(code)) return c;
    return kColumns[code % std::size(kColumns)];
}

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-?(0|[1-9][0-9]*)", never "-0".
bool canonicalInteger(std::string_view s) {
    if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
        if (s == "0") return false;
    }
    return digits(s) && (s.size() == 1 || s.front() != '0');
}

int number(std::string_view s) {
    int n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

bool validDate(std::string_view s) {
    return s.size() == 10 && digits(s.substr(0, 4)) && s[4] == '-' && digits(s.substr(5, 2)) && s[7] == '-' &&
           digits(s.substr(8, 2)) && QDate(number(s.substr(0, 4)), number(s.substr(5, 2)), number(s.substr(8, 2))).isValid();
}

bool validTime(std::string_view s) {
    if (s.size() < 8 || !digits(s.substr(0, 2)) || s[2] != ':' || !digits(s.substr(3, 2)) || s[5] != ':' ||
        !digits(s.substr(6, 2)))
        return false;
    if (number(s.substr(0, 2)) > 23 || number(s.substr(3, 2)) > 59 || number(s.substr(6, 2)) > 59) return false;
    return s.size() == 8 || (s[8] == '.' && digits(s.substr(9)));
}

QString hexOf(std::string_view bytes) {
    QString out;
    for (char c : bytes) out += QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    return out;
}

void checkKept(const Column& col, const QString& typed, const std::string& kept) {
    const std::string_view k = kept;
    const QString why = fuzz::shown(typed) + QStringLiteral(" kept as ") + fuzz::shown(k);
    switch (col.kind) {
    case ValueKind::Text:
        FUZZ_CHECK_SAYING(kept == typed.toStdString(), why);
        break;
    case ValueKind::Integer: {
        FUZZ_CHECK_SAYING(canonicalInteger(k), why);
        long long v = 0;
        const auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), v);
        FUZZ_CHECK_SAYING(ec == std::errc() && end == k.data() + k.size(), why);
        if (col.sqlType == SQL_SMALLINT) FUZZ_CHECK_SAYING(v >= -32768 && v <= 32767, why);
        if (col.sqlType == SQL_INTEGER) FUZZ_CHECK_SAYING(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(), why);
        if (col.sqlType == SQL_TINYINT) FUZZ_CHECK_SAYING(v >= -128 && v <= 255, why);
        break;
    }
    case ValueKind::Decimal: {
        const std::size_t dot = k.find('.');
        const std::string_view whole = k.substr(0, dot);
        FUZZ_CHECK_SAYING(canonicalInteger(whole) || whole == "-0", why);
        if (dot != std::string_view::npos) {
            FUZZ_CHECK_SAYING(digits(k.substr(dot + 1)) && k.back() != '0', why);
        } else {
            FUZZ_CHECK_SAYING(whole != "-0", why);
        }
        const std::size_t wholeDigits = whole.size() - (whole.front() == '-') - (whole == "0" || whole == "-0");
        if (col.size > 0 && col.size >= static_cast<qulonglong>(col.decimals))
            FUZZ_CHECK_SAYING(wholeDigits <= col.size - static_cast<qulonglong>(col.decimals), why);
        const std::string trimmed = typed.trimmed().toStdString();
        FUZZ_CHECK_SAYING(grid::compareDecimalText(k, trimmed) == 0, why);
        break;
    }
    case ValueKind::Float: {
        double v = 0;
        const auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), v);
        FUZZ_CHECK_SAYING(ec == std::errc() && end == k.data() + k.size() && std::isfinite(v), why);
        break;
    }
    case ValueKind::Bit:
        FUZZ_CHECK_SAYING(k == "0" || k == "1", why);
        break;
    case ValueKind::Date:
        FUZZ_CHECK_SAYING(validDate(k), why);
        break;
    case ValueKind::Time:
        FUZZ_CHECK_SAYING(validTime(k), why);
        break;
    case ValueKind::Timestamp:
        FUZZ_CHECK_SAYING(k.size() > 11 && validDate(k.substr(0, 10)) && k[10] == ' ' && validTime(k.substr(11)), why);
        break;
    case ValueKind::Binary: {
        // Only the pairs of hex digits were read: the prefix of the cell's own display, blanks and "0x" aside.
        QString hex = typed.trimmed();
        if (hex.startsWith(QLatin1String("(binary"))) hex = hex.mid(hex.indexOf(QLatin1Char(')')) + 1);
        hex.remove(QLatin1Char(' '));
        if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) hex = hex.mid(2);
        FUZZ_CHECK_SAYING(hex.toLower() == hexOf(k), why);
        break;
    }
    }
}

void checkInput(const Column& col, const QString& typed) {
    QString error;
    const auto kept = grid::acceptInput(col.kind, col.sqlType, col.size, col.decimals, typed, error);
    if (!kept) {
        FUZZ_CHECK(!error.isEmpty());
        return;
    }
    checkKept(col, typed, *kept);
    // What was kept is what the field shows next; taking it again changes nothing.
    const QString again = col.kind == ValueKind::Binary ? grid::editText(col.kind, *kept) : QString::fromStdString(*kept);
    const auto second = grid::acceptInput(col.kind, col.sqlType, col.size, col.decimals, again, error);
    FUZZ_CHECK_SAYING(second && *second == *kept, fuzz::shown(*kept) + QLatin1Char(' ') + error);
    if (col.kind == ValueKind::Binary && kept->size() <= 16) {
        const auto shown = grid::acceptInput(col.kind, col.sqlType, col.size, col.decimals,
                                             grid::displayText(col.kind, *kept), error);
        FUZZ_CHECK(shown && *shown == *kept);
    }
    FUZZ_CHECK(grid::compareValues(col.kind, *kept, *kept) == 0);
}

int sign(int c) { return (c > 0) - (c < 0); }

// A sort needs a strict weak order: irreflexive, antisymmetric, transitive, also in its ties.
void checkOrder(ValueKind kind, std::string_view a, std::string_view b, std::string_view c) {
    const auto cmp = [kind](std::string_view x, std::string_view y) { return sign(grid::compareValues(kind, x, y)); };
    const QString why = fuzz::shown(a) + QLatin1Char(' ') + fuzz::shown(b) + QLatin1Char(' ') + fuzz::shown(c);
    FUZZ_CHECK_SAYING(cmp(a, a) == 0, why);
    const int ab = cmp(a, b), ba = cmp(b, a), bc = cmp(b, c), ac = cmp(a, c);
    FUZZ_CHECK_SAYING(ab == -ba, why);
    if (ab <= 0 && bc <= 0) FUZZ_CHECK_SAYING(ac <= 0, why);
    if (ab == 0 && bc == 0) FUZZ_CHECK_SAYING(ac == 0, why);
    if (ab < 0 && bc < 0) FUZZ_CHECK_SAYING(ac < 0, why);
    const auto exact = grid::compareDecimalText(a, b);
    const auto back = grid::compareDecimalText(b, a);
    FUZZ_CHECK(exact.has_value() == back.has_value());
    if (exact) FUZZ_CHECK(*exact == -*back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Column& col = columnFor(data[0]);
    const std::string_view rest = fuzz::bytes(data + 1, size - 1);
    checkInput(col, fuzz::text(rest));
    const std::vector<std::string_view> values = fuzz::lines(rest);
    if (values.size() >= 2) {
        const std::string_view a = values[0], b = values[1], c = values.size() > 2 ? values[2] : values[0];
        for (const auto& [x, y, z] : {std::tuple(a, b, c), std::tuple(a, c, b), std::tuple(b, a, c),
                                      std::tuple(b, c, a), std::tuple(c, a, b), std::tuple(c, b, a)})
            checkOrder(col.kind, x, y, z);
    }
    return 0;
}
