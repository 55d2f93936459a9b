#include "grid/cell_look.h"

#include <QTextDocument>
#include <QWidget>

#include "grid/value_preview.h"

namespace grid {

CellLook::CellLook(const QWidget* owner) : owner_(owner) {}

QColor CellLook::nullColor() { return QColor(128, 128, 128); }

QFont CellLook::nullFont(QFont font) {
    font.setItalic(true);
    return font;
}

QColor CellLook::markColor(GridModel::CellMark mark) {
    // Pale enough for the grey of NULL and the selection's highlight to stay clear over them.
    switch (mark) {
    case GridModel::CellMark::Changed: return QColor(255, 240, 190);
    case GridModel::CellMark::New: return QColor(212, 238, 212);
    case GridModel::CellMark::None: break;
    }
    return {};
}

QString CellLook::toolTip(const GridModel& model, long row, int column) {
    if (!model.validRow(row) || !model.validColumn(column)) return {};
    const RowBuffer& rows = model.rows();
    std::string_view bytes;
    if (!rows.value(rows.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), bytes)) return {};
    const ValueKind kind = model.definition()->columns[static_cast<std::size_t>(column - 1)].kind();
    if (bytes.empty() && kind != ValueKind::Binary) return {};
    // Rich text, so that a value holding "<b>" is shown as written, and a long line wraps; hex keeps
    // its lines of sixteen.
    return Qt::convertFromPlainText(valueTip(kind, bytes), kind == ValueKind::Binary ? Qt::WhiteSpacePre : Qt::WhiteSpaceNormal);
}

QVariant CellLook::cell(const GridModel& model, long row, int column, int role) const {
    switch (role) {
    case Qt::ToolTipRole: {
        const QString tip = toolTip(model, row, column);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::BackgroundRole: {
        const GridModel::CellMark m = model.mark(row, column);
        return m == GridModel::CellMark::None ? QVariant() : QVariant(markColor(m));
    }
    case Qt::ForegroundRole:
        if (model.isNull(row, column)) return nullColor();
        return {};
    case Qt::FontRole:
        // Only NULL sets a font; every other cell keeps the view's.
        if (model.isNull(row, column)) return nullFont(owner_ ? owner_->font() : QFont());
        return {};
    default: return {};
    }
}

QVariant CellLook::header(int, int role) const { return role == Qt::FontRole ? QVariant(headerFont_) : QVariant(); }

}  // namespace grid
