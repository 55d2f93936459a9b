#include "odbc/core/environment.h"

#include <dlfcn.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "odbc/core/text.h"

namespace odbc {

namespace {

constexpr std::size_t kMaxSmallBuffer = std::numeric_limits<SQLSMALLINT>::max();

// Most DSN names fit (ODBC's own limit was 32); a longer one costs one more pass over the list.
constexpr std::size_t kListBufferChars = 64;

std::u16string_view terminated(const std::u16string& buffer, SQLSMALLINT reported) {
    std::size_t n = std::char_traits<char16_t>::length(buffer.data());
    if (reported >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(reported));
    return std::u16string_view(buffer.data(), n);
}

// SQLite counts every allocation under one process-wide lock, several times a row the driver
// reads, and nothing here asks for the counts; once threads exist each count is a locked
// instruction pair. It can only be turned off before the library first starts, so before any
// connection; the library stays loaded so the setting outlives a driver being unloaded.
void skipSqliteMemoryCounts() {
    static const bool once = [] {
        void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        using Config = int (*)(int, ...);
        const auto config = reinterpret_cast<Config>(dlsym(library, "sqlite3_config"));
        constexpr int kConfigMemStatus = 9;  // SQLITE_CONFIG_MEMSTATUS
        // Refused (SQLITE_MISUSE) when the library has already started: nothing changes then.
        return config && config(kConfigMemStatus, 0) == 0;
    }();
    (void)once;
}

}  // namespace

Environment::Environment() {
    skipSqliteMemoryCounts();
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_);
    if (!SQL_SUCCEEDED(rc)) {
        // A failed allocation leaves no handle to read diagnostics from.
        handle_ = SQL_NULL_HENV;
        allocation_.rc = rc;
        allocation_.diagnostics.push_back({"HY001", 0, "the ODBC environment could not be allocated"});
        return;
    }
    rc = SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    allocation_ = Result::of(rc, SQL_HANDLE_ENV, handle_);
    if (!allocation_.ok()) {
        SQLFreeHandle(SQL_HANDLE_ENV, handle_);
        handle_ = SQL_NULL_HENV;
    }
}

Environment::~Environment() { free(); }

Environment::Environment(Environment&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      allocation_(std::move(other.allocation_)),
      listStart_(other.listStart_),
      listPosition_(other.listPosition_) {}

Environment& Environment::operator=(Environment&& other) noexcept {
    if (this != &other) {
        free();
        handle_ = std::exchange(other.handle_, nullptr);
        allocation_ = std::move(other.allocation_);
        listStart_ = other.listStart_;
        listPosition_ = other.listPosition_;
    }
    return *this;
}

Result Environment::free() {
    if (handle_ == SQL_NULL_HENV) return {};
    Result result = Result::of(SQLFreeHandle(SQL_HANDLE_ENV, handle_), SQL_HANDLE_ENV, handle_);
    // A refused free (HY010: connections still allocated) keeps the handle so it is not leaked.
    if (result.ok() || result.rc == SQL_INVALID_HANDLE) handle_ = SQL_NULL_HENV;
    return result;
}

Result Environment::dataSource(SQLUSMALLINT direction, std::string& name, std::string& description) {
    if (handle_ == SQL_NULL_HENV) return Result::noHandle("environment");
    if (direction != SQL_FETCH_NEXT) {
        listStart_ = direction;
        listPosition_ = 0;
    }
    std::size_t capacity = kListBufferChars;
    for (;;) {
        // Both buffers have one size: unixODBC 2.3.11 terminates a cut description at the name
        // buffer's length, which writes past a shorter description buffer.
        std::u16string nameBuffer(capacity, u'\0');
        std::u16string descriptionBuffer(capacity, u'\0');
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const auto size = static_cast<SQLSMALLINT>(capacity);
        SQLRETURN rc = SQLDataSourcesW(handle_, direction, sqlText(nameBuffer), size, &nameLength,
                                       sqlText(descriptionBuffer), size, &descriptionLength);
        Result result = Result::of(rc, SQL_HANDLE_ENV, handle_);
        if (!result.ok()) return result;
        const std::size_t needed = std::max<std::size_t>(std::max<SQLSMALLINT>(nameLength, descriptionLength), 0);
        if (needed + 1 < capacity || capacity >= kMaxSmallBuffer) {
            ++listPosition_;
            name = fromDriverManagerText(terminated(nameBuffer, nameLength));
            description = fromDriverManagerText(terminated(descriptionBuffer, descriptionLength));
            return result;
        }
        capacity = std::min(std::max(needed + 1, capacity * 2), kMaxSmallBuffer);
        direction = listStart_;
        for (std::size_t i = 0; i < listPosition_; ++i) {
            rc = SQLDataSourcesW(handle_, direction, nullptr, 0, nullptr, nullptr, 0, nullptr);
            direction = SQL_FETCH_NEXT;
            if (!SQL_SUCCEEDED(rc)) return Result::of(rc, SQL_HANDLE_ENV, handle_);
        }
    }
}

std::string Environment::driverLibraryOf(std::string_view dsn) {
    std::string name, driver;
    // The first of a name listed twice is the user's, which the driver manager takes too.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST; dataSource(direction, name, driver).ok(); direction = SQL_FETCH_NEXT) {
        if (name == dsn) {
            const std::string library = driverLibrary(driver);
            return library.empty() ? driver : library;
        }
    }
    return {};
}

std::string Environment::driverLibrary(std::string_view driver) {
    if (handle_ == SQL_NULL_HENV) return {};
    // Attributes come as "key=value" entries, each ended by a NUL, the list by a second one.
    std::u16string description(kMaxSmallBuffer, u'\0');
    std::u16string attributes(kMaxSmallBuffer, u'\0');
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLSMALLINT descriptionLength = 0, attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(handle_, direction, sqlText(description), kMaxSmallBuffer, &descriptionLength,
                                         sqlText(attributes), kMaxSmallBuffer, &attributesLength);
        if (!SQL_SUCCEEDED(rc)) return {};
        if (fromDriverManagerText(terminated(description, descriptionLength)) != driver) continue;
        const std::size_t end = std::min<std::size_t>(std::max<SQLSMALLINT>(attributesLength, 0), attributes.size());
        for (std::size_t at = 0; at < end;) {
            std::size_t stop = attributes.find(u'\0', at);
            if (stop == std::u16string::npos || stop > end) stop = end;
            const std::string entry = fromDriverManagerText(std::u16string_view(attributes).substr(at, stop - at));
            const std::string_view key = std::string_view(entry).substr(0, entry.find('='));
            if (key.size() == 6 && key.size() < entry.size() &&
                std::equal(key.begin(), key.end(), "driver", [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
                return entry.substr(7);
            at = stop + 1;
        }
        return {};
    }
}

}  // namespace odbc
