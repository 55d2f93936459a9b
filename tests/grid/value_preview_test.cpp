// What a tooltip and the viewer's summary say of a value, counted on its bytes: characters (not
// bytes, not UTF-16 halves), lines (CR LF one break), where a long value is cut, and which bytes are
// a picture.
#include <QByteArray>

#include <gtest/gtest.h>

#include "grid/value_preview.h"

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

TEST(ValuePreview, TheSummaryCountsCharactersAndLinesOfTheValue) {
    struct Case {
        const char* name;
        grid::ValueKind kind;
        std::string bytes;
        const char* summary;
    };
    const Case cases[] = {
        {"a word", grid::ValueKind::Text, "Ann", "Text, 3 characters"},
        {"one character", grid::ValueKind::Text, "x", "Text, 1 character"},
        {"nothing", grid::ValueKind::Text, "", "Text, 0 characters"},
        {"accents are one character each", grid::ValueKind::Text, utf8(QStringLiteral("h\u00e9l\u00e8ne")), "Text, 6 characters"},
        {"an emoji is one character", grid::ValueKind::Text, utf8(QString::fromUcs4(U"a\U0001F600b")), "Text, 3 characters"},
        {"LF, CR LF and CR are one break each", grid::ValueKind::Text, "a\nb\r\nc\rd", "Text, 4 lines, 8 characters"},
        {"a number", grid::ValueKind::Decimal, "-12.50", "6 characters"},
        {"bytes", grid::ValueKind::Binary, std::string("\x00\x01\x02", 3), "Binary, 3 bytes"},
        {"one byte", grid::ValueKind::Binary, std::string("\xff", 1), "Binary, 1 byte"},
        {"a thousand bytes", grid::ValueKind::Binary, std::string(1234, 'x'), "Binary, 1,234 bytes"},
        {"a PNG's signature alone", grid::ValueKind::Binary, std::string("\x89PNG\r\n\x1a\n", 8), "PNG image, 8 bytes"},
        {"a JPEG's start", grid::ValueKind::Binary, std::string("\xff\xd8\xff\xe0", 4), "JPEG image, 4 bytes"},
        {"a GIF's start", grid::ValueKind::Binary, "GIF89a", "GIF image, 6 bytes"},
        {"GIF87a too", grid::ValueKind::Binary, "GIF87a", "GIF image, 6 bytes"},
        {"not quite a GIF", grid::ValueKind::Binary, "GIF88a", "Binary, 6 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid::valueSummary(c.kind, c.bytes), QString::fromUtf8(c.summary));
    }
}

TEST(ValuePreview, ATipIsTheWholeValueUntilItsCutSaysHowMuchThereIs) {
    const QString exactly = QString(grid::kTipChars, QLatin1Char('a'));
    EXPECT_EQ(grid::valueTip(grid::ValueKind::Text, utf8(exactly)), exactly) << "as long as a tip takes: whole";
    const QString longer = exactly + QLatin1Char('b');
    EXPECT_EQ(grid::valueTip(grid::ValueKind::Text, utf8(longer)),
              exactly + QStringLiteral("\n... cut short: the value holds 2,001 characters. View value shows it whole."));
    // Breaks come as LF whatever the value holds; the 30th line is the last shown.
    QStringList lines;
    for (int i = 1; i <= 31; ++i) lines << QString::number(i);
    const QString tip = grid::valueTip(grid::ValueKind::Text, utf8(lines.join(QStringLiteral("\r\n"))));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("1\n2\n3\n"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\n30\n... cut short: the value holds 113 characters on 31 lines.")))
        << tip.toStdString();
    EXPECT_EQ(grid::valueTip(grid::ValueKind::Text, utf8(lines.mid(0, 30).join(QLatin1Char('\r')))), lines.mid(0, 30).join(QLatin1Char('\n')));
    // An emoji across the cut is left out whole, never halved.
    const QString emoji = QString(grid::kTipChars - 1, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("zz");
    const QString cut = grid::valueTip(grid::ValueKind::Text, utf8(emoji));
    EXPECT_TRUE(cut.startsWith(QString(grid::kTipChars - 1, QLatin1Char('a')) + QStringLiteral("\n... cut short"))) << cut.left(40).toStdString();
    // Binary: the summary, then hex sixteen pairs to a line, the first 128 bytes of more.
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>(i));
    const QStringList binary = grid::valueTip(grid::ValueKind::Binary, bytes).split(QLatin1Char('\n'));
    ASSERT_EQ(binary.size(), 1 + 8 + 1);
    EXPECT_EQ(binary[0], QStringLiteral("Binary, 200 bytes"));
    EXPECT_EQ(binary[1], QStringLiteral("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"));
    EXPECT_EQ(binary[8], QStringLiteral("70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d 7e 7f"));
    EXPECT_EQ(binary[9], QStringLiteral("... cut short: the first 128 of 200 bytes. View value shows them all."));
    EXPECT_EQ(grid::valueTip(grid::ValueKind::Binary, {}), QStringLiteral("Binary, 0 bytes"));
}

}  // namespace
