#include "stock_pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace runtime {

namespace {

QImage greyed(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0) continue;
            // Squeezed into a light middle band and half see-through, so it reads as unavailable on a
            // light toolbar and a dark one alike.
            const int v = 118 + qGray(c) * 42 / 100;
            line[x] = qRgba(v, v, v, qAlpha(c) * 55 / 100);
        }
    }
    return image;
}

class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(QString cacheKey, PictureDrawing drawing)
        : cacheKey_(std::move(cacheKey)), drawing_(std::move(drawing)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0) return;
        // Drawn at the device's own resolution, so a scaled screen or printer gets sharp lines.
        const QTransform& t = painter->worldTransform();
        qreal scale = std::sqrt(std::abs(t.determinant()));
        if (painter->device()) scale *= painter->device()->devicePixelRatioF();
        if (scale <= 0) scale = 1;
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0,
                            side, side);
        if (mode == QIcon::Disabled) {
            QPixmap pm = pixmap(QSize(side, side) * scale, mode, state);
            pm.setDevicePixelRatio(scale);
            painter->drawPixmap(square.topLeft(), pm);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(square.topLeft());
        painter->scale(1 / scale, 1 / scale);
        drawing_(*painter, side * scale);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty()) return {};
        const bool disabled = mode == QIcon::Disabled;
        const QString key = QStringLiteral("marvolent:%1:%2x%3:%4")
                                .arg(cacheKey_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(disabled ? 1 : 0);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) return cached;

        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const int side = std::min(size.width(), size.height());
            p.translate((size.width() - side) / 2, (size.height() - side) / 2);
            drawing_(p, side);
        }
        if (disabled) image = greyed(image);
        QPixmap result = QPixmap::fromImage(image);
        QPixmapCache::insert(key, result);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new DrawnIconEngine(cacheKey_, drawing_); }
    QString key() const override { return QStringLiteral("marvolent-drawn"); }
    QString iconName() override { return cacheKey_; }
    bool isNull() override { return false; }

private:
    QString cacheKey_;
    PictureDrawing drawing_;
};

// One palette for every picture: dark outlines around light or saturated fills, so each shape keeps
// its edge on a light toolbar and its body on a dark one.
const QColor kInk(0x22, 0x33, 0x4a);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kRule(0xa4, 0xb6, 0xcc);
const QColor kHeader(0x4a, 0x86, 0xd4);
const QColor kHeaderRule(0xb9, 0xd3, 0xf2);
const QColor kBlue(0x3f, 0x82, 0xdc);
const QColor kBlueLight(0xa8, 0xcf, 0xf6);
const QColor kBlueInk(0x19, 0x43, 0x80);
const QColor kGreen(0x3a, 0xb0, 0x55);
const QColor kGreenInk(0x17, 0x5e, 0x2a);
const QColor kGreenPale(0xcf, 0xf0, 0xd6);
const QColor kRed(0xe3, 0x3b, 0x2e);
const QColor kRedInk(0x86, 0x17, 0x10);
const QColor kRedPale(0xfb, 0xcf, 0xca);
const QColor kSteel(0xc3, 0xcb, 0xd4);
const QColor kSteelDark(0x6f, 0x7b, 0x89);
const QColor kWood(0xc0, 0x7c, 0x42);
const QColor kWoodInk(0x5e, 0x34, 0x12);
const QColor kGold(0xf3, 0xb9, 0x3e);
const QColor kGoldInk(0x86, 0x5a, 0x0c);

// Every picture is laid out on a 16 x 16 grid, edges on half units, so at 16, 32 and 48 pixels its
// outlines fall on whole pixels. Outlines stay about one pixel thick at 16 and thin out relatively above.
constexpr qreal kGrid = 16;

struct Pen {
    QPainter& p;
    qreal lw;

    void shape(const QPainterPath& path, const QBrush& fill, const QColor& ink) const {
        p.setPen(QPen(ink, lw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(fill);
        p.drawPath(path);
    }
    void rect(const QRectF& r, const QBrush& fill, const QColor& ink) const {
        QPainterPath path;
        path.addRect(r);
        shape(path, fill, ink);
    }
    void polygon(const QPolygonF& points, const QBrush& fill, const QColor& ink) const {
        QPainterPath path;
        path.addPolygon(points);
        path.closeSubpath();
        shape(path, fill, ink);
    }
    void line(QPointF a, QPointF b, const QColor& ink, qreal width) const {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(a, b);
    }
    // A stroke with an outline of its own: the ink drawn wide, the fill narrow on top.
    void stroke(const QPainterPath& path, const QColor& fill, const QColor& ink, qreal width,
                Qt::PenCapStyle cap = Qt::RoundCap) const {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, width + 2 * lw, Qt::SolidLine, cap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(fill, width, Qt::SolidLine, cap, Qt::RoundJoin));
        p.drawPath(path);
    }
};

// Rows three units high: at 16 pixels each keeps two clear pixels between its rules.
void drawGrid(const Pen& pen, const QRectF& r, int highlightRow = -1, const QColor& highlight = {}) {
    QPainter& p = pen.p;
    constexpr qreal kRow = 3;
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setBrush(kHeader);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), kRow));
    const int rows = static_cast<int>((r.height() - kRow) / kRow + 0.5);
    if (highlightRow >= 0 && highlightRow < rows) {
        p.setBrush(highlight);
        const qreal top = r.top() + kRow * (highlightRow + 1);
        p.drawRect(QRectF(r.left(), top, r.width(), std::min(kRow, r.bottom() - top)));
    }
    const qreal column = r.left() + std::round(r.width() * 0.4);
    pen.line({column, r.top()}, {column, r.top() + kRow}, kHeaderRule, pen.lw);
    pen.line({column, r.top() + kRow}, {column, r.bottom()}, kRule, pen.lw);
    for (int k = 1; k < rows; ++k) {
        const qreal y = r.top() + kRow * (k + 1);
        pen.line({r.left(), y}, {r.right(), y}, kRule, pen.lw);
    }
    pen.line({r.left(), r.top() + kRow}, {r.right(), r.top() + kRow}, kBlueInk, pen.lw);
    pen.rect(r, Qt::NoBrush, kInk);
}

QPainterPath plusPath(QPointF c, qreal half, qreal arm) {
    QPainterPath path;
    path.addPolygon(QPolygonF{{c.x() - arm, c.y() - half}, {c.x() + arm, c.y() - half}, {c.x() + arm, c.y() - arm},
                              {c.x() + half, c.y() - arm}, {c.x() + half, c.y() + arm}, {c.x() + arm, c.y() + arm},
                              {c.x() + arm, c.y() + half}, {c.x() - arm, c.y() + half}, {c.x() - arm, c.y() + arm},
                              {c.x() - half, c.y() + arm}, {c.x() - half, c.y() - arm}, {c.x() - arm, c.y() - arm}});
    path.closeSubpath();
    return path;
}

// Head at 45 degrees, so its slanted edges antialias evenly.
QPolygonF downArrow(qreal cx, qreal top, qreal tip, qreal shaftHalf, qreal headHalf) {
    const qreal neck = tip - headHalf;
    return {{cx - shaftHalf, top},  {cx + shaftHalf, top},  {cx + shaftHalf, neck}, {cx + headHalf, neck},
            {cx, tip},              {cx - headHalf, neck},  {cx - shaftHalf, neck}};
}

QPolygonF rightArrow(qreal cy, qreal left, qreal tip, qreal shaftHalf, qreal headHalf) {
    const qreal neck = tip - headHalf;
    return {{left, cy - shaftHalf}, {neck, cy - shaftHalf}, {neck, cy - headHalf}, {tip, cy},
            {neck, cy + headHalf},  {neck, cy + shaftHalf}, {left, cy + shaftHalf}};
}

void drawRedCross(const Pen& pen, QPointF c, qreal half, qreal width) {
    QPainterPath path;
    path.moveTo(c.x() - half, c.y() - half);
    path.lineTo(c.x() + half, c.y() + half);
    path.moveTo(c.x() + half, c.y() - half);
    path.lineTo(c.x() - half, c.y() + half);
    pen.stroke(path, kRed, kRedInk, width, Qt::FlatCap);
}

void drawDatabase(const Pen& pen) {
    const qreal left = 1.5, right = 11.5, top = 1.5, bottom = 14.5, ry = 2;
    const qreal cx = (left + right) / 2, rx = (right - left) / 2;
    QPainterPath body;
    body.moveTo(left, top + ry);
    body.lineTo(left, bottom - ry);
    body.arcTo(QRectF(left, bottom - 2 * ry, 2 * rx, 2 * ry), 180, 180);
    body.lineTo(right, top + ry);
    body.arcTo(QRectF(left, top, 2 * rx, 2 * ry), 0, -180);
    body.closeSubpath();
    pen.shape(body, kBlue, kBlueInk);
    for (const qreal y : {6.0, 10.0}) {
        QPainterPath band;
        band.moveTo(left, y - ry);
        band.arcTo(QRectF(left, y - 2 * ry, 2 * rx, 2 * ry), 180, 180);
        pen.p.setBrush(Qt::NoBrush);
        pen.p.setPen(QPen(kBlueLight, pen.lw));
        pen.p.drawPath(band);
    }
    QPainterPath lid;
    lid.addEllipse(QPointF(cx, top + ry), rx, ry);
    pen.shape(lid, kBlueLight, kBlueInk);

    pen.line({9.0, 9.5}, {11.5, 9.5}, kInk, pen.lw);
    pen.line({9.0, 12.5}, {11.5, 12.5}, kInk, pen.lw);
    QPainterPath cable;
    cable.moveTo(14.0, 11.0);
    cable.cubicTo(15.5, 11.0, 15.5, 13.5, 15.5, 16.0);
    pen.p.setBrush(Qt::NoBrush);
    pen.p.setPen(QPen(kInk, pen.lw * 1.6, Qt::SolidLine, Qt::FlatCap));
    pen.p.drawPath(cable);
    QPainterPath plug;
    plug.addRoundedRect(QRectF(11.5, 8.5, 3, 5), 0.8, 0.8);
    pen.shape(plug, kGold, kGoldInk);
}

void drawPrint(const Pen& pen) {
    pen.rect(QRectF(3.5, 0.5, 9, 6), kPaper, kInk);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, 5.5, 15, 7), 1.2, 1.2);
    pen.shape(body, kSteel, kInk);
    pen.line({2.0, 7.5}, {14.0, 7.5}, kPaper, pen.lw);
    pen.p.setPen(Qt::NoPen);
    pen.p.setBrush(kGreen);
    pen.p.drawRect(QRectF(12.0, 9.0, 2, 1.5));
    pen.rect(QRectF(3.5, 9.5, 9, 6), kPaper, kInk);
    pen.line({5.0, 12.0}, {11.0, 12.0}, kRule, pen.lw);
    pen.line({5.0, 14.0}, {9.0, 14.0}, kRule, pen.lw);
    pen.line({1.5, 10.0}, {3.5, 10.0}, kInk, pen.lw);
    pen.line({12.5, 10.0}, {14.5, 10.0}, kInk, pen.lw);
}

void drawExit(const Pen& pen) {
    pen.rect(QRectF(1.5, 0.5, 9, 15), QColor(0x3b, 0x4a, 0x5e), kInk);
    pen.polygon({{1.5, 0.5}, {6.5, 2.5}, {6.5, 15.5}, {1.5, 15.5}}, kWood, kWoodInk);
    pen.p.setPen(Qt::NoPen);
    pen.p.setBrush(kGold);
    pen.p.drawEllipse(QPointF(5.0, 9.0), 0.9, 0.9);
    pen.polygon(rightArrow(8.0, 6.5, 15.5, 1.5, 4.5), kGreen, kGreenInk);
}

void drawInsert(const Pen& pen) {
    drawGrid(pen, QRectF(0.5, 0.5, 12, 12), 2, kGreenPale);
    pen.shape(plusPath({11.5, 11.5}, 4, 2), kGreen, kGreenInk);
}

void drawDeleteRow(const Pen& pen) {
    drawGrid(pen, QRectF(0.5, 0.5, 12, 12), 1, kRedPale);
    pen.rect(QRectF(7.5, 9.5, 8, 4), kRed, kRedInk);
}

void drawPreview(const Pen& pen) {
    drawGrid(pen, QRectF(0.5, 0.5, 12, 12));
    QPainterPath handle;
    handle.moveTo(12.2, 12.2);
    handle.lineTo(14.8, 14.8);
    pen.stroke(handle, kWood, kWoodInk, 2.2, Qt::RoundCap);
    QPainterPath lens;
    lens.addEllipse(QPointF(10.0, 10.0), 3.6, 3.6);
    QColor glass = kBlueLight;
    glass.setAlpha(200);
    pen.p.setPen(QPen(kInk, pen.lw * 2.6));
    pen.p.setBrush(glass);
    pen.p.drawPath(lens);
    pen.p.setPen(QPen(kSteel, pen.lw * 1.0));
    pen.p.setBrush(Qt::NoBrush);
    pen.p.drawPath(lens);
}

void drawSave(const Pen& pen) {
    QPainterPath disk;
    disk.addPolygon(QPolygonF{{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}});
    disk.closeSubpath();
    pen.shape(disk, kBlue, kBlueInk);
    pen.rect(QRectF(4.5, 1.5, 7, 5), kSteel, kBlueInk);
    pen.p.setPen(Qt::NoPen);
    pen.p.setBrush(kSteelDark);
    pen.p.drawRect(QRectF(8.5, 2.5, 2, 3));
    pen.rect(QRectF(3.5, 8.5, 9, 6), kPaper, kBlueInk);
    pen.line({5.0, 10.5}, {11.0, 10.5}, kRule, pen.lw);
    pen.line({5.0, 12.5}, {11.0, 12.5}, kRule, pen.lw);
}

void drawRetrieve(const Pen& pen) {
    drawGrid(pen, QRectF(0.5, 5.5, 15, 9));
    pen.polygon(downArrow(8.0, 0.5, 11.5, 1.5, 4.5), kGreen, kGreenInk);
}

void drawRetrieveCancel(const Pen& pen) {
    drawRetrieve(pen);
    // Over the corner, so the retrieve arrow it cancels stays in sight.
    const QPointF c(11.5, 11.5);
    const qreal r = 4.3, k = r * 0.4142;
    QPainterPath octagon;
    octagon.addPolygon(QPolygonF{{c.x() - k, c.y() - r}, {c.x() + k, c.y() - r}, {c.x() + r, c.y() - k},
                                 {c.x() + r, c.y() + k}, {c.x() + k, c.y() + r}, {c.x() - k, c.y() + r},
                                 {c.x() - r, c.y() + k}, {c.x() - r, c.y() - k}});
    octagon.closeSubpath();
    pen.shape(octagon, kRed, kRedInk);
    QPainterPath cross;
    cross.moveTo(c.x() - 1.8, c.y() - 1.8);
    cross.lineTo(c.x() + 1.8, c.y() + 1.8);
    cross.moveTo(c.x() + 1.8, c.y() - 1.8);
    cross.lineTo(c.x() - 1.8, c.y() + 1.8);
    pen.p.setBrush(Qt::NoBrush);
    pen.p.setPen(QPen(kPaper, std::max(pen.lw * 1.3, 1.2), Qt::SolidLine, Qt::FlatCap));
    pen.p.drawPath(cross);
}

void drawSort(const Pen& pen) {
    // Letters as strokes rather than text, so no font on the machine can change them.
    QPainterPath a;
    a.moveTo(1.0, 7.5);
    a.lineTo(3.75, 1.0);
    a.lineTo(6.5, 7.5);
    a.moveTo(2.0, 5.5);
    a.lineTo(5.5, 5.5);
    QPainterPath z;
    z.moveTo(1.5, 9.5);
    z.lineTo(6.0, 9.5);
    z.lineTo(1.5, 14.5);
    z.lineTo(6.0, 14.5);
    // Thin enough at 16 pixels to keep the letters open, bolder where there is room.
    const qreal letter = pen.lw >= 1 ? pen.lw * 1.3 : 1.4;
    // Bare ink letters would vanish on a dark toolbar; a pale rim keeps them.
    QColor halo = kPaper;
    halo.setAlpha(170);
    for (const QPainterPath* path : {&a, &z}) {
        pen.p.setBrush(Qt::NoBrush);
        pen.p.setPen(QPen(halo, letter + 2 * pen.lw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        pen.p.drawPath(*path);
        pen.p.setPen(QPen(kInk, letter, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        pen.p.drawPath(*path);
    }
    pen.polygon(downArrow(11.5, 0.5, 15.5, 1.0, 4.0), kBlue, kBlueInk);
}

void drawVcr(const Pen& pen, bool forward, bool toEnd) {
    QPainter& p = pen.p;
    p.save();
    if (!forward) {
        p.translate(kGrid, 0);
        p.scale(-1, 1);
    }
    if (toEnd) {
        pen.polygon({{2.5, 2.5}, {9.5, 8.0}, {2.5, 13.5}}, kBlue, kBlueInk);
        pen.rect(QRectF(10.5, 2.5, 3, 11), kBlue, kBlueInk);
    } else {
        pen.polygon({{4.5, 2.5}, {12.0, 8.0}, {4.5, 13.5}}, kBlue, kBlueInk);
    }
    p.restore();
}

void drawNotFound(const Pen& pen) {
    QPainterPath sheet;
    sheet.addPolygon(QPolygonF{{2.5, 0.5}, {9.5, 0.5}, {13.5, 4.5}, {13.5, 15.5}, {2.5, 15.5}});
    sheet.closeSubpath();
    pen.shape(sheet, kPaper, kInk);
    pen.polygon({{9.5, 0.5}, {9.5, 4.5}, {13.5, 4.5}}, kSteel, kInk);
    for (const qreal y : {3.0, 5.0}) pen.line({4.0, y}, {8.0, y}, kRule, pen.lw);
    drawRedCross(pen, {8.0, 10.0}, 3.6, 2.0);
}

using StockDrawing = void (*)(const Pen&);

struct StockEntry {
    const char* name;
    StockDrawing draw;
};

const StockEntry kStock[] = {
    {"Database!", drawDatabase},
    {"Print!", drawPrint},
    {"Exit!", drawExit},
    {"Insert5!", drawInsert},
    {"DeleteRow!", drawDeleteRow},
    {"Preview!", drawPreview},
    {"Save!", drawSave},
    {"Retrieve5!", drawRetrieve},
    {"RetrieveCancel!", drawRetrieveCancel},
    {"Sort!", drawSort},
    {"VCRFirst!", [](const Pen& pen) { drawVcr(pen, false, true); }},
    {"VCRPrior!", [](const Pen& pen) { drawVcr(pen, false, false); }},
    {"VCRNext!", [](const Pen& pen) { drawVcr(pen, true, false); }},
    {"VCRLast!", [](const Pen& pen) { drawVcr(pen, true, true); }},
    {"NotFound!", drawNotFound},
};

}  // namespace

QIcon drawnIcon(const QString& cacheKey, PictureDrawing drawing) {
    return QIcon(new DrawnIconEngine(cacheKey, std::move(drawing)));
}

QIcon stockPicture(const QString& name) {
    for (const StockEntry& entry : kStock) {
        if (name != QLatin1String(entry.name)) continue;
        const StockDrawing draw = entry.draw;
        return drawnIcon(QStringLiteral("stock:") + name, [draw](QPainter& p, qreal side) {
            p.save();
            p.scale(side / kGrid, side / kGrid);
            draw(Pen{p, std::max(0.8, kGrid / side)});
            p.restore();
        });
    }
    return {};
}

QStringList stockPictureNames() {
    QStringList names;
    for (const StockEntry& entry : kStock) names << QString::fromLatin1(entry.name);
    return names;
}

}  // namespace runtime
