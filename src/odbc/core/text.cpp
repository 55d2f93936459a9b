#include "odbc/core/text.h"

#include <limits>

namespace odbc {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

template <typename Int>
Int clampLength(std::size_t n) {
    return n > static_cast<std::size_t>(std::numeric_limits<Int>::max()) ? std::numeric_limits<Int>::max()
                                                                         : static_cast<Int>(n);
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The range of the second byte depends on the lead so that overlong forms, UTF-8 encoded
        // surrogates and values past U+10FFFF are rejected; a rejected run (the "maximal subpart")
        // yields a single U+FFFD, as Unicode recommends.
        int trail;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < trail; ++k, ++j) {
            if (j >= n || p[j] < lo || p[j] > hi) {
                good = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        appendUtf16(out, good ? cp : kReplacement);
        i = j;
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    const std::size_t n = utf16.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string toUtf8(const SQLWCHAR* text, std::size_t length) {
    if (text == nullptr) return {};
    return toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::u16string toDriverManagerText(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) out.push_back(c);
    return out;
}

std::string fromDriverManagerText(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t u : text) {
        if (u > 0xFF) return toUtf8(text);
        bytes.push_back(static_cast<char>(u));
    }
    if (toUtf8(toUtf16(bytes)) == bytes) return bytes;
    return toUtf8(text);
}

WideArg::WideArg(const std::optional<std::string>& utf8) {
    if (utf8) text_ = toUtf16(*utf8);
}

WideArg::WideArg(std::string_view utf8) : text_(toUtf16(utf8)) {}

SQLWCHAR* WideArg::data() { return text_ ? sqlText(*text_) : nullptr; }

SQLSMALLINT WideArg::smallLength() const { return text_ ? clampLength<SQLSMALLINT>(text_->size()) : 0; }

SQLINTEGER WideArg::length() const { return text_ ? clampLength<SQLINTEGER>(text_->size()) : 0; }

}  // namespace odbc
