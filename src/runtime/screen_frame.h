#pragma once

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace runtime {

// Milliseconds between two frames of the screen a widget is on (16 when it cannot tell): more
// than one paint of a change within a frame is never seen.
inline int frameInterval(const QWidget* widget) {
    const QScreen* on = widget ? widget->screen() : nullptr;
    const qreal hz = on ? on->refreshRate() : 0.0;
    return hz >= 1.0 ? std::max(1, static_cast<int>(1000.0 / hz)) : 16;
}

}  // namespace runtime
