#include "page_layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "grid/cell_look.h"
#include "grid/field_edit.h"
#include "grid/grid_model.h"
#include "runtime/fonts.h"

namespace grid {

namespace {

// Measuring at one resolution for every device keeps the layout the same for the printer, a PDF
// file and Describe; at 1200 dpi hinting no longer moves text widths.
constexpr double kMeasureDpi = 1200;
constexpr double kMinMargin = 36;  // points: half an inch
constexpr double kCellPad = 3;
constexpr double kLinePad = 2;
constexpr double kRecordGap = 8;
constexpr double kMinColumnChars = 6;
constexpr int kMaxPrintedChars = 400;

const QPaintDevice* measuringDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &image;
}

struct Measure {
    explicit Measure(const QFont& font) : fm(font, measuringDevice()) {}
    double width(const QString& text) const { return fm.horizontalAdvance(text) * 72.0 / kMeasureDpi; }
    double height() const { return fm.height() * 72.0 / kMeasureDpi; }
    double averageChar() const { return fm.averageCharWidth() * 72.0 / kMeasureDpi; }
    QFontMetricsF fm;
};

bool rightAligned(ValueKind kind) {
    return kind == ValueKind::Integer || kind == ValueKind::Decimal || kind == ValueKind::Float;
}

// Characters a column's values need, from its type and declared size.
double typeChars(const ColumnDef& c) {
    const auto sized = [&](qulonglong low, qulonglong high) { return static_cast<double>(std::clamp<qulonglong>(c.size, low, high)); };
    switch (c.kind()) {
    case ValueKind::Integer: return sized(4, 20) + 1;
    case ValueKind::Decimal: return sized(4, 30) + 2;
    case ValueKind::Float: return 16;
    case ValueKind::Bit: return 3;
    case ValueKind::Date: return 10;
    case ValueKind::Time: return 8;
    case ValueKind::Timestamp: return c.decimals > 0 ? 20 + std::min(c.decimals, 9) : 19;
    case ValueKind::Binary: return 40;
    case ValueKind::Text: return c.size == 0 ? 40 : sized(4, 40);
    }
    return 20;
}

// One line of text however the value is written: every row prints one line high, so a row's page is
// one division (and the page Describe names for it). A line break shows as the grid shows it, as
// "↵", so the paper never reads two lines as one; a tab is a space.
QString printable(QString text) {
    if (text.size() > kMaxPrintedChars) text.truncate(kMaxPrintedChars);
    markBreaks(text);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Widths between each column's minimum and natural width, the same share of the difference for all,
// so that they fill at most width.
std::vector<double> fitted(const std::vector<double>& natural, const std::vector<double>& minimum, double width) {
    double sumNatural = 0, sumMinimum = 0;
    for (std::size_t i = 0; i < natural.size(); ++i) {
        sumNatural += natural[i];
        sumMinimum += minimum[i];
    }
    if (sumNatural <= width) return natural;
    const double share = sumNatural > sumMinimum ? std::clamp((width - sumMinimum) / (sumNatural - sumMinimum), 0.0, 1.0) : 0.0;
    std::vector<double> out(natural.size());
    for (std::size_t i = 0; i < natural.size(); ++i) out[i] = minimum[i] + (natural[i] - minimum[i]) * share;
    return out;
}

}  // namespace

PrintFonts printFonts(const GridDefinition& d, const QFont& gridFont) {
    QFont value(gridFont.family());
    value.setPointSizeF(gridFont.pointSizeF() > 0 ? gridFont.pointSizeF() : 9);
    value.setWeight(gridFont.weight());
    value.setItalic(gridFont.italic());
    value.setStyleHint(gridFont.styleHint());
    QFont label = value;
    const QString face = d.attribute(d.text, QStringLiteral("Font.Face"));
    if (!face.isEmpty()) {
        bool ok = false;
        int points = std::abs(d.attribute(d.text, QStringLiteral("Font.Height")).toInt(&ok));
        if (!ok || points == 0 || points > 200) points = 9;
        const int weight = d.attribute(d.text, QStringLiteral("Font.Weight")).toInt(&ok);
        label = runtime::designFont(face, points, ok && weight >= 600 ? QFont::Bold : QFont::Normal);
    }
    return {label, value};
}

PageLayout::PageLayout(const GridDefinition& d, const PrintFonts& fonts, const QPageLayout& page)
    : style_(d.style), fonts_(fonts) {
    for (const ColumnDef& c : d.columns) {
        names_.push_back(c.name);
        right_.push_back(rightAligned(c.kind()));
    }
    fieldBorder_ = d.attribute(d.column, QStringLiteral("Border")) != QLatin1String("0");

    const QPageLayout::Mode mode = page.mode();
    const QRectF paint = page.paintRect(QPageLayout::Point);
    const QMarginsF margins = mode == QPageLayout::FullPageMode ? QMarginsF() : page.margins(QPageLayout::Point);
    const auto inset = [](double margin) { return std::max(0.0, kMinMargin - margin); };
    const double left = inset(margins.left()), top = inset(margins.top());
    area_ = QRectF(left, top, std::max(72.0, paint.width() - left - inset(margins.right())),
                   std::max(72.0, paint.height() - top - inset(margins.bottom())));

    const Measure labels(fonts_.label), values(fonts_.value);
    labelLine_ = labels.height();
    valueLine_ = values.height();
    footerHeight_ = valueLine_ + 8;
    const double body = area_.height() - footerHeight_;
    const int columns = static_cast<int>(names_.size());

    if (style_ == StyleType::Grid) {
        headerHeight_ = labelLine_ + 2 * kLinePad + 1;
        rowHeight_ = valueLine_ + 2 * kLinePad;
        rowsPerPage_ = std::max(1L, static_cast<long>(std::floor((body - headerHeight_) / rowHeight_)));
        const double digit = std::max(values.width(QStringLiteral("0")), 1.0);
        const double average = std::max(values.averageChar(), 1.0);
        std::vector<double> natural, minimum;
        for (const ColumnDef& c : d.columns) {
            const double perChar = c.kind() == ValueKind::Text || c.kind() == ValueKind::Binary ? average : digit;
            const double need = std::max(labels.width(c.name), typeChars(c) * perChar) + 2 * kCellPad;
            const double wide = std::min(need, area_.width());
            natural.push_back(wide);
            // A number or a date cut short would read as another value: only text gives way.
            const bool text = c.kind() == ValueKind::Text || c.kind() == ValueKind::Binary;
            minimum.push_back(text ? std::min(wide, kMinColumnChars * average + 2 * kCellPad) : wide);
        }
        // Bands: as many columns at their minimum as fit across, each band then widened as it allows.
        std::vector<std::vector<int>> groups(1);
        double used = 0;
        for (int c = 0; c < columns; ++c) {
            if (!groups.back().empty() && used + minimum[static_cast<std::size_t>(c)] > area_.width() + 1e-9) {
                groups.emplace_back();
                used = 0;
            }
            groups.back().push_back(c);
            used += minimum[static_cast<std::size_t>(c)];
        }
        for (const std::vector<int>& group : groups) {
            std::vector<double> n, m;
            for (int c : group) {
                n.push_back(natural[static_cast<std::size_t>(c)]);
                m.push_back(minimum[static_cast<std::size_t>(c)]);
            }
            const std::vector<double> widths = fitted(n, m, area_.width());
            std::vector<Column> band;
            double x = 0;
            for (std::size_t i = 0; i < group.size(); ++i) {
                band.push_back({group[i] + 1, x, widths[i], right_[static_cast<std::size_t>(group[i])]});
                x += widths[i];
            }
            bands_.push_back(std::move(band));
        }
        pieces_ = static_cast<int>(bands_.size());
    } else {
        rowHeight_ = std::max(labelLine_, valueLine_) + 2 * kLinePad + 2;
        double widest = 0;
        for (const QString& name : names_) widest = std::max(widest, labels.width(name + QLatin1Char(':')));
        labelWidth_ = std::min(widest + 2 * kCellPad, area_.width() * 0.4);
        valueX_ = labelWidth_ + 8;
        recordHeight_ = std::max(1, columns) * rowHeight_ + kRecordGap;
        const long records = static_cast<long>(std::floor(body / recordHeight_));
        if (records >= 1) {
            rowsPerPage_ = records;
            linesPerPage_ = std::max(1, columns);
            pieces_ = 1;
        } else {
            rowsPerPage_ = 1;
            linesPerPage_ = std::max(1, static_cast<int>(std::floor((body - kRecordGap) / rowHeight_)));
            pieces_ = (columns + linesPerPage_ - 1) / linesPerPage_;
        }
    }
}

long PageLayout::pageCount(long rows) const {
    const long stretches = rows <= 0 ? 1 : (rows - 1) / rowsPerPage_ + 1;
    return stretches * pieces_;
}

long PageLayout::pageOfRow(long row, long rows) const {
    const long last = std::max(1L, rows);
    row = std::clamp(row, 1L, last);
    return (row - 1) / rowsPerPage_ * pieces_ + 1;
}

void PageLayout::paint(QPainter& painter, long page, long rows, const CellText& text) const {
    const long pages = pageCount(rows);
    page = std::clamp(page, 1L, pages);
    const long stretch = (page - 1) / pieces_;
    const int piece = static_cast<int>((page - 1) % pieces_);
    painter.save();
    if (style_ == StyleType::Grid)
        paintGrid(painter, stretch, piece, rows, text);
    else
        paintForm(painter, stretch, piece, rows, text);
    paintFooter(painter, page, pages, stretch, piece);
    painter.restore();
}

namespace {

// Points of the layout to the device's pixels.
struct ToDevice {
    ToDevice(const QPaintDevice& device, const QRectF& area)
        : kx(device.logicalDpiX() / 72.0), ky(device.logicalDpiY() / 72.0), origin(area.topLeft()) {}
    QRectF rect(double x, double y, double w, double h) const {
        return QRectF((origin.x() + x) * kx, (origin.y() + y) * ky, w * kx, h * ky);
    }
    QPointF point(double x, double y) const { return QPointF((origin.x() + x) * kx, (origin.y() + y) * ky); }
    double kx, ky;
    QPointF origin;
};

// Drawn at its baseline: laid out in the rectangle, every cell would build a text layout of its own.
void cell(QPainter& painter, const QFontMetricsF& fm, const QRectF& rect, Qt::Alignment align, const QString& text) {
    if (text.isEmpty()) return;
    const double baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    QString shown = text;
    double advance = fm.horizontalAdvance(text);
    // Elided to the cell, so a long value ends in "…" inside its column and never runs into the next.
    if (advance > rect.width()) {
        shown = fm.elidedText(text, Qt::ElideRight, rect.width());
        advance = fm.horizontalAdvance(shown);
    }
    const double x = align & Qt::AlignRight ? rect.right() - advance : align & Qt::AlignHCenter ? rect.center().x() - advance / 2 : rect.left();
    painter.drawText(QPointF(x, baseline), shown);
}

// A value, or NULL marked as such in grey italic; an empty text prints as nothing.
void valueCell(QPainter& painter, const QFontMetricsF& fm, const QRectF& rect, Qt::Alignment align, const std::optional<QString>& text) {
    if (text) {
        cell(painter, fm, rect, align, printable(*text));
        return;
    }
    painter.save();
    const QFont null = CellLook::nullFont(painter.font());
    painter.setFont(null);
    painter.setPen(CellLook::nullColor());
    cell(painter, QFontMetricsF(null, painter.device()), rect, align, GridModel::kNullText);
    painter.restore();
}

}  // namespace

void PageLayout::paintGrid(QPainter& painter, long stretch, int piece, long rows, const CellText& text) const {
    const ToDevice to(*painter.device(), area_);
    const std::vector<Column>& band = bands_[static_cast<std::size_t>(piece)];
    const double width = band.empty() ? 0 : band.back().x + band.back().width;
    const long first = stretch * rowsPerPage_ + 1;
    const long last = std::min(rows, first + rowsPerPage_ - 1);
    const double bottom = headerHeight_ + static_cast<double>(std::max(0L, last - first + 1)) * rowHeight_;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(232, 232, 232));
    painter.drawRect(to.rect(0, 0, width, headerHeight_));
    painter.setBrush(Qt::NoBrush);
    QPen rule(QColor(150, 150, 150));
    rule.setWidthF(0.5 * to.kx);
    painter.setPen(rule);
    painter.drawLine(to.point(0, headerHeight_), to.point(width, headerHeight_));
    painter.drawLine(to.point(0, bottom), to.point(width, bottom));
    for (const Column& c : band) painter.drawLine(to.point(c.x, 0), to.point(c.x, bottom));
    painter.drawLine(to.point(width, 0), to.point(width, bottom));

    painter.setPen(Qt::black);
    painter.setFont(fonts_.label);
    const QFontMetricsF lm(fonts_.label, painter.device());
    for (const Column& c : band)
        cell(painter, lm, to.rect(c.x + kCellPad, 0, c.width - 2 * kCellPad, headerHeight_), Qt::AlignLeft,
             names_[static_cast<std::size_t>(c.column - 1)]);

    painter.setFont(fonts_.value);
    const QFontMetricsF vm(fonts_.value, painter.device());
    for (long row = first; row <= last; ++row) {
        const double y = headerHeight_ + static_cast<double>(row - first) * rowHeight_;
        for (const Column& c : band)
            valueCell(painter, vm, to.rect(c.x + kCellPad, y, c.width - 2 * kCellPad, rowHeight_), c.right ? Qt::AlignRight : Qt::AlignLeft,
                      text(row, c.column));
    }
}

void PageLayout::paintForm(QPainter& painter, long stretch, int piece, long rows, const CellText& text) const {
    const ToDevice to(*painter.device(), area_);
    const int columns = static_cast<int>(names_.size());
    const int firstLine = piece * linesPerPage_;
    const int endLine = std::min(columns, firstLine + linesPerPage_);
    const double block = (endLine - firstLine) * rowHeight_ + kRecordGap;
    const long first = stretch * rowsPerPage_ + 1;
    const long last = std::min(rows, first + rowsPerPage_ - 1);
    const QFontMetricsF lm(fonts_.label, painter.device()), vm(fonts_.value, painter.device());
    QPen rule(QColor(150, 150, 150));
    rule.setWidthF(0.5 * to.kx);
    const double valueWidth = area_.width() - valueX_;
    for (long row = first; row <= last; ++row) {
        const double top = static_cast<double>(row - first) * block;
        for (int line = firstLine; line < endLine; ++line) {
            const double y = top + (line - firstLine) * rowHeight_;
            const double h = rowHeight_ - 2;
            if (fieldBorder_) {
                painter.setPen(rule);
                painter.drawRect(to.rect(valueX_, y, valueWidth, h));
            }
            painter.setPen(Qt::black);
            painter.setFont(fonts_.label);
            cell(painter, lm, to.rect(0, y, labelWidth_, h), Qt::AlignLeft, names_[static_cast<std::size_t>(line)] + QLatin1Char(':'));
            painter.setFont(fonts_.value);
            valueCell(painter, vm, to.rect(valueX_ + kCellPad, y, valueWidth - 2 * kCellPad, h),
                      right_[static_cast<std::size_t>(line)] ? Qt::AlignRight : Qt::AlignLeft, text(row, line + 1));
        }
        painter.setPen(rule);
        const double separator = top + block - kRecordGap / 2;
        painter.drawLine(to.point(0, separator), to.point(area_.width(), separator));
    }
}

void PageLayout::paintFooter(QPainter& painter, long page, long pages, long stretch, int piece) const {
    const ToDevice to(*painter.device(), area_);
    painter.setPen(Qt::black);
    painter.setFont(fonts_.value);
    const QFontMetricsF vm(fonts_.value, painter.device());
    const QRectF line = to.rect(0, area_.height() - valueLine_, area_.width(), valueLine_);
    const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    cell(painter, vm, line, Qt::AlignHCenter, number);
    if (pieces_ <= 1) return;
    QString part;
    const int columns = static_cast<int>(names_.size());
    if (style_ == StyleType::Grid) {
        const std::vector<Column>& band = bands_[static_cast<std::size_t>(piece)];
        part = QStringLiteral("Columns %1-%2 of %3").arg(band.front().column).arg(band.back().column).arg(columns);
    } else {
        const int firstLine = piece * linesPerPage_;
        part = QStringLiteral("Record %1, fields %2-%3 of %4")
                   .arg(stretch + 1)
                   .arg(firstLine + 1)
                   .arg(std::min(columns, firstLine + linesPerPage_))
                   .arg(columns);
    }
    // Left of the page number, clear of it.
    const double room = (line.width() - vm.horizontalAdvance(number)) / 2 - vm.averageCharWidth() * 2;
    cell(painter, vm, QRectF(line.left(), line.top(), std::max(0.0, room), line.height()), Qt::AlignLeft, part);
}

}  // namespace grid
