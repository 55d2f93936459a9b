#pragma once

#include <QPoint>
#include <QSize>

namespace runtime {

// Window geometry is kept in layout units, the program's own device-independent measure.
// One screen pixel is this many units across and down.
inline constexpr double kUnitsPerPixelX = 4.573333333333333;
inline constexpr double kUnitsPerPixelY = 4.005;

int unitsToPixelsX(int units);
int unitsToPixelsY(int units);
int pixelsToUnitsX(int pixels);
int pixelsToUnitsY(int pixels);

// Position, in layout units, that centres a window of the given size (units) on a screen of the given
// size (pixels). Products in double precision, each conversion truncated toward zero, the position kept
// as a 16-bit signed value, exactly as the windows have always placed themselves.
QPoint centredPosition(QSize screenPixels, QSize windowUnits);

}  // namespace runtime

namespace runtime {

// Layout-unit geometry of one widget. Units map to pixels with rounding, so the units last set are
// remembered and read back exactly while the widget still has the pixels they gave.
class UnitGeometry {
public:
    int x(int pixels) const { return read(x_, pixels, true); }
    int y(int pixels) const { return read(y_, pixels, false); }
    int width(int pixels) const { return read(width_, pixels, true); }
    int height(int pixels) const { return read(height_, pixels, false); }
    void setPosition(int x, int y) { x_ = x, y_ = y; }
    void setSize(int width, int height) { width_ = width, height_ = height; }

private:
    static int read(int units, int pixels, bool across) {
        const int given = across ? unitsToPixelsX(units) : unitsToPixelsY(units);
        if (units != kUnset && given == pixels)
            return units;
        return across ? pixelsToUnitsX(pixels) : pixelsToUnitsY(pixels);
    }
    static constexpr int kUnset = -2147483647;
    int x_ = kUnset, y_ = kUnset, width_ = kUnset, height_ = kUnset;
};

}  // namespace runtime
