// Text between the program and the drivers: UTF-8 from the program and the driver manager, UTF-16
// from the W entry points. The input is read both as UTF-8 and as UTF-16 (little endian).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "odbc/core/text.h"

#define TEXT_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace {

bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Well-formed UTF-16: every surrogate in a high-low pair.
bool wellFormed(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isSurrogate(s[i])) continue;
        if (s[i] > 0xDBFF || i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
        ++i;
    }
    return true;
}

// UTF-8 is well formed exactly when it survives the way there and back.
bool wellFormed(std::string_view s) { return odbc::toUtf8(odbc::toUtf16(s)) == s; }

void fromUtf8(std::string_view bytes) {
    const std::u16string wide = odbc::toUtf16(bytes);
    TEXT_CHECK(wellFormed(wide));
    TEXT_CHECK(wide.size() <= bytes.size());
    const std::string back = odbc::toUtf8(wide);
    TEXT_CHECK(wellFormed(back));
    TEXT_CHECK(odbc::toUtf16(back) == wide);
    if (back == bytes) {
        // What the driver manager takes and gives back for names in odbc.ini.
        TEXT_CHECK(odbc::fromDriverManagerText(odbc::toDriverManagerText(bytes)) == bytes);
    }
    // Every byte is either ASCII kept as it is or part of something that is not.
    std::size_t ascii = 0, kept = 0;
    for (char c : bytes) ascii += static_cast<unsigned char>(c) < 0x80;
    for (char16_t u : wide) kept += u < 0x80;
    TEXT_CHECK(ascii == kept);
}

void fromUtf16(std::string_view bytes) {
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    const std::string utf8 = odbc::toUtf8(wide);
    TEXT_CHECK(wellFormed(utf8));
    if (wellFormed(wide)) TEXT_CHECK(odbc::toUtf16(utf8) == wide);
    const std::string named = odbc::fromDriverManagerText(wide);
    TEXT_CHECK(wellFormed(named));
    odbc::WideArg arg{std::string_view(utf8)};
    TEXT_CHECK(arg.length() >= 0 && arg.smallLength() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fromUtf8(bytes);
    fromUtf16(bytes);
    return 0;
}
