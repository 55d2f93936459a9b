#pragma once
// What the program's dialogs do alike with their fields.

#include <QLabel>
#include <QString>
#include <type_traits>

#include "fonts.h"

namespace runtime {

template <typename T>
T* named(T* widget, const char* name, const QString& caption = QString()) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setFont(runtime::windowFont());
    // A label is read by its text as it is now; a name fixed here would hide every later change.
    if constexpr (!std::is_base_of_v<QLabel, T>)
        widget->setAccessibleName(caption);
    return widget;
}

// Blanks (spaces only) removed at both ends.
inline QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == ' ')
        ++start;
    while (end > start && text[end - 1] == ' ')
        --end;
    return text.mid(start, end - start);
}

}  // namespace runtime
