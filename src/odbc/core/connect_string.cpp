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

}  // namespace

std::optional<std::string> connectAttribute(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        // An empty attribute (";;", a leading ";") names nothing; the driver manager passes it over.
        if (text[at] == ';' || text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t eq = text.find('=', at);
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = trim(text.substr(at, eq - at));
        std::size_t pos = eq + 1;
        std::string value;
        if (pos < text.size() && text[pos] == '{') {
            ++pos;
            for (;;) {
                if (pos >= text.size())
                    return std::nullopt;  // unterminated brace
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
                return std::nullopt;
        } else {
            const std::size_t semi = text.find(';', pos);
            const std::size_t end = semi == std::string_view::npos ? text.size() : semi;
            value = std::string(text.substr(pos, end - pos));
            pos = end;
        }
        if (sameKey(name, key))
            return value;
        at = pos + 1;
    }
    return std::nullopt;
}

std::string withLoginTimeout(std::string connectString, int seconds) {
    if (connectAttribute(connectString, "CONN_TIMEOUT"))
        return connectString;
    if (!connectString.empty() && connectString.back() != ';')
        connectString += ';';
    return connectString + "CONN_TIMEOUT=" + std::to_string(seconds) + ";";
}

}  // namespace odbc
