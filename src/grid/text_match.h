#pragma once

#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace grid {

// Whether every byte is ASCII, eight at a time: the common cell is short ASCII.
inline bool isAscii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) & 0x80) return false;
    return true;
}

// Whether a cell's UTF-8 bytes contain a text, with or without regard to case, as QString's
// case-insensitive contains() would say of the decoded cell. Made once per search and asked of
// millions of cells, it decodes a cell only when the cell holds non-ASCII bytes and the needle
// could be in it.
class TextMatch {
public:
    TextMatch() = default;
    TextMatch(const QString& needle, bool matchCase);

    bool empty() const { return needle_.isEmpty(); }
    const QString& needle() const { return needle_; }
    bool matchCase() const { return matchCase_; }
    bool operator()(std::string_view cell) const;

private:
    QString needle_;
    bool matchCase_ = false;
    // matchCase: the needle's UTF-8; otherwise its case folding, lower-cased when ASCII.
    std::string bytes_;
    bool asciiNeedle_ = false;
};

}  // namespace grid
