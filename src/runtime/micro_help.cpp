#include "micro_help.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace runtime {

MicroHelp::MicroHelp(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Status line"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MicroHelp::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // Tell a screen reader only when one listens: the text may change once per retrieved row.
    if (QAccessible::isActive())
        setAccessibleDescription(text_);
    update();
}

QSize MicroHelp::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text_) + 8, fm.height() + 6};
}

void MicroHelp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect().adjusted(4, 0, -4, 0);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}

}  // namespace runtime
