#include "layout_units.h"

#include <cmath>
#include <cstdint>

namespace runtime {

int unitsToPixelsX(int units) { return static_cast<int>(std::lround(units / kUnitsPerPixelX)); }
int unitsToPixelsY(int units) { return static_cast<int>(std::lround(units / kUnitsPerPixelY)); }
int pixelsToUnitsX(int pixels) { return static_cast<int>(std::lround(pixels * kUnitsPerPixelX)); }
int pixelsToUnitsY(int pixels) { return static_cast<int>(std::lround(pixels * kUnitsPerPixelY)); }

QPoint centredPosition(QSize screenPixels, QSize windowUnits) {
    // The screen size arrives as a 16-bit value, as the system call that reports it returns one.
    const auto screenW = static_cast<std::int16_t>(screenPixels.width());
    const auto screenH = static_cast<std::int16_t>(screenPixels.height());
    const auto lwidth = static_cast<std::int32_t>(screenW * kUnitsPerPixelX);
    const auto lheight = static_cast<std::int32_t>(screenH * kUnitsPerPixelY);
    const auto x = static_cast<std::int16_t>(static_cast<std::int32_t>((lwidth - windowUnits.width()) * 0.5));
    const auto y = static_cast<std::int16_t>(static_cast<std::int32_t>((lheight - windowUnits.height()) * 0.5));
    return {x, y};
}

}  // namespace runtime
