// What a field accepts for each kind of column, how values compare, and how they are shown.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include "grid/value.h"
#include "qt_printers.h"

namespace {

using grid::ValueKind;

struct Input {
    ValueKind kind;
    int sqlType;
    qulonglong size;
    int decimals;
    const char* typed;
    std::optional<std::string> kept;  // nullopt: refused
};

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

TEST(Input, KeepsValuesThatFitTheColumnAndRefusesOthers) {
    const Input cases[] = {
        {ValueKind::Integer, SQL_INTEGER, 10, 0, " 42 ", "42"},
        {ValueKind::Integer, SQL_INTEGER, 10, 0, "-007", "-7"},
        {ValueKind::Integer, SQL_INTEGER, 10, 0, "+5", "5"},
        {ValueKind::Integer, SQL_INTEGER, 10, 0, "abc", std::nullopt},
        {ValueKind::Integer, SQL_INTEGER, 10, 0, "1.5", std::nullopt},
        {ValueKind::Integer, SQL_INTEGER, 10, 0, "2147483648", std::nullopt},
        {ValueKind::Integer, SQL_SMALLINT, 5, 0, "-32768", "-32768"},
        {ValueKind::Integer, SQL_SMALLINT, 5, 0, "32768", std::nullopt},
        {ValueKind::Integer, SQL_BIGINT, 19, 0, "9223372036854775807", "9223372036854775807"},
        {ValueKind::Integer, SQL_BIGINT, 19, 0, "9223372036854775808", std::nullopt},
        {ValueKind::Decimal, SQL_DECIMAL, 10, 2, "12345678.90", "12345678.9"},
        {ValueKind::Decimal, SQL_DECIMAL, 10, 2, "123456789.1", std::nullopt},
        {ValueKind::Decimal, SQL_DECIMAL, 10, 2, "-.5", "-0.5"},
        {ValueKind::Decimal, SQL_NUMERIC, 30, 10, "12345678901234567890.0123456789", "12345678901234567890.0123456789"},
        {ValueKind::Decimal, SQL_DECIMAL, 10, 2, "1e3", std::nullopt},
        {ValueKind::Decimal, SQL_DECIMAL, 10, 2, "1,5", std::nullopt},
        {ValueKind::Float, SQL_DOUBLE, 15, 0, "1.5e-3", "1.5e-3"},
        {ValueKind::Float, SQL_DOUBLE, 15, 0, "x1", std::nullopt},
        {ValueKind::Float, SQL_DOUBLE, 15, 0, "inf", std::nullopt},
        {ValueKind::Bit, SQL_BIT, 1, 0, "true", "1"},
        {ValueKind::Bit, SQL_BIT, 1, 0, "2", std::nullopt},
        {ValueKind::Date, SQL_TYPE_DATE, 10, 0, "2024-02-29", "2024-02-29"},
        {ValueKind::Date, SQL_TYPE_DATE, 10, 0, "2023-02-29", std::nullopt},
        {ValueKind::Date, SQL_TYPE_DATE, 10, 0, "2024-1-5", std::nullopt},
        {ValueKind::Date, SQL_TYPE_DATE, 10, 0, "yesterday", std::nullopt},
        {ValueKind::Time, SQL_TYPE_TIME, 8, 0, "9:05", "09:05:00"},
        {ValueKind::Time, SQL_TYPE_TIME, 8, 0, "23:59:59.25", "23:59:59.25"},
        {ValueKind::Time, SQL_TYPE_TIME, 8, 0, "24:00:00", std::nullopt},
        {ValueKind::Timestamp, SQL_TYPE_TIMESTAMP, 26, 6, "2024-01-31 13:45:00.5", "2024-01-31 13:45:00.5"},
        {ValueKind::Timestamp, SQL_TYPE_TIMESTAMP, 26, 6, "2024-01-31T13:45", "2024-01-31 13:45:00"},
        {ValueKind::Timestamp, SQL_TYPE_TIMESTAMP, 26, 6, "2024-01-31", "2024-01-31 00:00:00"},
        {ValueKind::Timestamp, SQL_TYPE_TIMESTAMP, 26, 6, "2024-13-01 00:00:00", std::nullopt},
        {ValueKind::Text, SQL_VARCHAR, 5, 0, "  spaced  ", "  spaced  "},
        {ValueKind::Text, SQL_WVARCHAR, 5, 0, "\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80"},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "00 ff 1A", bytes({0x00, 0xff, 0x1a})},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "(binary, 2 bytes) 00 ff", bytes({0x00, 0xff})},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "0x0aff", bytes({0x0a, 0xff})},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "0g", std::nullopt},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "abc", std::nullopt},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "-1", std::nullopt},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "(binary, 2 byte00 ff", std::nullopt},
        {ValueKind::Binary, SQL_VARBINARY, 10, 0, "00 +f", std::nullopt},
    };
    for (const Input& c : cases) {
        QString error;
        const auto kept = grid::acceptInput(c.kind, c.sqlType, c.size, c.decimals, QString::fromUtf8(c.typed), error);
        if (!c.kept) {
            EXPECT_FALSE(kept) << c.typed;
            EXPECT_FALSE(error.isEmpty()) << c.typed;
        } else {
            ASSERT_TRUE(kept) << c.typed << ": " << error.toStdString();
            EXPECT_EQ(*kept, *c.kept) << c.typed;
        }
    }
}

struct Order {
    ValueKind kind;
    const char* low;
    const char* high;
};

TEST(Compare, OrdersNumbersAsNumbersAndDatesAsDates) {
    const Order cases[] = {
        {ValueKind::Integer, "9", "10"},
        {ValueKind::Integer, "-10", "-9"},
        {ValueKind::Integer, "-1", "0"},
        {ValueKind::Integer, "99999999999999999999", "100000000000000000000"},
        {ValueKind::Decimal, "1.5", "1.50001"},
        {ValueKind::Decimal, "-2.5", "-2.25"},
        {ValueKind::Decimal, "12345678901234567890.1", "12345678901234567890.2"},
        {ValueKind::Float, "1e2", "101"},
        {ValueKind::Float, "-0.5", "0.25"},
        {ValueKind::Integer, "7", "abc"},  // a stray SQLite value after the numbers
        {ValueKind::Decimal, "1e0", "1.00000000000000000001"},
        {ValueKind::Decimal, "-1.5e-3", "-0.0001"},
        {ValueKind::Integer, "99", "1E2"},
        {ValueKind::Integer, "1e999999999999999999", "abc"},
        {ValueKind::Float, "Infinity", "NaN"},  // PostgreSQL's order
        {ValueKind::Float, "NaN", "x"},
        {ValueKind::Date, "2023-12-31", "2024-01-01"},
        {ValueKind::Timestamp, "2024-01-01 09:00:00", "2024-01-01T10:00:00"},
        {ValueKind::Timestamp, "2024-01-01 10:00:00", "2024-01-01 10:00:00.5"},
        {ValueKind::Timestamp, "2024-01-01 10:00:00.25", "2024-01-01 10:00:00.5"},
        {ValueKind::Time, "09:59:59", "10:00:00"},
        {ValueKind::Date, "2024-01-01", "12345"},
        {ValueKind::Text, "B", "a"},
        {ValueKind::Text, "a", "\xc3\xa9"},
    };
    for (const Order& c : cases) {
        EXPECT_LT(grid::compareValues(c.kind, c.low, c.high), 0) << c.low << " < " << c.high;
        EXPECT_GT(grid::compareValues(c.kind, c.high, c.low), 0) << c.high << " > " << c.low;
    }
    EXPECT_EQ(grid::compareValues(ValueKind::Decimal, "1.50", "1.5"), 0);
    EXPECT_EQ(grid::compareValues(ValueKind::Integer, "-0", "0"), 0);
    EXPECT_EQ(grid::compareValues(ValueKind::Decimal, "1e0", "1.0"), 0);
    EXPECT_EQ(grid::compareValues(ValueKind::Decimal, "0.0e5", "-0"), 0);
    EXPECT_EQ(grid::compareValues(ValueKind::Float, "NaN", "nan"), 0);
}

TEST(Display, ShowsBinaryAsAShortReadableForm) {
    EXPECT_EQ(grid::displayText(ValueKind::Binary, std::string("\x00\xff\x10", 3)), QStringLiteral("(binary, 3 bytes) 00 ff 10"));
    EXPECT_EQ(grid::displayText(ValueKind::Binary, ""), QStringLiteral("(binary, 0 bytes)"));
    const std::string twenty(20, '\x01');
    EXPECT_EQ(grid::displayText(ValueKind::Binary, twenty),
              QStringLiteral("(binary, 20 bytes) 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 ..."));
    EXPECT_EQ(grid::editText(ValueKind::Binary, std::string("\x00\xff", 2)), QStringLiteral("00 ff"));
}

TEST(Display, CutsLongTextOnACharacterBoundary) {
    std::string text(2047, 'a');
    text += "\xc3\xa9tail";
    const QString shown = grid::displayText(ValueKind::Text, text);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
    EXPECT_EQ(grid::editText(ValueKind::Text, text).size(), 2047 + 5);
}

}  // namespace
