#include "pattern_match.h"

#include "grid/text_match.h"

#include <QList>

#include <cstdint>
#include <cstring>

namespace grid {

namespace {

constexpr char32_t lowerAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The classic walk that goes back to the last `*` on a mismatch: linear for the patterns people type.
template <typename At>
bool fits(const std::u32string& tokens, std::size_t length, At at, char32_t anyRun, char32_t anyOne) {
    std::size_t p = 0, s = 0, star = std::u32string::npos, resume = 0;
    const std::size_t m = tokens.size();
    while (s < length) {
        if (p < m && tokens[p] == anyRun) {
            star = p++;
            resume = s;
        } else if (p < m && (tokens[p] == anyOne || tokens[p] == at(s))) {
            ++p;
            ++s;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (p < m && tokens[p] == anyRun) ++p;
    return p == m;
}

}  // namespace

bool PatternMatch::isPattern(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

PatternMatch::PatternMatch(const QString& pattern, bool matchCase) : matchCase_(matchCase) {
    const QList<uint> points = (matchCase ? pattern : pattern.toCaseFolded()).toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c == '\\' && i + 1 < points.size() && (points[i + 1] == '*' || points[i + 1] == '?' || points[i + 1] == '\\')) {
            tokens_.push_back(points[++i]);
        } else if (c == '*') {
            // Two in a row ask no more than one.
            if (tokens_.empty() || tokens_.back() != kAnyRun) tokens_.push_back(kAnyRun);
            continue;
        } else if (c == '?') {
            tokens_.push_back(kAnyOne);
            continue;
        } else {
            tokens_.push_back(c);
        }
        if (tokens_.back() >= 0x80) asciiLiterals_ = false;
    }
}

bool PatternMatch::operator()(std::string_view cell) const {
    if (isAscii(cell)) {
        // An ASCII cell folds to ASCII: a character of the pattern that is not ASCII is not in it.
        if (!asciiLiterals_) return false;
        const char* bytes = cell.data();
        if (matchCase_)
            return fits(tokens_, cell.size(), [bytes](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); },
                        kAnyRun, kAnyOne);
        return fits(tokens_, cell.size(),
                    [bytes](std::size_t i) { return lowerAscii(static_cast<unsigned char>(bytes[i])); }, kAnyRun, kAnyOne);
    }
    const QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    const QList<uint> points = (matchCase_ ? text : text.toCaseFolded()).toUcs4();
    cell_.assign(points.begin(), points.end());
    return fits(tokens_, cell_.size(), [this](std::size_t i) { return cell_[i]; }, kAnyRun, kAnyOne);
}

}  // namespace grid
