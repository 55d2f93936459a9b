#include "connect_string.h"

#include <cctype>

namespace odbc {

std::string connectValue(std::string_view value, std::string_view specials) {
    if (value.find_first_of(specials) == std::string_view::npos)
        return std::string(value);
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    quoted += '}';
    return quoted;
}

namespace {

bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

enum class Walk { Stopped, Done, Malformed };

// Hands each attribute, braces undone, to visit until it returns true.
template <typename Visit>
Walk walk(std::string_view text, Visit visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        // An empty attribute (";;", a leading ";") names nothing; the driver manager passes it over.
        if (text[at] == ';' || text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t eq = text.find('=', at);
        if (eq == std::string_view::npos)
            return Walk::Malformed;
        const std::string_view name = trim(text.substr(at, eq - at));
        std::size_t pos = eq + 1;
        std::string value;
        if (pos < text.size() && text[pos] == '{') {
            ++pos;
            for (;;) {
                if (pos >= text.size())
                    return Walk::Malformed;  // unterminated brace
                if (text[pos] == '}') {
                    if (pos + 1 < text.size() && text[pos + 1] == '}') {
                        value += '}';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += text[pos++];
            }
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            if (pos < text.size() && text[pos] != ';')
                return Walk::Malformed;
        } else {
            const std::size_t semi = text.find(';', pos);
            const std::size_t end = semi == std::string_view::npos ? text.size() : semi;
            value = std::string(text.substr(pos, end - pos));
            pos = end;
        }
        if (visit(name, value))
            return Walk::Stopped;
        at = pos + 1;
    }
    return Walk::Done;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> connectAttributes(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> attributes;
    if (walk(text, [&](std::string_view name, std::string& value) {
            attributes.emplace_back(std::string(name), std::move(value));
            return false;
        }) == Walk::Malformed)
        return std::nullopt;
    return attributes;
}

std::optional<std::string> connectAttribute(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    walk(text, [&](std::string_view name, std::string& value) {
        if (sameKey(name, key))
            found = std::move(value);
        return found.has_value();
    });
    return found;
}

bool needsBraces(std::string_view value) { return value.find_first_of(kTypedValueSpecials) != std::string_view::npos; }

std::optional<DataSourceLogin> dataSourceLoginOf(std::string_view connectString) {
    const auto attributes = connectAttributes(connectString);
    if (!attributes)
        return std::nullopt;
    DataSourceLogin login;
    struct Part {
        std::string_view key;
        std::string* value;
        bool seen = false;
    } parts[] = {{"DSN", &login.dsn}, {"UID", &login.uid}, {"PWD", &login.pwd}};
    for (const auto& [name, value] : *attributes) {
        Part* part = nullptr;
        for (Part& p : parts)
            if (sameKey(name, p.key))
                part = &p;
        // Anything else, or a key named twice (which one a driver takes is its own choice).
        if (!part || part->seen)
            return std::nullopt;
        part->seen = true;
        *part->value = value;
    }
    if (!parts[0].seen)
        return std::nullopt;
    return login;
}

LoginRoute loginRouteOf(std::string_view connectString, const std::function<bool()>& driverKeepsBraces) {
    if (const auto login = dataSourceLoginOf(connectString)) {
        // A data source name in braces is sent apart as well, as the catalog connect sends it.
        if (!needsBraces(login->uid) && !needsBraces(login->pwd) &&
            login->dsn.find_first_of(kDsnSpecials) == std::string::npos)
            return LoginRoute::DriverConnect;
        return driverKeepsBraces() ? LoginRoute::DriverConnect : LoginRoute::Connect;
    }
    // Every UID and PWD: a driver may take a later one of a key named twice.
    bool unsafe = false;
    const Walk walked = walk(connectString, [&](std::string_view name, const std::string& value) {
        unsafe = unsafe ||
                 ((sameKey(name, "UID") || sameKey(name, "PWD")) && value.find_first_of(";{}") != std::string::npos);
        return false;
    });
    if (walked == Walk::Malformed)
        return LoginRoute::Malformed;
    return unsafe && !driverKeepsBraces() ? LoginRoute::Refused : LoginRoute::DriverConnect;
}

bool prefersBracedLogin(std::string_view driverLibrary) {
    const std::size_t slash = driverLibrary.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? driverLibrary : driverLibrary.substr(slash + 1);
    return file.substr(0, 9) == "libmaodbc";
}

std::string withLoginTimeout(std::string connectString, int seconds) {
    if (connectAttribute(connectString, "CONN_TIMEOUT"))
        return connectString;
    if (!connectString.empty() && connectString.back() != ';')
        connectString += ';';
    return connectString + "CONN_TIMEOUT=" + std::to_string(seconds) + ";";
}

}  // namespace odbc
