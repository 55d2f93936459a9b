#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// A property that fails is a finding like a crash: abort() makes libFuzzer keep the input.
#define FUZZ_CHECK(condition) \
    ((condition) ? void() : fuzz::fail(#condition, __FILE__, __LINE__, QString()))
#define FUZZ_CHECK_SAYING(condition, detail) \
    ((condition) ? void() : fuzz::fail(#condition, __FILE__, __LINE__, (detail)))

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line, const QString& detail) {
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, what);
    if (!detail.isEmpty()) std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The input cut at every "\n": several fields from one input, each still mutated as text.
inline std::vector<std::string_view> lines(std::string_view bytes) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t end = bytes.find('\n');
        out.push_back(bytes.substr(0, end));
        if (end == std::string_view::npos) return out;
        bytes.remove_prefix(end + 1);
    }
}

// Shown in a failed check, with what cannot be printed escaped.
inline QString shown(std::string_view bytes) {
    QString out = QStringLiteral("\"");
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') out += QLatin1Char(ch);
        else out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}
inline QString shown(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return shown(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace fuzz
