#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "odbc/core/text.h"

namespace {

using odbc::toUtf16;
using odbc::toUtf8;

// glibc's iconv is the reference: an encoder written separately from the one under test.
std::string convert(const std::string& bytes, const char* from, const char* to, bool* ok = nullptr) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const bool converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (ok) *ok = converted;
    out.resize(out.size() - outLeft);
    return out;
}

std::u16string fromUtf16LeBytes(const std::string& bytes) {
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

bool isValidUtf8(const std::string& text) {
    bool ok = false;
    convert(text, "UTF-8", "UTF-16LE", &ok);
    return ok;
}

TEST(Text, EveryScalarValueMatchesTheReferenceBothWays) {
    std::string utf32;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        for (int shift = 0; shift < 32; shift += 8) utf32.push_back(static_cast<char>((cp >> shift) & 0xFF));
    }
    const std::string utf8 = convert(utf32, "UTF-32LE", "UTF-8");
    const std::u16string utf16 = fromUtf16LeBytes(convert(utf32, "UTF-32LE", "UTF-16LE"));
    ASSERT_GT(utf16.size(), 0x10FFFFu - 0x800u);
    EXPECT_TRUE(toUtf16(utf8) == utf16);
    EXPECT_TRUE(toUtf8(utf16) == utf8);
}

struct Utf8Case {
    const char* label;
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.label; }

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, Converts) { EXPECT_TRUE(toUtf16(GetParam().utf8) == GetParam().utf16) << GetParam().label; }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    ::testing::Values(
        Utf8Case{"empty", "", u""}, Utf8Case{"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        Utf8Case{"two-byte", "\xC3\xA9", u"\u00E9"}, Utf8Case{"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        Utf8Case{"non-BMP becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        Utf8Case{"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        Utf8Case{"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        Utf8Case{"byte never used in UTF-8", "\xFF\xFE", u"\uFFFD\uFFFD"},
        Utf8Case{"lead cut by the end", "ab\xC3", u"ab\uFFFD"},
        Utf8Case{"lead followed by ASCII", "\xC3(", u"\uFFFD("},
        Utf8Case{"cut three-byte sequence is one replacement", "\xE2\x82z", u"\uFFFDz"},
        Utf8Case{"cut four-byte sequence is one replacement", "\xF0\x9F\x98", u"\uFFFD"},
        Utf8Case{"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"valid after invalid resynchronises", "\xE2\xF0\x9F\x98\x80", u"\uFFFD\xD83D\xDE00"}));

struct Utf16Case {
    const char* label;
    std::u16string utf16;
    std::string utf8;
};

void PrintTo(const Utf16Case& c, std::ostream* out) { *out << c.label; }

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, Converts) { EXPECT_EQ(toUtf8(GetParam().utf16), GetParam().utf8) << GetParam().label; }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      Utf16Case{"lone high at end", u"a\xD83D", "a\xEF\xBF\xBD"},
                      Utf16Case{"lone high before a letter", u"\xD83Dz", "\xEF\xBF\xBDz"},
                      Utf16Case{"lone low", u"\xDE00", "\xEF\xBF\xBD"},
                      Utf16Case{"pair in the wrong order", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Utf16Case{"two highs then a low", u"\xD83D\xD83D\xDE00",
                                "\xEF\xBF\xBD\xF0\x9F\x98\x80"}));

TEST(Text, ArbitraryBytesAlwaysBecomeValidTextThatIsStable) {
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> length(0, 40);
    // Biased toward bytes that start or continue multi-byte sequences, where the mistakes are.
    const unsigned char alphabet[] = {0x00, 'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                      0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFF};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int i = length(random); i > 0; --i) bytes.push_back(static_cast<char>(alphabet[pick(random)]));
        const std::string once = toUtf8(toUtf16(bytes));
        ASSERT_TRUE(isValidUtf8(once)) << "round " << round;
        ASSERT_EQ(toUtf8(toUtf16(once)), once) << "round " << round;
        if (isValidUtf8(bytes)) {
            ASSERT_EQ(once, bytes) << "round " << round;
        }
    }
}

TEST(Text, ArbitraryUnitsAlwaysBecomeValidText) {
    std::mt19937 random(7);
    const char16_t alphabet[] = {u'a', 0x00E9, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    for (int round = 0; round < 20000; ++round) {
        std::u16string units;
        for (int i = round % 17; i > 0; --i) units.push_back(alphabet[pick(random)]);
        ASSERT_TRUE(isValidUtf8(toUtf8(units))) << "round " << round;
    }
}

struct ManagerCase {
    const char* label;
    std::u16string units;
    std::string utf8;
};

void PrintTo(const ManagerCase& c, std::ostream* out) { *out << c.label; }

class DriverManagerText : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(DriverManagerText, Reads) { EXPECT_EQ(odbc::fromDriverManagerText(GetParam().units), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverManagerText,
    ::testing::Values(ManagerCase{"UTF-8 bytes widened one per unit", u"Caf\u00C3\u00A9", "Caf\xC3\xA9"},
                      ManagerCase{"real UTF-16 from another driver manager", u"\u20AC \u00E9", "\xE2\x82\xAC \xC3\xA9"},
                      ManagerCase{"Latin-1 that is not UTF-8", u"Caf\u00E9", "Caf\xC3\xA9"},
                      ManagerCase{"ASCII", u"Plain", "Plain"}));

TEST(Text, DriverManagerFormWidensEachByte) {
    EXPECT_TRUE(odbc::toDriverManagerText("\xC3\xA9") == u"\u00C3\u00A9");
    EXPECT_EQ(odbc::fromDriverManagerText(odbc::toDriverManagerText("Tëst ⚡")), "Tëst ⚡");
}

}  // namespace
