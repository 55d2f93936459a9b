#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>

#include "grid/grid_model.h"

class QWidget;

namespace grid {

// How a cell looks on the screen and on paper: a change mark's background, NULL in grey italics, a
// value shown cut short whole in its tooltip, the header's font. The views' model answers those
// roles through it (see GridModel::Look); the form view and the printed page draw with the same.
class CellLook : public GridModel::Look {
public:
    // NULL's italics are of owner's font, as the views show it.
    explicit CellLook(const QWidget* owner);

    QVariant cell(const GridModel& model, long row, int column, int role) const override;
    QVariant header(int section, int role) const override;
    void setHeaderFont(const QFont& font) { headerFont_ = font; }

    static QColor nullColor();
    static QFont nullFont(QFont font);
    static QColor markColor(GridModel::CellMark mark);
    // A cell's tooltip as rich text: its value whole (see valueTip); empty for NULL, a value with no
    // text, and outside the rows.
    static QString toolTip(const GridModel& model, long row, int column);

private:
    QPointer<const QWidget> owner_;
    QFont headerFont_;
};

}  // namespace grid
