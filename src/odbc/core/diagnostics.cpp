#include "odbc/core/diagnostics.h"

#include <sqlucode.h>

#include <algorithm>
#include <array>
#include <limits>

#include "odbc/core/text.h"

namespace odbc {

namespace {

// Bounds the loop against a driver that never answers SQL_NO_DATA.
constexpr SQLSMALLINT kMaxRecords = 1000;

}  // namespace

std::vector<DiagRecord> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<DiagRecord> records;
    if (handle == SQL_NULL_HANDLE) return records;
    // psqlODBC sizes its records to the first buffer it is given and keeps 4095 bytes of a message,
    // so a first buffer this large gets each of its messages whole in one record.
    std::u16string message(4096, u'\0');
    for (SQLSMALLINT rec = 1; rec <= kMaxRecords; ++rec) {
        std::array<SQLWCHAR, 6> state{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc;
        for (;;) {
            length = 0;
            rc = SQLGetDiagRecW(handleType, handle, rec, state.data(), &native, sqlText(message),
                                static_cast<SQLSMALLINT>(message.size()), &length);
            // A cut message reports its whole length, so the record is read again into a larger buffer;
            // a driver that cuts without saying so fills the buffer, so a full buffer counts as cut too.
            const bool cut = rc == SQL_SUCCESS_WITH_INFO || length >= static_cast<SQLSMALLINT>(message.size()) - 1;
            if (!cut || message.size() >= static_cast<std::size_t>(std::numeric_limits<SQLSMALLINT>::max()))
                break;
            std::size_t wanted = std::max<std::size_t>(std::size_t(length) + 1, message.size() * 2);
            message.assign(std::min<std::size_t>(wanted, std::numeric_limits<SQLSMALLINT>::max()), u'\0');
        }
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        DiagRecord record;
        record.sqlstate = toUtf8(state.data(), std::char_traits<char16_t>::length(
                                                   reinterpret_cast<const char16_t*>(state.data())));
        record.nativeError = native;
        std::size_t chars = std::clamp<std::size_t>(length < 0 ? 0 : length, 0, message.size() - 1);
        // Some drivers report a length past the text they wrote; the terminator is the reliable end.
        chars = std::min(chars, std::char_traits<char16_t>::length(message.data()));
        record.message = toUtf8(std::u16string_view(message.data(), chars));
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace odbc
