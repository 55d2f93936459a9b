#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace runtime {

// Paints one picture into the square (0, 0)-(side, side), side counted in the target's device pixels,
// so a drawing can choose its line widths and detail for the size it really lands at.
using PictureDrawing = std::function<void(QPainter& painter, qreal side)>;

// An icon drawn afresh for every size and device pixel ratio asked of it; the disabled mode is a
// greyed copy of the normal one. cacheKey names the drawing for the pixmap cache and must be unique.
QIcon drawnIcon(const QString& cacheKey, PictureDrawing drawing);

// The toolbar pictures, by the names the windows give them ("Save!", "VCRNext!", ...);
// a null icon for a name that is not one of them.
QIcon stockPicture(const QString& name);
QStringList stockPictureNames();

}  // namespace runtime
