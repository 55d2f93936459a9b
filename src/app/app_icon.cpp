#include "app/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "runtime/stock_pictures.h"

namespace {

const QColor kTileTop(0x7a, 0x52, 0xe0);
const QColor kTileBottom(0x2c, 0x5c, 0xd0);
const QColor kTileInk(0x1e, 0x1a, 0x5c);
const QColor kDisc(0xf7, 0xf9, 0xff);
const QColor kDiscShade(0xd6, 0xe0, 0xf6);
const QColor kBand(0x55, 0x62, 0xd8);
const QColor kCardHeader(0xf5, 0xa6, 0x23);
const QColor kCardRule(0xb4, 0xc0, 0xd6);

QPainterPath cylinder(qreal left, qreal right, qreal top, qreal bottom, qreal ry) {
    const qreal w = right - left;
    QPainterPath body;
    body.moveTo(left, top + ry);
    body.lineTo(left, bottom - ry);
    body.arcTo(QRectF(left, bottom - 2 * ry, w, 2 * ry), 180, 180);
    body.lineTo(right, top + ry);
    body.arcTo(QRectF(left, top, w, 2 * ry), 0, -180);
    body.closeSubpath();
    return body;
}

// Laid out on a 32 x 32 grid; below 32 pixels the table card is left out, as it would only blur.
void drawApplicationIcon(QPainter& p, qreal side) {
    p.save();
    p.scale(side / 32, side / 32);
    const qreal lw = std::max(0.6, 32 / side);
    const bool small = side < 32;

    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, 30, 30), 6.5, 6.5);
    QLinearGradient tileFill(0, 1, 0, 31);
    tileFill.setColorAt(0, kTileTop);
    tileFill.setColorAt(1, kTileBottom);
    p.setPen(QPen(kTileInk, lw));
    p.setBrush(tileFill);
    p.drawPath(tile);

    const qreal left = small ? 7 : 5, right = small ? 25 : 21;
    const qreal top = small ? 5 : 5, bottom = small ? 27 : 26, ry = small ? 3.5 : 3;
    const qreal rx = (right - left) / 2;
    QLinearGradient discFill(left, 0, right, 0);
    discFill.setColorAt(0, kDisc);
    discFill.setColorAt(1, kDiscShade);
    const QPainterPath body = cylinder(left, right, top, bottom, ry);
    p.setPen(QPen(kTileInk, lw));
    p.setBrush(discFill);
    p.drawPath(body);
    p.save();
    p.setClipPath(body);
    const qreal step = (bottom - top - 2 * ry) / 3;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBand, std::max(lw, 1.4), Qt::SolidLine, Qt::FlatCap));
    for (int k = 1; k <= 2; ++k) {
        const qreal y = top + ry + step * k;
        QPainterPath band;
        band.moveTo(left, y);
        band.arcTo(QRectF(left, y - ry, 2 * rx, 2 * ry), 180, 180);
        p.drawPath(band);
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kTileInk, lw));
    p.drawPath(body);
    p.setPen(QPen(kTileInk, lw));
    p.setBrush(kDisc);
    p.drawEllipse(QPointF(left + rx, top + ry), rx, ry);

    if (!small) {
        const QRectF card(16, 16, 12, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(card);
        p.setBrush(kCardHeader);
        p.drawRect(QRectF(card.left(), card.top(), card.width(), 3));
        p.setPen(QPen(kCardRule, lw * 0.8));
        for (const qreal y : {card.top() + 5.7, card.top() + 8.4}) p.drawLine(QPointF(card.left(), y), QPointF(card.right(), y));
        p.drawLine(QPointF(card.left() + 5, card.top() + 3), QPointF(card.left() + 5, card.bottom()));
        p.setPen(QPen(kTileInk, lw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(card);
        p.drawLine(QPointF(card.left(), card.top() + 3), QPointF(card.right(), card.top() + 3));
    }
    p.restore();
}

}  // namespace

QIcon applicationIcon() { return runtime::drawnIcon(QStringLiteral("application"), drawApplicationIcon); }
