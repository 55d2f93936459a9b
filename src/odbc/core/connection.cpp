#include "odbc/core/connection.h"

#include <sqlucode.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "odbc/core/connect_string.h"
#include "odbc/core/environment.h"
#include "odbc/core/text.h"

namespace odbc {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Connection strings coming back are short; this leaves room for a driver that lists every keyword.
constexpr std::size_t kCompletedChars = 4096;

}  // namespace

Connection::Connection(Environment& env) {
    if (!env.valid()) {
        allocation_ = Result::noHandle("environment");
        return;
    }
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, env.handle(), &handle_);
    // A failed allocation posts its records on the environment.
    allocation_ = Result::of(rc, SQL_HANDLE_ENV, env.handle());
    if (!allocation_.ok()) handle_ = SQL_NULL_HDBC;
}

Connection::~Connection() { free(); }

namespace {
std::uint64_t nextSession() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
}  // namespace

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      allocation_(std::move(other.allocation_)),
      connected_(std::exchange(other.connected_, false)),
      session_(std::exchange(other.session_, 0)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        free();
        handle_ = std::exchange(other.handle_, nullptr);
        allocation_ = std::move(other.allocation_);
        connected_ = std::exchange(other.connected_, false);
        session_ = std::exchange(other.session_, 0);
    }
    return *this;
}

Result Connection::setLoginTimeout(SQLUINTEGER seconds) {
    return setAttribute(SQL_ATTR_LOGIN_TIMEOUT, seconds);
}

Result Connection::setAttribute(SQLINTEGER attribute, SQLULEN value) {
    if (!valid()) return Result::noHandle("connection");
    SQLRETURN rc = SQLSetConnectAttrW(handle_, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
    return Result::of(rc, SQL_HANDLE_DBC, handle_);
}

Result Connection::getAttribute(SQLINTEGER attribute, SQLULEN& value) {
    if (!valid()) return Result::noHandle("connection");
    value = 0;
    SQLRETURN rc = SQLGetConnectAttrW(handle_, attribute, &value, sizeof value, nullptr);
    return Result::of(rc, SQL_HANDLE_DBC, handle_);
}

Result Connection::connect(std::string_view dsn, std::string_view uid, std::string_view pwd) {
    if (!valid()) return Result::noHandle("connection");
    std::u16string user = toUtf16(uid);
    std::u16string password = toUtf16(pwd);
    auto attempt = [&](std::u16string name) {
        SQLRETURN rc = SQLConnectW(handle_, sqlText(name), static_cast<SQLSMALLINT>(name.size()), sqlText(user),
                                   static_cast<SQLSMALLINT>(user.size()), sqlText(password),
                                   static_cast<SQLSMALLINT>(password.size()));
        return Result::of(rc, SQL_HANDLE_DBC, handle_);
    };
    // unixODBC looks a DSN up by its bytes widened one per unit; a driver manager that reads real
    // UTF-16 finds no such name (IM002) and is asked again the proper way.
    Result result = attempt(toDriverManagerText(dsn));
    if (!result.ok() && !isAscii(dsn) && result.hasSqlstate("IM002")) result = attempt(toUtf16(dsn));
    // A refused second connect (08002) leaves the first one standing.
    if (result.ok()) {
        connected_ = true;
        session_ = nextSession();
    }
    return result;
}

Result Connection::driverConnect(std::string_view connectString, std::string* completed) {
    if (!valid()) return Result::noHandle("connection");
    std::u16string in = toUtf16(connectString);
    std::u16string out(completed ? kCompletedChars : 0, u'\0');
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnectW(handle_, nullptr, sqlText(in), static_cast<SQLSMALLINT>(in.size()),
                                     completed ? sqlText(out) : nullptr, static_cast<SQLSMALLINT>(out.size()),
                                     &outLength, SQL_DRIVER_NOPROMPT);
    Result result = Result::of(rc, SQL_HANDLE_DBC, handle_);
    if (result.ok()) {
        connected_ = true;
        session_ = nextSession();
    }
    if (completed) {
        std::size_t n = std::min<std::size_t>(std::max<SQLSMALLINT>(outLength, 0), out.size());
        n = std::min(n, std::char_traits<char16_t>::length(out.data()));
        *completed = result.ok() ? toUtf8(std::u16string_view(out.data(), n)) : std::string();
    }
    return result;
}

Result Connection::login(Environment& env, std::string_view connectString, SQLUINTEGER loginTimeoutSeconds) {
    if (!valid()) return Result::noHandle("connection");
    setLoginTimeout(loginTimeoutSeconds);
    const auto driverKeepsBraces = [&] {
        const std::optional<std::string> dsn = connectAttribute(connectString, "DSN");
        return prefersBracedLogin(dsn ? env.driverLibraryOf(*dsn)
                                      : env.driverLibrary(connectAttribute(connectString, "DRIVER").value_or("")));
    };
    switch (loginRouteOf(connectString, driverKeepsBraces)) {
    case LoginRoute::Connect: {
        const DataSourceLogin login = *dataSourceLoginOf(connectString);
        return connect(login.dsn, login.uid, login.pwd);
    }
    case LoginRoute::Refused:
        return Result{SQL_ERROR,
                      {{"28000", 0,
                        "The user id or password holds \";\", \"{\" or \"}\", which this driver may not keep "
                        "as part of the value in a connection string; connect through a data source name with "
                        "only DSN, UID and PWD."}}};
    case LoginRoute::Malformed:
        return Result{SQL_ERROR,
                      {{"HY000", 0,
                        "The connection string is not well formed: a value in braces is not closed, or an "
                        "attribute has no \"=\"."}}};
    case LoginRoute::DriverConnect:
        break;
    }
    return driverConnect(withLoginTimeout(std::string(connectString), static_cast<int>(loginTimeoutSeconds)));
}

Result Connection::disconnect() {
    if (!valid()) return Result::noHandle("connection");
    if (!connected_) return {};
    Result result = Result::of(SQLDisconnect(handle_), SQL_HANDLE_DBC, handle_);
    if (result.ok()) connected_ = false;
    return result;
}

Result Connection::setAutocommit(bool on) {
    return setAttribute(SQL_ATTR_AUTOCOMMIT, on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
}

Result Connection::commit() { return endTransaction(SQL_COMMIT); }

Result Connection::rollback() { return endTransaction(SQL_ROLLBACK); }

Result Connection::endTransaction(SQLSMALLINT completion) {
    if (!valid()) return Result::noHandle("connection");
    return Result::of(SQLEndTran(SQL_HANDLE_DBC, handle_, completion), SQL_HANDLE_DBC, handle_);
}

Result Connection::getInfo(SQLUSMALLINT infoType, std::string& value) {
    if (!valid()) return Result::noHandle("connection");
    std::u16string buffer(256, u'\0');
    for (;;) {
        SQLSMALLINT bytes = 0;
        const auto capacityBytes = static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR));
        SQLRETURN rc = SQLGetInfoW(handle_, infoType, sqlText(buffer), capacityBytes, &bytes);
        Result result = Result::of(rc, SQL_HANDLE_DBC, handle_);
        if (!result.ok()) return result;
        // The length is in bytes and counts the whole text even when it was cut.
        // A full buffer counts as cut: some drivers cut without saying so.
        const bool cut = bytes >= capacityBytes - static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)) ||
                         result.hasSqlstate("01004");
        const std::size_t limit = std::numeric_limits<SQLSMALLINT>::max() / sizeof(SQLWCHAR);
        if (!cut || buffer.size() >= limit) {
            std::size_t n = std::min<std::size_t>(std::max<SQLSMALLINT>(bytes, 0) / sizeof(SQLWCHAR), buffer.size());
            n = std::min(n, std::char_traits<char16_t>::length(buffer.data()));
            value = toUtf8(std::u16string_view(buffer.data(), n));
            return result;
        }
        const std::size_t wanted = std::max<std::size_t>(std::size_t(bytes) / sizeof(SQLWCHAR) + 1, buffer.size() * 2);
        buffer.assign(std::min(wanted, limit), u'\0');
    }
}

Result Connection::getInfo(SQLUSMALLINT infoType, SQLUSMALLINT& value) {
    if (!valid()) return Result::noHandle("connection");
    value = 0;
    SQLRETURN rc = SQLGetInfoW(handle_, infoType, &value, sizeof value, nullptr);
    return Result::of(rc, SQL_HANDLE_DBC, handle_);
}

Result Connection::getInfo(SQLUSMALLINT infoType, SQLUINTEGER& value) {
    if (!valid()) return Result::noHandle("connection");
    value = 0;
    SQLRETURN rc = SQLGetInfoW(handle_, infoType, &value, sizeof value, nullptr);
    return Result::of(rc, SQL_HANDLE_DBC, handle_);
}

Result Connection::free() {
    if (!valid()) return {};
    if (connected_) {
        Result result = disconnect();
        // SQLDisconnect refuses (25000) while a manual-commit transaction is open.
        if (!result.ok()) {
            rollback();
            disconnect();
        }
    }
    Result result = Result::of(SQLFreeHandle(SQL_HANDLE_DBC, handle_), SQL_HANDLE_DBC, handle_);
    // A refused free (HY010, still connected) keeps the handle; an invalid one is gone already.
    if (result.ok() || result.rc == SQL_INVALID_HANDLE) {
        handle_ = SQL_NULL_HDBC;
        connected_ = false;
    }
    return result;
}

}  // namespace odbc
