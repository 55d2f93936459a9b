#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace odbc {

// Characters that put a typed value (user id, password) into braces.
inline constexpr std::string_view kTypedValueSpecials = ";{}'= \t";
// Characters that put a data source name into braces. Drivers look up a braced DSN literally (psqlODBC
// finds no "{My Data}"), so names are braced only where they could otherwise end early.
inline constexpr std::string_view kDsnSpecials = ";{}";

// A value as it may stand in an ODBC connection string: unchanged when plain, otherwise in braces with
// every "}" doubled, so no text can end the value early and add or change an attribute.
std::string connectValue(std::string_view value, std::string_view specials = kTypedValueSpecials);

// The value of one attribute of an ODBC connection string (keys compare without case), with braces
// undone; nullopt when the attribute is absent or the string is malformed.
std::optional<std::string> connectAttribute(std::string_view connectString, std::string_view key);

// The connection string with a login timeout the drivers honour. SQL_ATTR_LOGIN_TIMEOUT is set as
// well, but MariaDB Connector/ODBC ignores it and waits forever on a server that accepts and never
// answers; its own CONN_TIMEOUT keyword works, and the other drivers pass it over. A timeout the string
// already names is kept.
std::string withLoginTimeout(std::string connectString, int seconds);

}  // namespace odbc
