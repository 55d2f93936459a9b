#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Every attribute of an ODBC connection string in order, keys as written and values with braces undone;
// nullopt when the string is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> connectAttributes(std::string_view connectString);

// True when the value can stand in a connection string only in braces. Not every driver honours them:
// the SQLite3 ODBC driver reads "UID={x;Database=/tmp/f}" as a user id and a database.
bool needsBraces(std::string_view value);

// The data source and login of a connection string that names nothing else: DSN, UID and PWD, each at
// most once, DSN present. nullopt for any other string.
struct DataSourceLogin {
    std::string dsn;
    std::string uid;
    std::string pwd;
};
std::optional<DataSourceLogin> dataSourceLoginOf(std::string_view connectString);

// How a connection string that may carry a typed user id or password goes to the driver.
enum class LoginRoute {
    // As it is, through SQLDriverConnect: no user id or password in it needs braces, or the driver
    // keeps braced values whole.
    DriverConnect,
    // Only a data source and a login, and a value needs braces (the name: only for ";", "{" or "}"):
    // the three go to SQLConnect as arguments of their own, which cannot carry attributes.
    Connect,
    // More than a data source, with a user id or password holding ";", "{" or "}", for a driver not
    // known to keep braced values whole.
    Refused,
    // A brace left open or an attribute without "=": drivers would each read it their own way.
    Malformed,
};
// driverKeepsBraces is asked only when a value needs braces.
LoginRoute loginRouteOf(std::string_view connectString, const std::function<bool()>& driverKeepsBraces);

// Whether a driver, named by its library, takes a braced login in a connection string rather than
// SQLConnect: MariaDB Connector/ODBC ignores SQL_ATTR_LOGIN_TIMEOUT, so through SQLConnect it can wait
// for good on a server that never answers, and it reads braced values whole ("}}" for "}").
bool prefersBracedLogin(std::string_view driverLibrary);

// The connection string with a login timeout the drivers honour. SQL_ATTR_LOGIN_TIMEOUT is set as
// well, but MariaDB Connector/ODBC ignores it and waits forever on a server that accepts and never
// answers; its own CONN_TIMEOUT keyword works, and the other drivers pass it over. A timeout the string
// already names is kept.
std::string withLoginTimeout(std::string connectString, int seconds);

}  // namespace odbc
