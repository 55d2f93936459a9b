#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace odbc {

// unixODBC's SQLWCHAR is 2-byte UTF-16; wchar_t is 4 bytes on Linux and must never reach a W call.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be UTF-16");

// Malformed input never fails: each bad UTF-8 subsequence or lone surrogate becomes one U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
std::string toUtf8(const SQLWCHAR* text, std::size_t length);

// unixODBC's driver manager (2.3.11) turns the UTF-8 bytes of odbc.ini into SQLWCHAR one byte per
// unit and back the same way, so a DSN name it lists or looks up is in this form, not UTF-16.
std::u16string toDriverManagerText(std::string_view utf8);
// Reads a name the driver manager produced: bytes widened as above when they form UTF-8, else UTF-16.
std::string fromDriverManagerText(std::u16string_view text);

// The pointer the W entry points take for text held in a std::u16string.
inline SQLWCHAR* sqlText(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Text argument of a W call; nullopt passes a null pointer (catalog functions read it as "no restriction").
class WideArg {
public:
    explicit WideArg(const std::optional<std::string>& utf8);
    explicit WideArg(std::string_view utf8);
    SQLWCHAR* data();
    SQLSMALLINT smallLength() const;  // for calls whose lengths are SQLSMALLINT
    SQLINTEGER length() const;

private:
    std::optional<std::u16string> text_;
};

}  // namespace odbc
