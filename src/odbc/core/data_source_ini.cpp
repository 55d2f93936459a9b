#include "data_source_ini.h"

#include <pwd.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

#include <odbcinst.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

namespace odbc::ini {

namespace {

namespace fs = std::filesystem;

// The installer library reads a line of at most 1000 bytes and makes the rest of a longer one a key of
// its own: a value must leave room for its key.
constexpr std::size_t kMaxValueBytes = 900;
constexpr std::string_view kNameSpecials = "[]{}(),;?*=!@\\";

// The installer's file mode is global to the process: set for one call, then put back.
class ConfigMode {
public:
    explicit ConfigMode(Scope scope) {
        if (!SQLGetConfigMode(&previous_)) previous_ = ODBC_BOTH_DSN;
        SQLSetConfigMode(scope == Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    }
    ~ConfigMode() { SQLSetConfigMode(previous_); }
    ConfigMode(const ConfigMode&) = delete;
    ConfigMode& operator=(const ConfigMode&) = delete;

private:
    UWORD previous_ = ODBC_BOTH_DSN;
};

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Names of the data sources removed while this process runs, as the driver manager compares them.
std::set<std::string>& removedNames() {
    static std::set<std::string> names;
    return names;
}

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

bool blankAtEnds(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

// A list the installer returns as names each ended by NUL, the list by a second NUL. Its return code
// does not tell whether the list was cut, so the buffer grows while the list comes near its end.
template <typename Fill>
std::vector<std::string> nameList(Fill fill) {
    for (std::size_t size = 16 * 1024;; size *= 4) {
        std::string buffer(size, '\0');
        if (!fill(buffer.data(), static_cast<int>(size))) return {};
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < size && buffer[at] != '\0') {
            const std::size_t end = buffer.find('\0', at);
            names.emplace_back(buffer, at, end - at);
            at = end + 1;
        }
        if (at + 2048 < size || size >= 16 * 1024 * 1024) return names;
    }
}

std::string readValue(const std::string& section, const std::string& key, const char* file) {
    char value[4096] = {};
    if (SQLGetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value, file) < 0) return {};
    return value;
}

std::string installerError() {
    std::string text;
    for (WORD record = 1; record <= 8; ++record) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        if (SQLInstallerError(record, &code, message, sizeof message, &length) != SQL_SUCCESS) break;
        text += text.empty() ? " (" : "; ";
        text += "installer error " + std::to_string(code);
        if (*message) text += std::string(": ") + message;
    }
    return text.empty() ? text : text + ")";
}

// Why the user ini cannot be written, before anything is tried; "" when it seems it can.
std::string unwritable(const std::string& path) {
    std::error_code ec;
    const fs::path file(path);
    if (fs::exists(file, ec)) {
        if (access(path.c_str(), W_OK) != 0) return "The file " + path + " may not be written.";
        return {};
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return "The folder of " + path + " does not exist.";
    if (access(folder.c_str(), W_OK) != 0) return "The folder of " + path + " may not be written.";
    return {};
}

// The installer library writes the file anew and leaves its comments out: the user's own file is kept
// once, as it was, beside it.
void keepCommentsOnce(const std::string& path) {
    std::error_code ec;
    const fs::path backup(path + ".marvolent-backup");
    if (fs::exists(backup, ec) || !fs::exists(path, ec)) return;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && (line[first] == '#' || line[first] == ';')) {
            fs::copy_file(path, backup, ec);
            return;
        }
    }
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A file name as it is compared: absolute, "." and ".." and links resolved where the file exists.
std::string comparable(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : resolved.string();
}

// Cuts text to at most bytes, on a UTF-8 character boundary.
std::string cutUtf8(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string trimBlanks(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> dataSourceNames(Scope scope) {
    ConfigMode mode(scope);
    return nameList([](char* buffer, int size) {
        return SQLGetPrivateProfileString(nullptr, nullptr, "", buffer, size, "odbc.ini") >= 0;
    });
}

std::vector<Key> dataSourceKeys(Scope scope, const std::string& name) {
    if (!contains(dataSourceNames(scope), name)) return {};
    ConfigMode mode(scope);
    const std::vector<std::string> keys = nameList([&name](char* buffer, int size) {
        return SQLGetPrivateProfileString(name.c_str(), nullptr, "", buffer, size, "odbc.ini") >= 0;
    });
    std::vector<Key> result;
    for (const std::string& key : keys) result.push_back({key, readValue(name, key, "odbc.ini")});
    return result;
}

std::string iniPath(Scope scope) {
    // As the driver manager finds them: ODBCINI, else the login's home (not HOME); ODBCSYSINI, else /etc.
    if (scope == Scope::User) {
        if (const char* path = std::getenv("ODBCINI"); path && *path) return path;
        const passwd* login = getpwuid(getuid());
        return std::string(login && login->pw_dir ? login->pw_dir : "/home") + "/.odbc.ini";
    }
    if (const char* dir = std::getenv("ODBCSYSINI"); dir && *dir) return std::string(dir) + "/odbc.ini";
    return "/etc/odbc.ini";
}

std::vector<std::string> installedDrivers() {
    std::vector<std::string> drivers = nameList([](char* buffer, int size) {
        WORD used = 0;
        return SQLGetInstalledDrivers(buffer, static_cast<WORD>(std::min(size, 65535)), &used) != 0;
    });
    // The driver manager's own settings share the file.
    std::erase_if(drivers, [](const std::string& name) { return lowerAscii(name) == "odbc"; });
    return drivers;
}

DriverKind driverKind(const std::string& driver) {
    // A data source may name the driver's library itself instead of an entry of odbcinst.ini.
    std::string library = driver.find('/') != std::string::npos ? driver : readValue(driver, "Driver", "odbcinst.ini");
    const auto kindIn = [](const std::string& text) {
        const std::string lower = lowerAscii(text);
        if (lower.find("sqlite") != std::string::npos) return DriverKind::SQLite;
        if (lower.find("psqlodbc") != std::string::npos || lower.find("postgres") != std::string::npos)
            return DriverKind::PostgreSQL;
        for (const char* word : {"maodbc", "mariadb", "myodbc", "mysql"})
            if (lower.find(word) != std::string::npos) return DriverKind::MariaDB;
        return DriverKind::Other;
    };
    const DriverKind byLibrary = kindIn(fs::path(library).filename().string());
    return byLibrary != DriverKind::Other ? byLibrary : kindIn(driver);
}

std::vector<Key> sqliteKeys(const std::string& databaseFile) {
    // NoCreat: a file moved away is an error, not a new empty database.
    return {{"Database", databaseFile}, {"StepAPI", "1"}, {"NoCreat", "1"}};
}

std::vector<Key> serverKeys(DriverKind kind, const std::string& host, const std::string& port,
                            const std::string& database) {
    std::vector<Key> keys;
    const auto add = [&keys](const char* key, const std::string& value) {
        if (!value.empty()) keys.push_back({key, value});
    };
    switch (kind) {
    case DriverKind::PostgreSQL:
        add("Servername", host);
        add("Port", port);
        add("Database", database);
        keys.push_back({"UseDeclareFetch", "1"});
        keys.push_back({"Fetch", "1000"});
        break;
    case DriverKind::MariaDB:
        add("SERVER", host);
        add("PORT", port);
        add("DATABASE", database);
        keys.push_back({"OPTION", "2"});
        break;
    case DriverKind::SQLite:
    case DriverKind::Other:
        add("Server", host);
        add("Port", port);
        add("Database", database);
        break;
    }
    return keys;
}

std::string nameRefusal(const std::string& name) {
    if (name.empty()) return "Type a name for the data source.";
    if (hasControl(name)) return "A data source name may not hold a line break, a tab or another control character.";
    if (blankAtEnds(name)) return "A data source name may not begin or end with a blank.";
    if (name.find_first_of(kNameSpecials) != std::string::npos)
        return "A data source name may not hold any of these characters: [ ] { } ( ) , ; ? * = ! @ \\";
    if (name.size() > SQL_MAX_DSN_LENGTH)
        return "A data source name may be at most " + std::to_string(SQL_MAX_DSN_LENGTH) +
               " bytes long; \"" + name + "\" has " + std::to_string(name.size()) +
               " (a letter such as \xC3\xA9 takes two).";
    if (!SQLValidDSN(name.c_str())) return "The driver manager does not take \"" + name + "\" as a data source name.";
    return {};
}

std::string nameTakenRefusal(const std::string& name) {
    const std::string wanted = lowerAscii(name);
    for (Scope scope : {Scope::User, Scope::System})
        for (const std::string& existing : dataSourceNames(scope))
            if (lowerAscii(existing) == wanted)
                return "There is a data source named \"" + existing + "\" already" +
                       (scope == Scope::System ? " (a system data source)" : "") + ": choose another name.";
    if (removedNames().count(wanted))
        return "A data source named \"" + name +
               "\" was removed while Marvolent runs, and the driver manager keeps its old settings until "
               "Marvolent is started again: choose another name.";
    return {};
}

std::string valueRefusal(const std::string& what, const std::string& value) {
    if (hasControl(value)) return what + " may not hold a line break, a tab or another control character.";
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        return what + " may not begin or end with a blank.";
    if (value.size() > kMaxValueBytes)
        return what + " is longer than a line of the ini file holds (at most " + std::to_string(kMaxValueBytes) +
               " bytes).";
    return {};
}

std::string hostRefusal(const std::string& host) {
    if (host.empty()) return "Type the host of the server.";
    if (std::string refusal = valueRefusal("The host", host); !refusal.empty()) return refusal;
    if (host.find(' ') != std::string::npos) return "The host may not hold blanks.";
    return {};
}

std::string portRefusal(const std::string& port) {
    if (port.empty()) return {};
    const bool digits = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535) return "The port must be a whole number from 1 to 65535.";
    return {};
}

std::string freeName(const std::string& wanted) {
    std::string base;
    for (char c : wanted) {
        const auto u = static_cast<unsigned char>(c);
        const bool refused = u < 0x20 || u == 0x7f || kNameSpecials.find(c) != std::string_view::npos;
        const char put = refused ? ' ' : c;
        if (put == ' ' && (base.empty() || base.back() == ' ')) continue;
        base += put;
    }
    base = trimBlanks(cutUtf8(trimBlanks(base), SQL_MAX_DSN_LENGTH));
    if (base.empty()) base = "SQLite";
    for (int n = 1; n < 10000; ++n) {
        const std::string suffix = n == 1 ? "" : " " + std::to_string(n);
        const std::string name = trimBlanks(cutUtf8(base, SQL_MAX_DSN_LENGTH - suffix.size())) + suffix;
        if (nameRefusal(name).empty() && nameTakenRefusal(name).empty()) return name;
    }
    return {};
}

std::string dataSourceOfFile(const std::string& path) {
    const std::string wanted = comparable(path);
    for (Scope scope : {Scope::User, Scope::System}) {
        for (const std::string& name : dataSourceNames(scope)) {
            std::string driver, database;
            for (const Key& key : dataSourceKeys(scope, name)) {
                const std::string lower = lowerAscii(key.name);
                if (lower == "driver") driver = key.value;
                if (lower == "database") database = key.value;
            }
            if (!database.empty() && !driver.empty() && driverKind(driver) == DriverKind::SQLite &&
                comparable(database) == wanted)
                return name;
        }
    }
    return {};
}

std::string writeUserDataSource(const std::string& name, const std::string& driver, const std::vector<Key>& keys) {
    if (std::string refusal = nameRefusal(name); !refusal.empty()) return refusal;
    if (std::string refusal = nameTakenRefusal(name); !refusal.empty()) return refusal;
    if (!contains(installedDrivers(), driver)) return "The driver \"" + driver + "\" is not installed.";
    for (const Key& key : keys) {
        const bool plain = !key.name.empty() && std::all_of(key.name.begin(), key.name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        const std::string lower = lowerAscii(key.name);
        if (!plain || lower == "driver") return "\"" + key.name + "\" is not a key a data source is written with.";
        if (lower == "pwd" || lower == "password") return "A password is never written into the ini file.";
        if (std::string refusal = valueRefusal("The value of " + key.name, key.value); !refusal.empty()) return refusal;
    }

    const std::string path = iniPath(Scope::User);
    if (std::string refusal = unwritable(path); !refusal.empty()) return refusal;
    keepCommentsOnce(path);

    const auto undo = [&name] {
        ConfigMode mode(Scope::User);
        SQLRemoveDSNFromIni(name.c_str());
    };
    {
        ConfigMode mode(Scope::User);
        if (!SQLWriteDSNToIni(name.c_str(), driver.c_str()))
            return "The data source could not be written to " + path + installerError() + ".";
        for (const Key& key : keys) {
            if (!SQLWritePrivateProfileString(name.c_str(), key.name.c_str(), key.value.c_str(), "odbc.ini")) {
                const std::string error = installerError();
                undo();
                return "The data source could not be written to " + path + error + ".";
            }
        }
    }
    std::vector<Key> expected{{"Driver", driver}};
    expected.insert(expected.end(), keys.begin(), keys.end());
    if (dataSourceKeys(Scope::User, name) != expected) {
        undo();
        return "The data source did not read back from " + path + " as it was written; nothing was kept.";
    }
    return {};
}

std::string removeUserDataSource(const std::string& name) {
    if (!contains(dataSourceNames(Scope::User), name)) {
        if (contains(dataSourceNames(Scope::System), name))
            return "\"" + name + "\" is a system data source, set up for every user of this machine in " +
                   iniPath(Scope::System) + ". Marvolent removes only your own data sources (those in " +
                   iniPath(Scope::User) + "); the machine's administrator can remove this one.";
        return "There is no data source named \"" + name + "\".";
    }
    const std::string path = iniPath(Scope::User);
    if (std::string refusal = unwritable(path); !refusal.empty()) return refusal;
    keepCommentsOnce(path);
    bool removed = false;
    {
        ConfigMode mode(Scope::User);
        removed = SQLRemoveDSNFromIni(name.c_str());
    }
    if (!removed || contains(dataSourceNames(Scope::User), name))
        return "The data source could not be removed from " + path + installerError() + ".";
    removedNames().insert(lowerAscii(name));
    return {};
}

}  // namespace odbc::ini
