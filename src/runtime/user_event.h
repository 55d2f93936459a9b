#pragma once

#include <QString>

#include <functional>
#include <variant>

namespace runtime {

// The two extra arguments of a named event: a word and a long, the long also able to carry a string.
struct EventArgs {
    int word = 0;
    std::variant<long, QString> longArg = 0L;

    QString stringArg() const {
        const auto* text = std::get_if<QString>(&longArg);
        return text ? *text : QString();
    }
};

using UserEventHandler = std::function<void(const EventArgs&)>;

}  // namespace runtime
