// ODBC connection strings: the values the connect window puts into one (connectValue), the attributes
// read out of one (connectAttribute), the way its login goes to the driver (loginRouteOf), the login
// timeout added to one (withLoginTimeout) and the string the transaction object finds in its DBParm
// (connectStringOf).
//
// The input read as a whole is a connection string and a DBParm; its first three lines are also a data
// source name, a user id and a password typed into the connect window.
#include "fuzz_support.h"

#include <cctype>
#include <optional>
#include <utility>

#include "grid/transaction.h"
#include "odbc/core/connect_string.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// ODBC's grammar, written apart from the code under test: attributes "key=value" between semicolons,
// empty ones allowed; a value in braces runs to the "}" that is not doubled, any other to the next ";".
std::optional<Attributes> reference(std::string_view s) {
    Attributes out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ';' || s[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t eq = s.find('=', i);
        const std::size_t semi = s.find(';', i);
        if (eq == std::string_view::npos || semi < eq) return std::nullopt;
        const std::string_view key = trimmed(s.substr(i, eq - i));
        if (key.empty() || key.find_first_of("{}") != std::string_view::npos) return std::nullopt;
        i = eq + 1;
        std::string value;
        if (i < s.size() && s[i] == '{') {
            for (++i;; ++i) {
                if (i >= s.size()) return std::nullopt;
                if (s[i] == '}') {
                    if (i + 1 < s.size() && s[i + 1] == '}') {
                        value += '}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i];
            }
            while (i < s.size() && s[i] == ' ') ++i;
            if (i < s.size() && s[i] != ';') return std::nullopt;
        } else {
            const std::size_t end = std::min(s.find(';', i), s.size());
            value = std::string(s.substr(i, end - i));
            i = end;
        }
        out.emplace_back(upper(key), std::move(value));
    }
    return out;
}

std::optional<std::string> referenceValue(const Attributes& attributes, std::string_view key) {
    for (const auto& [k, v] : attributes)
        if (k == upper(key)) return v;
    return std::nullopt;
}

const char* const kKeys[] = {"DSN", "UID", "PWD", "DRIVER", "CONN_TIMEOUT", "Database"};

// A string as a user or a script may give it.
void checkGiven(std::string_view s) {
    const std::optional<Attributes> parsed = reference(s);
    for (const char* key : kKeys) {
        const auto read = odbc::connectAttribute(s, key);
        if (parsed) FUZZ_CHECK_SAYING(read == referenceValue(*parsed, key), fuzz::shown(s) + QLatin1Char(' ') + QLatin1String(key));
    }
    const std::string timed = odbc::withLoginTimeout(std::string(s), 15);
    if (!parsed) return;
    const std::optional<Attributes> after = reference(timed);
    FUZZ_CHECK_SAYING(after, fuzz::shown(timed));
    Attributes expected = *parsed;
    if (!referenceValue(*parsed, "CONN_TIMEOUT")) expected.emplace_back("CONN_TIMEOUT", "15");
    FUZZ_CHECK_SAYING(*after == expected, fuzz::shown(s) + QStringLiteral(" became ") + fuzz::shown(timed));
}

// The three fields of the connect window: whatever is typed, the string has exactly these three
// attributes with exactly these values, and it reaches the transaction object whole through DBParm.
void checkTyped(std::string_view dsnBytes, std::string_view uidBytes, std::string_view pwdBytes) {
    // The window holds QStrings: what it puts into the string is their UTF-8.
    const std::string dsn = fuzz::text(dsnBytes).toStdString(), uid = fuzz::text(uidBytes).toStdString(),
                      pwd = fuzz::text(pwdBytes).toStdString();
    const std::string s = "DSN=" + odbc::connectValue(dsn, odbc::kDsnSpecials) + ";UID=" + odbc::connectValue(uid) +
                          ";PWD=" + odbc::connectValue(pwd) + ";";
    const QString why = fuzz::shown(s);
    const std::optional<Attributes> parsed = reference(s);
    FUZZ_CHECK_SAYING(parsed, why);
    FUZZ_CHECK_SAYING(*parsed == (Attributes{{"DSN", dsn}, {"UID", uid}, {"PWD", pwd}}), why);
    FUZZ_CHECK_SAYING(odbc::connectAttribute(s, "DSN") == dsn, why);
    FUZZ_CHECK_SAYING(odbc::connectAttribute(s, "UID") == uid, why);
    FUZZ_CHECK_SAYING(odbc::connectAttribute(s, "PWD") == pwd, why);
    const std::optional<Attributes> timed = reference(odbc::withLoginTimeout(s, 15));
    const std::pair<std::string, std::string> timeout("CONN_TIMEOUT", "15");
    FUZZ_CHECK_SAYING(timed && timed->size() == 4 && timed->back() == timeout, why);

    // The string names the data source and the login and nothing else, so a value that needs braces
    // can go to SQLConnect on its own; in braces it goes only to a driver that keeps them whole.
    const std::optional<odbc::DataSourceLogin> login = odbc::dataSourceLoginOf(s);
    FUZZ_CHECK_SAYING(login && login->dsn == dsn && login->uid == uid && login->pwd == pwd, why);
    const bool braced = odbc::needsBraces(uid) || odbc::needsBraces(pwd) ||
                        dsn.find_first_of(odbc::kDsnSpecials) != std::string::npos;
    FUZZ_CHECK_SAYING(odbc::loginRouteOf(s, [] { return false; }) ==
                          (braced ? odbc::LoginRoute::Connect : odbc::LoginRoute::DriverConnect),
                      why);
    FUZZ_CHECK_SAYING(odbc::loginRouteOf(s, [] { return true; }) == odbc::LoginRoute::DriverConnect, why);

    const QString connect = QString::fromStdString(s);
    const QString dbparm = grid::dbparmOf(connect);
    FUZZ_CHECK_SAYING(grid::connectStringOf(dbparm) == connect, fuzz::shown(dbparm));
    FUZZ_CHECK_SAYING(grid::connectStringOf(QStringLiteral("DisableBind=1,") + dbparm) == connect, fuzz::shown(dbparm));
}

void checkDbparm(const QString& dbparm) {
    const std::optional<QString> connect = grid::connectStringOf(dbparm);
    if (!connect) return;
    // What was found, put into a DBParm of its own, is found again; other parameters before it, in any
    // script or case, do not move it.
    FUZZ_CHECK_SAYING(grid::connectStringOf(grid::dbparmOf(*connect)) == connect, fuzz::shown(*connect));
    if (!dbparm.contains(QLatin1String("connectstring"), Qt::CaseInsensitive)) return;
    for (const QString& before : {QStringLiteral("Locale='\u0130stanbul',"), QStringLiteral("STRA\u00dfE=1,"),
                                  QStringLiteral("\U0001F600 ")}) {
        FUZZ_CHECK_SAYING(grid::connectStringOf(before + dbparm) == connect, fuzz::shown(before + dbparm));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes(data, size);
    checkGiven(input);
    const std::vector<std::string_view> fields = fuzz::lines(input);
    checkTyped(fields[0], fields.size() > 1 ? fields[1] : std::string_view(), fields.size() > 2 ? fields[2] : std::string_view());
    checkDbparm(fuzz::text(input));
    return 0;
}
