#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace odbc {

// A value as it may stand in an ODBC connection string: unchanged when plain, otherwise in braces with
// every "}" doubled, so no typed text can end the value early and add or change an attribute.
std::string connectValue(std::string_view value);

// The value of one attribute of an ODBC connection string (keys compare without case), with braces
// undone; nullopt when the attribute is absent or the string is malformed.
std::optional<std::string> connectAttribute(std::string_view connectString, std::string_view key);

}  // namespace odbc
