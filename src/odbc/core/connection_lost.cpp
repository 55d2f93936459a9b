#include "connection_lost.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace odbc {

namespace {

// Drivers that report a dropped connection as HY000: psqlODBC after the backend went away,
// MariaDB Connector/ODBC with the client library's error numbers.
constexpr std::array<std::string_view, 8> kPhrases = {
    "server closed the connection unexpectedly", "the connection has been lost", "no connection to the server",
    "could not send data to server",             "connection reset by peer",     "lost connection to",
    "server has gone away",                      "terminating connection",
};
constexpr std::array<SQLINTEGER, 4> kMariaDbCodes = {2006, 2013, 2055, 1927};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

bool connectionLost(const Result& result) {
    if (result.ok() || result.noData()) return false;
    for (const DiagRecord& record : result.diagnostics) {
        if (record.sqlstate.rfind("08", 0) == 0) return true;
        if (std::find(kMariaDbCodes.begin(), kMariaDbCodes.end(), record.nativeError) != kMariaDbCodes.end() &&
            record.sqlstate.rfind("HY", 0) == 0)
            return true;
        const std::string message = lower(record.message);
        for (std::string_view phrase : kPhrases)
            if (message.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace odbc
