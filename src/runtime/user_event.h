#pragma once

#include <QString>

#include <functional>

namespace runtime {

// The two extra arguments of a named event: a word and a string (the print settings a sheet is sent).
struct EventArgs {
    int word = 0;
    QString text;

    const QString& stringArg() const { return text; }
};

using UserEventHandler = std::function<void(const EventArgs&)>;

}  // namespace runtime
