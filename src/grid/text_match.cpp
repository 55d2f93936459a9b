#include "text_match.h"

#include <cstdint>
#include <cstring>

namespace grid {

namespace {

constexpr unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// needle lower-cased ASCII, not empty.
bool containsAsciiNoCase(std::string_view hay, std::string_view needle) {
    if (hay.size() < needle.size()) return false;
    const auto first = static_cast<unsigned char>(needle[0]);
    const std::size_t last = hay.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (lowerAscii(static_cast<unsigned char>(hay[i])) != first) continue;
        std::size_t k = 1;
        while (k < needle.size() && lowerAscii(static_cast<unsigned char>(hay[i + k])) == static_cast<unsigned char>(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

}  // namespace

TextMatch::TextMatch(const QString& needle, bool matchCase) : needle_(needle), matchCase_(matchCase) {
    if (matchCase_) {
        bytes_ = needle_.toStdString();
        return;
    }
    bytes_ = needle_.toCaseFolded().toStdString();
    asciiNeedle_ = isAscii(bytes_);
    if (asciiNeedle_)
        for (char& c : bytes_) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
}

bool TextMatch::operator()(std::string_view cell) const {
    if (needle_.isEmpty()) return true;
    if (matchCase_) {
        if (cell.size() < bytes_.size()) return false;
        return cell.find(bytes_) != std::string_view::npos;
    }
    if (isAscii(cell)) {
        // An ASCII cell folds to ASCII: a needle that folds to anything else is not in it.
        return asciiNeedle_ && containsAsciiNoCase(cell, bytes_);
    }
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())).contains(needle_, Qt::CaseInsensitive);
}

}  // namespace grid
