#include "connection_lost.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace odbc {

namespace {

// Drivers that report a dropped connection as a general error (HY000): psqlODBC after the backend
// went away, MariaDB Connector/ODBC with the client library's error numbers. Only there: the same
// words in the server's own error about a name (42P01 for a table called so) say nothing of the
// connection.
constexpr std::array<std::string_view, 8> kPhrases = {
    "server closed the connection unexpectedly", "the connection has been lost", "no connection to the server",
    "could not send data to server",             "connection reset by peer",     "lost connection to",
    "server has gone away",                      "terminating connection",
};
constexpr std::array<SQLINTEGER, 4> kMariaDbCodes = {2006, 2013, 2055, 1927};
// PostgreSQL ends the session with these (pg_terminate_backend, a shutdown, a crash of another
// backend); 57014, a cancelled statement, leaves it open.
constexpr std::array<std::string_view, 3> kSessionEnded = {"57P01", "57P02", "57P03"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

bool connectionLost(const Result& result) {
    if (result.ok() || result.noData()) return false;
    for (const DiagRecord& record : result.diagnostics) {
        const std::string& state = record.sqlstate;
        if (state.rfind("08", 0) == 0) return true;
        if (std::find(kSessionEnded.begin(), kSessionEnded.end(), state) != kSessionEnded.end()) return true;
        if (!state.empty() && state.rfind("HY", 0) != 0) continue;
        if (std::find(kMariaDbCodes.begin(), kMariaDbCodes.end(), record.nativeError) != kMariaDbCodes.end()) return true;
        const std::string message = lower(record.message);
        for (std::string_view phrase : kPhrases)
            if (message.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace odbc
