#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace grid {

// Whether a cell's whole UTF-8 text fits a pattern: `*` stands for any run of characters, `?` for
// one character, and a backslash before `*`, `?` or a backslash takes that character as it is. With
// or without regard to case, folding one character to one as TextMatch does. Made once per filter
// and asked of millions of cells: an ASCII cell is matched on its bytes.
class PatternMatch {
public:
    PatternMatch() = default;
    PatternMatch(const QString& pattern, bool matchCase);

    // Whether text holds a `*` or a `?`, escaped or not: such a text is a pattern.
    static bool isPattern(const QString& text);

    bool operator()(std::string_view cell) const;

private:
    // Code points, with kAnyRun and kAnyOne for the wildcards.
    static constexpr char32_t kAnyRun = 0xFFFFFFFF;
    static constexpr char32_t kAnyOne = 0xFFFFFFFE;
    std::u32string tokens_;
    bool matchCase_ = false;
    // Every character the pattern names is ASCII (after folding): only then can an ASCII cell fit.
    bool asciiLiterals_ = true;
    mutable std::u32string cell_;
};

}  // namespace grid
