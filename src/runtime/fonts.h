#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace runtime {

// A designed font; where the face is missing the closest of its kind stands in (serif for Times).
QFont designFont(const QString& face, int points, int weight = QFont::Normal);
// The designed face for the program's windows: Times New Roman, 10 points, normal weight.
QFont windowFont();
// Gives a window its designed background colour.
void setBackground(QWidget* widget, const QColor& colour);
// Gives an entry field or list its designed colour (through the palette: a style sheet would re-polish
// the whole window).
void setFieldColour(QWidget* widget, const QColor& colour);

}  // namespace runtime
