#include "value.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace grid {

namespace {

struct TypeName {
    int type;
    const char* name;
};

const TypeName kTypeNames[] = {
    {SQL_CHAR, "char"},           {SQL_VARCHAR, "varchar"},     {SQL_LONGVARCHAR, "longvarchar"},
    {SQL_WCHAR, "wchar"},         {SQL_WVARCHAR, "wvarchar"},   {SQL_WLONGVARCHAR, "wlongvarchar"},
    {SQL_DECIMAL, "decimal"},     {SQL_NUMERIC, "numeric"},     {SQL_SMALLINT, "smallint"},
    {SQL_INTEGER, "integer"},     {SQL_REAL, "real"},           {SQL_FLOAT, "float"},
    {SQL_DOUBLE, "double"},       {SQL_BIT, "bit"},             {SQL_TINYINT, "tinyint"},
    {SQL_BIGINT, "bigint"},       {SQL_BINARY, "binary"},       {SQL_VARBINARY, "varbinary"},
    {SQL_LONGVARBINARY, "longvarbinary"}, {SQL_TYPE_DATE, "date"}, {SQL_TYPE_TIME, "time"},
    {SQL_TYPE_TIMESTAMP, "timestamp"}, {SQL_GUID, "guid"},      {SQL_DATE, "date2"},
    {SQL_TIME, "time2"},          {SQL_TIMESTAMP, "timestamp2"},
};

// Long text is cut for the cell; the editor and the buffers keep all of it.
constexpr std::size_t kDisplayBytes = 2048;
constexpr std::size_t kDisplayBinaryBytes = 16;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

struct Decimal {
    bool negative = false;
    std::string_view whole;     // no leading zeros
    std::string_view fraction;  // no trailing zeros
};

std::optional<Decimal> parseDecimal(std::string_view s) {
    s = trimmed(s);
    Decimal d;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        d.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    for (std::string_view part : {whole, fraction})
        if (!std::all_of(part.begin(), part.end(), isDigit))
            return std::nullopt;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    d.whole = whole;
    d.fraction = fraction;
    if (whole.empty() && fraction.empty())
        d.negative = false;  // -0 is 0
    return d;
}

// A number in decimal with or without an exponent ("1.5", "-2.50e3"), read so that any two compare
// exactly however each is written: sign, the significant digits and the power of ten of the first.
struct Scientific {
    int sign = 0;            // -1, 0 or 1; zero has no digits
    std::string_view whole;  // significant digits: whole (no leading zeros) then fraction
    std::string_view fraction;
    long long magnitude = 0;  // the value is 0.<digits> times ten to this

    char digit(std::size_t i) const {
        return i < whole.size() ? whole[i] : i - whole.size() < fraction.size() ? fraction[i - whole.size()] : '0';
    }
    std::size_t digits() const { return whole.size() + fraction.size(); }
};

std::optional<Scientific> parseScientific(std::string_view s) {
    s = trimmed(s);
    std::string_view exponentText;
    if (const std::size_t e = s.find_first_of("eE"); e != std::string_view::npos) {
        exponentText = s.substr(e + 1);
        s = s.substr(0, e);
        if (exponentText.empty() || s.empty() || s.back() == ' ' || s.back() == '\t') return std::nullopt;
    }
    const std::optional<Decimal> d = parseDecimal(s);
    if (!d) return std::nullopt;
    long long exponent = 0;
    if (!exponentText.empty()) {
        const bool negative = exponentText.front() == '-';
        if (exponentText.front() == '-' || exponentText.front() == '+') exponentText.remove_prefix(1);
        if (exponentText.empty() || !std::all_of(exponentText.begin(), exponentText.end(), isDigit)) return std::nullopt;
        // Past this no value is told from the next; every one still has its one place.
        constexpr long long kLimit = 1'000'000'000'000LL;
        for (char c : exponentText) exponent = std::min(kLimit, exponent * 10 + (c - '0'));
        if (negative) exponent = -exponent;
    }
    Scientific n;
    if (d->whole.empty() && d->fraction.empty()) return n;
    n.sign = d->negative ? -1 : 1;
    n.whole = d->whole;
    n.fraction = d->fraction;
    n.magnitude = exponent + static_cast<long long>(n.whole.size());
    if (n.whole.empty()) {
        while (!n.fraction.empty() && n.fraction.front() == '0') {
            n.fraction.remove_prefix(1);
            --n.magnitude;
        }
    }
    return n;
}

int compareScientific(const Scientific& a, const Scientific& b) {
    if (a.sign != b.sign) return a.sign < b.sign ? -1 : 1;
    if (a.sign == 0) return 0;
    int magnitude = 0;
    if (a.magnitude != b.magnitude) {
        magnitude = a.magnitude < b.magnitude ? -1 : 1;
    } else {
        for (std::size_t i = 0, n = std::max(a.digits(), b.digits()); i < n && magnitude == 0; ++i)
            if (a.digit(i) != b.digit(i)) magnitude = a.digit(i) < b.digit(i) ? -1 : 1;
    }
    return a.sign * magnitude;
}

std::optional<double> parseDouble(std::string_view s) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

bool digitsAt(std::string_view s, std::size_t at, std::size_t count) {
    if (at + count > s.size()) return false;
    return std::all_of(s.begin() + at, s.begin() + at + count, isDigit);
}

bool fractionFrom(std::string_view s, std::size_t at) {
    if (at == s.size()) return true;
    return s[at] == '.' && at + 1 < s.size() && digitsAt(s, at + 1, s.size() - at - 1);
}

// Fixed-width forms only, so that text order is time order.
bool isCanonicalDate(std::string_view s) {
    return s.size() == 10 && digitsAt(s, 0, 4) && s[4] == '-' && digitsAt(s, 5, 2) && s[7] == '-' && digitsAt(s, 8, 2);
}
bool isCanonicalTime(std::string_view s) {
    return s.size() >= 8 && digitsAt(s, 0, 2) && s[2] == ':' && digitsAt(s, 3, 2) && s[5] == ':' && digitsAt(s, 6, 2) &&
           fractionFrom(s, 8);
}
bool isCanonicalTimestamp(std::string_view s) {
    return s.size() >= 19 && isCanonicalDate(s.substr(0, 10)) && (s[10] == ' ' || s[10] == 'T') &&
           isCanonicalTime(s.substr(11));
}

int byteOrder(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Values of the column's kind first, in their own order; any others after them, as text.
template <typename Key, typename Parse, typename Order>
int orderedBy(std::string_view a, std::string_view b, Parse parse, Order order) {
    const std::optional<Key> ka = parse(a), kb = parse(b);
    if (ka && kb) return order(*ka, *kb);
    if (ka) return -1;
    if (kb) return 1;
    return byteOrder(a, b);
}

QString hexPairs(std::string_view bytes, std::size_t limit) {
    static const char digits[] = "0123456789abcdef";
    QString out;
    const std::size_t n = std::min(bytes.size(), limit);
    out.reserve(static_cast<qsizetype>(n * 3));
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += QLatin1Char(' ');
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    return out;
}

std::optional<std::string> acceptTime(const QString& text, QString& error, const QString& shown) {
    // HH:MM, HH:MM:SS or HH:MM:SS.fraction
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = parts.size() == 2 || parts.size() == 3;
    int h = 0, m = 0, s = 0;
    QString fraction;
    if (ok) {
        h = parts[0].size() <= 2 ? parts[0].toInt(&ok) : -1;
        ok = ok && parts[1].size() == 2;
        if (ok) m = parts[1].toInt(&ok);
    }
    if (ok && parts.size() == 3) {
        QString sec = parts[2];
        const qsizetype dot = sec.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            fraction = sec.mid(dot + 1);
            sec = sec.left(dot);
            ok = !fraction.isEmpty() && std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
        }
        ok = ok && sec.size() == 2;
        if (ok) s = sec.toInt(&ok);
    }
    for (const QString& p : parts)
        ok = ok && std::all_of(p.begin(), p.end(), [](QChar c) { return (c.isDigit() && c.unicode() < 128) || c == '.'; });
    if (!ok || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
        error = QStringLiteral("'%1' is not a valid time: type it as hh:mm:ss.").arg(shown);
        return std::nullopt;
    }
    QString out = QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    if (!fraction.isEmpty()) out += QLatin1Char('.') + fraction;
    return out.toStdString();
}

std::optional<std::string> acceptDate(const QString& text, QString& error, const QString& shown) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (text.size() != 10 || !date.isValid()) {
        error = QStringLiteral("'%1' is not a valid date: type it as yyyy-mm-dd.").arg(shown);
        return std::nullopt;
    }
    return text.toStdString();
}

}  // namespace

ValueKind kindOfSqlType(int sqlType) {
    switch (sqlType) {
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
        return ValueKind::Integer;
    case SQL_DECIMAL: case SQL_NUMERIC:
        return ValueKind::Decimal;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return ValueKind::Float;
    case SQL_BIT:
        return ValueKind::Bit;
    case SQL_TYPE_DATE: case SQL_DATE:
        return ValueKind::Date;
    case SQL_TYPE_TIME: case SQL_TIME: case -154:  // SQL Server's time2
        return ValueKind::Time;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
        return ValueKind::Timestamp;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return ValueKind::Binary;
    default:
        return ValueKind::Text;
    }
}

bool isLongSqlType(int sqlType) {
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR || sqlType == SQL_LONGVARBINARY;
}

QString sqlTypeName(int sqlType) {
    for (const TypeName& t : kTypeNames)
        if (t.type == sqlType) return QString::fromLatin1(t.name);
    return {};
}

std::optional<int> sqlTypeFromName(QStringView name) {
    for (const TypeName& t : kTypeNames)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.type;
    bool ok = false;
    const int number = name.toInt(&ok);
    if (ok && number >= std::numeric_limits<short>::min() && number <= std::numeric_limits<short>::max())
        return number;
    return std::nullopt;
}

QString displayText(ValueKind kind, std::string_view bytes) {
    if (kind == ValueKind::Binary) {
        QString out = QStringLiteral("(binary, %1 bytes)").arg(bytes.size());
        if (!bytes.empty()) out += QLatin1Char(' ') + hexPairs(bytes, kDisplayBinaryBytes);
        if (bytes.size() > kDisplayBinaryBytes) out += QStringLiteral(" ...");
        return out;
    }
    if (bytes.size() <= kDisplayBytes) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::size_t cut = kDisplayBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(cut)) + QStringLiteral("...");
}

bool displayCutsText(std::string_view bytes) { return bytes.size() > kDisplayBytes; }

QString editText(ValueKind kind, std::string_view bytes) {
    if (kind == ValueKind::Binary) return hexPairs(bytes, bytes.size());
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<std::string> acceptInput(ValueKind kind, int sqlType, qulonglong size, int decimals,
                                       const QString& input, QString& error) {
    const QString text = kind == ValueKind::Text ? input : input.trimmed();
    const QString shown = text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
    switch (kind) {
    case ValueKind::Text:
        return text.toStdString();
    case ValueKind::Integer: {
        const std::string s = text.toStdString();
        std::string_view digits = s;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
            error = QStringLiteral("'%1' is not a whole number.").arg(shown);
            return std::nullopt;
        }
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        long long low = std::numeric_limits<long long>::min(), high = std::numeric_limits<long long>::max();
        if (sqlType == SQL_SMALLINT) low = -32768, high = 32767;
        if (sqlType == SQL_INTEGER) low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
        if (sqlType == SQL_TINYINT) low = -128, high = 255;  // signed or unsigned, the server decides
        const std::string normal = (negative && digits != "0" ? "-" : "") + std::string(digits);
        long long value = 0;
        const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
        if (ec != std::errc() || end != normal.data() + normal.size() || value < low || value > high) {
            error = QStringLiteral("%1 is out of range: the column takes whole numbers from %2 to %3.")
                        .arg(shown).arg(low).arg(high);
            return std::nullopt;
        }
        return normal;
    }
    case ValueKind::Decimal: {
        const std::string s = text.toStdString();
        const std::optional<Decimal> d = parseDecimal(s);
        if (!d) {
            error = QStringLiteral("'%1' is not a number.").arg(shown);
            return std::nullopt;
        }
        if (size > 0 && decimals >= 0 && size >= static_cast<qulonglong>(decimals) &&
            d->whole.size() > size - static_cast<qulonglong>(decimals)) {
            error = QStringLiteral("%1 is too large: the column takes at most %2 digits before the decimal point.")
                        .arg(shown).arg(size - static_cast<qulonglong>(decimals));
            return std::nullopt;
        }
        std::string normal = d->negative ? "-" : "";
        normal += d->whole.empty() ? "0" : std::string(d->whole);
        if (!d->fraction.empty()) normal += "." + std::string(d->fraction);
        return normal;
    }
    case ValueKind::Float: {
        const std::string s = text.toStdString();
        const std::optional<double> v = parseDouble(s);
        if (!v || !std::isfinite(*v)) {
            error = QStringLiteral("'%1' is not a number.").arg(shown);
            return std::nullopt;
        }
        return s.front() == '+' ? s.substr(1) : s;
    }
    case ValueKind::Bit: {
        const QString t = text.toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true")) return std::string("1");
        if (t == QLatin1String("0") || t == QLatin1String("false")) return std::string("0");
        error = QStringLiteral("'%1' is not 0 or 1.").arg(shown);
        return std::nullopt;
    }
    case ValueKind::Date:
        return acceptDate(text, error, shown);
    case ValueKind::Time:
        return acceptTime(text, error, shown);
    case ValueKind::Timestamp: {
        const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("[ T]")));
        const QString datePart = split < 0 ? text : text.left(split);
        const QString timePart = split < 0 ? QStringLiteral("00:00:00") : text.mid(split + 1).trimmed();
        QString ignored;
        const auto date = acceptDate(datePart, ignored, shown);
        const auto time = date ? acceptTime(timePart, ignored, shown) : std::nullopt;
        if (!date || !time) {
            error = QStringLiteral("'%1' is not a valid date and time: type it as yyyy-mm-dd hh:mm:ss.").arg(shown);
            return std::nullopt;
        }
        return *date + " " + *time;
    }
    case ValueKind::Binary: {
        QString hex = text;
        bool ok = true;
        if (hex.startsWith(QLatin1String("(binary"))) {
            // The cell's own "(binary, n bytes) ..." as it shows it; cut short, it holds no value.
            const qsizetype close = hex.indexOf(QLatin1Char(')'));
            ok = close >= 0;
            hex = hex.mid(close + 1);
        }
        hex.remove(QLatin1Char(' '));
        if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) hex = hex.mid(2);
        std::string bytes;
        // Hex digits only: QString::toInt would also take a sign, so "-1" would pass as ff.
        ok = ok && hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](QChar c) {
                      return c.unicode() < 128 && std::isxdigit(static_cast<unsigned char>(c.unicode()));
                  });
        for (qsizetype i = 0; ok && i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(hex.mid(i, 2).toInt(nullptr, 16)));
        if (!ok) {
            error = QStringLiteral("'%1' is not binary data: type pairs of hexadecimal digits, such as 00 ff 1a.").arg(shown);
            return std::nullopt;
        }
        return bytes;
    }
    }
    return text.toStdString();
}

namespace {

// A time of day as hh:mm:ss and the digits of its fraction of a second, trailing zeros left out.
struct ClockTime {
    std::string_view clock;
    std::string_view fraction;
};

std::optional<ClockTime> readClockTime(std::string_view s) {
    if (!isCanonicalTime(s)) return std::nullopt;
    ClockTime t{s.substr(0, 8), s.size() > 9 ? s.substr(9) : std::string_view()};
    while (!t.fraction.empty() && t.fraction.back() == '0') t.fraction.remove_suffix(1);
    return t;
}

int compareClockTimes(const ClockTime& a, const ClockTime& b) {
    if (const int c = byteOrder(a.clock, b.clock)) return c;
    // Digits after the point, compared from the left: "5" is .5, after "25".
    return byteOrder(a.fraction, b.fraction);
}

struct Moment {
    std::string_view date;
    ClockTime time;
};

std::optional<Moment> readMoment(std::string_view s) {
    if (isCanonicalDate(s)) return Moment{s, ClockTime{"00:00:00", {}}};
    if (!isCanonicalTimestamp(s)) return std::nullopt;
    const std::optional<ClockTime> t = readClockTime(s.substr(11));
    if (!t) return std::nullopt;
    return Moment{s.substr(0, 10), *t};
}

}  // namespace

// "-?[0-9]+" as most number cells are: its sign and its digits without leading zeros.
struct PlainInteger {
    bool negative;
    std::string_view digits;
};

std::optional<PlainInteger> plainInteger(std::string_view s) {
    PlainInteger n{!s.empty() && s.front() == '-', s};
    if (n.negative) n.digits.remove_prefix(1);
    if (n.digits.empty()) return std::nullopt;
    for (char c : n.digits)
        if (!isDigit(c)) return std::nullopt;
    while (n.digits.size() > 1 && n.digits.front() == '0') n.digits.remove_prefix(1);
    if (n.digits == "0") n.negative = false;
    return n;
}

std::optional<int> compareAsKind(ValueKind kind, std::string_view a, std::string_view b) {
    switch (kind) {
    case ValueKind::Integer: case ValueKind::Decimal: case ValueKind::Bit: {
        // A million cells ask this of one value: whole numbers without the general reading.
        if (const auto pa = plainInteger(a)) {
            if (const auto pb = plainInteger(b)) {
                if (pa->negative != pb->negative) return pa->negative ? -1 : 1;
                const int magnitude = pa->digits.size() != pb->digits.size()
                                          ? (pa->digits.size() < pb->digits.size() ? -1 : 1)
                                          : byteOrder(pa->digits, pb->digits);
                return pa->negative ? -magnitude : magnitude;
            }
        }
        const std::optional<Scientific> x = parseScientific(a), y = parseScientific(b);
        if (!x || !y) return std::nullopt;
        return compareScientific(*x, *y);
    }
    case ValueKind::Float: {
        const std::optional<double> x = parseDouble(a), y = parseDouble(b);
        if (!x || !y || std::isnan(*x) || std::isnan(*y)) return std::nullopt;
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    case ValueKind::Date:
        if (!isCanonicalDate(a) || !isCanonicalDate(b)) return std::nullopt;
        return byteOrder(a, b);
    case ValueKind::Time: {
        const std::optional<ClockTime> x = readClockTime(a), y = readClockTime(b);
        if (!x || !y) return std::nullopt;
        return compareClockTimes(*x, *y);
    }
    case ValueKind::Timestamp: {
        const std::optional<Moment> x = readMoment(a), y = readMoment(b);
        if (!x || !y) return std::nullopt;
        if (const int d = byteOrder(x->date, y->date)) return d;
        return compareClockTimes(x->time, y->time);
    }
    case ValueKind::Text: case ValueKind::Binary:
        return byteOrder(a, b);
    }
    return byteOrder(a, b);
}

std::optional<int> compareDecimalText(std::string_view a, std::string_view b) {
    const std::optional<Decimal> x = parseDecimal(a), y = parseDecimal(b);
    if (!x || !y) return std::nullopt;
    if (x->negative != y->negative) return x->negative ? -1 : 1;
    int magnitude = 0;
    if (x->whole.size() != y->whole.size())
        magnitude = x->whole.size() < y->whole.size() ? -1 : 1;
    else if (const int w = byteOrder(x->whole, y->whole); w != 0)
        magnitude = w;
    else
        magnitude = byteOrder(x->fraction, y->fraction);
    return x->negative ? -magnitude : magnitude;
}

int compareValues(ValueKind kind, std::string_view a, std::string_view b) {
    switch (kind) {
    case ValueKind::Integer: case ValueKind::Decimal: case ValueKind::Bit:
        // Exponent forms too, exactly: through double, "1e0" would tie with both 1 and 1.0000000000000000001
        // while those two differ, and a sort needs ties that are consistent.
        return orderedBy<Scientific>(a, b, parseScientific, compareScientific);
    case ValueKind::Float:
        // NaN after every number, as PostgreSQL orders it: compared as a double it ties with them all.
        return orderedBy<double>(a, b, parseDouble, [](double x, double y) {
            if (std::isnan(x) || std::isnan(y)) return int(std::isnan(x)) - int(std::isnan(y));
            return x < y ? -1 : (x > y ? 1 : 0);
        });
    case ValueKind::Date: case ValueKind::Time: case ValueKind::Timestamp: {
        auto canonical = [kind](std::string_view s) -> std::optional<std::string_view> {
            const bool fits = kind == ValueKind::Date ? isCanonicalDate(s)
                              : kind == ValueKind::Time ? isCanonicalTime(s)
                                                        : isCanonicalTimestamp(s) || isCanonicalDate(s);
            return fits ? std::optional<std::string_view>(s) : std::nullopt;
        };
        return orderedBy<std::string_view>(a, b, canonical, [](std::string_view x, std::string_view y) {
            // "T" and " " separate the same parts.
            if (x.size() > 10 && y.size() > 10) {
                if (const int d = byteOrder(x.substr(0, 10), y.substr(0, 10))) return d;
                return byteOrder(x.substr(11), y.substr(11));
            }
            return byteOrder(x, y);
        });
    }
    case ValueKind::Text: case ValueKind::Binary:
        return byteOrder(a, b);
    }
    return byteOrder(a, b);
}

}  // namespace grid
