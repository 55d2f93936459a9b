#include "fonts.h"

#include <QPalette>
#include <QWidget>

namespace runtime {

QFont designFont(const QString& face, int points, int weight) {
    QFont font(face, points, weight);
    font.setStyleHint(face.contains(QLatin1String("Times")) ? QFont::Times : QFont::SansSerif);
    return font;
}

QFont windowFont() { return designFont(QStringLiteral("Times New Roman"), 10); }

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setFieldColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

}  // namespace runtime
