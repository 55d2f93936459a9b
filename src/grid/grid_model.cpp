#include "grid_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "grid/data_grid.h"

namespace grid {

namespace {

bool rightAligned(ValueKind kind) {
    return kind == ValueKind::Integer || kind == ValueKind::Decimal || kind == ValueKind::Float;
}

// A line edit keeps 32767 characters unless told otherwise, and what it gives back on leaving the
// field is saved: a longer value must fit whole, or merely looking at it would cut it.
void setWholeText(QLineEdit* edit, const QString& text) {
    if (text.size() > edit->maxLength()) edit->setMaxLength(static_cast<int>(std::min<qsizetype>(text.size(), INT_MAX)));
    edit->setText(text);
}

// In a field Ctrl+Home and Ctrl+End go to the ends of its text, as in any editor; a line edit would
// otherwise pass them on to the view, which moves to another row and closes the field.
class FieldEnds : public QObject {
public:
    using QObject::QObject;
    static void watch(QLineEdit* edit) { edit->installEventFilter(new FieldEnds(edit)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::ControlModifier && key->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
        if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
        auto* edit = static_cast<QLineEdit*>(watched);
        const bool mark = key->modifiers() & Qt::ShiftModifier;
        key->key() == Qt::Key_Home ? edit->home(mark) : edit->end(mark);
        return true;
    }
};

class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) FieldEnds::watch(edit);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            setWholeText(edit, index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
};

// Where the form style puts each label and field of a record block.
struct FormMetrics {
    QFont label, field;
    bool border = true;
    int line = 24;
    int labelWidth = 80;
    int fieldWidth = 240;
    static constexpr int kPad = 6;

    void measure(const GridDefinition* d) {
        const QFontMetrics lm(label), fm(field);
        line = std::max(lm.height(), fm.height()) + 10;
        labelWidth = 40;
        if (!d) return;
        for (const ColumnDef& c : d->columns) labelWidth = std::min(260, std::max(labelWidth, lm.horizontalAdvance(c.name + QLatin1Char(':')) + 4));
    }
    int columns(const GridDefinition* d) const { return d ? static_cast<int>(d->columns.size()) : 0; }
    int height(const GridDefinition* d) const { return columns(d) * line + 2 * kPad + 4; }
    QRect labelRect(const QRect& block, int c) const {
        return QRect(block.left() + kPad, block.top() + kPad + c * line, labelWidth, line - 4);
    }
    QRect fieldRect(const QRect& block, int c) const {
        const int x = block.left() + kPad + labelWidth + 8;
        return QRect(x, block.top() + kPad + c * line, std::max(60, std::min(fieldWidth, block.right() - x - kPad)), line - 4);
    }
};

// The current row's record: one line edit per column, each committing when the user leaves it.
class RecordEditor : public QWidget {
public:
    RecordEditor(DataGrid& grid, long row, const FormMetrics& m, QWidget* parent)
        : QWidget(parent), grid_(grid), row_(row), metrics_(m) {
        setAutoFillBackground(false);
        const GridDefinition* d = grid.definition();
        const int n = m.columns(d);
        for (int c = 0; c < n; ++c) {
            auto* edit = new QLineEdit(this);
            edit->setFont(m.field);
            edit->setFrame(m.border);
            edit->setReadOnly(!d->updatable());
            edit->setObjectName(QStringLiteral("field_%1").arg(d->columns[static_cast<std::size_t>(c)].name));
            edit->setAccessibleName(d->columns[static_cast<std::size_t>(c)].name);
            FieldEnds::watch(edit);
            connect(edit, &QLineEdit::editingFinished, this, [this, c] { submit(c); });
            edits_.push_back(edit);
        }
        load();
    }
    void load() {
        for (std::size_t c = 0; c < edits_.size(); ++c) {
            loaded_.resize(edits_.size());
            loaded_[c] = grid_.editValue(row_, static_cast<int>(c) + 1);
            setWholeText(edits_[c], loaded_[c]);
        }
    }
    void commitAll() {
        for (std::size_t c = 0; c < edits_.size(); ++c) submit(static_cast<int>(c));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QRect block(0, 0, width(), height());
        for (std::size_t c = 0; c < edits_.size(); ++c) edits_[c]->setGeometry(metrics_.fieldRect(block, static_cast<int>(c)));
    }

private:
    void submit(int c) {
        const auto i = static_cast<std::size_t>(c);
        // The message box of a refused value takes the focus, which would finish the edit again.
        if (submitting_ || edits_[i]->text() == loaded_[i]) return;
        submitting_ = true;
        if (grid_.acceptUserText(row_, c + 1, edits_[i]->text())) {
            loaded_[i] = grid_.editValue(row_, c + 1);
            setWholeText(edits_[i], loaded_[i]);
        }
        submitting_ = false;
    }

    DataGrid& grid_;
    long row_;
    FormMetrics metrics_;
    std::vector<QLineEdit*> edits_;
    std::vector<QString> loaded_;
    bool submitting_ = false;
};

class FormDelegate : public QStyledItemDelegate {
public:
    FormDelegate(DataGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    FormMetrics metrics;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(std::max(option.rect.width(), metrics.labelWidth + metrics.fieldWidth + 30), metrics.height(grid_.definition()));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const GridDefinition* d = grid_.definition();
        if (!d) return;
        const long row = index.row() + 1;
        painter->save();
        const QRect block = option.rect;
        painter->fillRect(block, row == grid_.GetRow() ? option.palette.alternateBase() : option.palette.base());
        painter->setPen(option.palette.mid().color());
        painter->drawLine(block.bottomLeft(), block.bottomRight());
        const int n = metrics.columns(d);
        for (int c = 0; c < n; ++c) {
            painter->setFont(metrics.label);
            painter->setPen(option.palette.text().color());
            const QRect label = metrics.labelRect(block, c);
            painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(metrics.label).elidedText(d->columns[static_cast<std::size_t>(c)].name + QLatin1Char(':'), Qt::ElideRight, label.width()));
            const QRect field = metrics.fieldRect(block, c);
            if (metrics.border) qDrawShadePanel(painter, field, option.palette, true, 1);
            painter->setFont(metrics.field);
            const QString text = grid_.displayValue(row, c + 1);
            const QRect inner = field.adjusted(4, 0, -4, 0);
            const Qt::Alignment align =
                (rightAligned(d->columns[static_cast<std::size_t>(c)].kind()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            painter->drawText(inner, align, QFontMetrics(metrics.field).elidedText(text.left(500), Qt::ElideRight, inner.width()));
        }
        painter->restore();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return new RecordEditor(grid_, index.row() + 1, metrics, parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex&) const override { static_cast<RecordEditor*>(editor)->load(); }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
    }

private:
    DataGrid& grid_;
};

}  // namespace

GridModel::GridModel(DataGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(shown_); }

int GridModel::columnCount(const QModelIndex& parent) const {
    const GridDefinition* d = grid_.definition();
    return parent.isValid() || !d ? 0 : static_cast<int>(d->columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const GridDefinition* d = grid_.definition();
    if (!d || !index.isValid() || index.row() >= shown_) return {};
    const long row = index.row() + 1;
    const int column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return grid_.displayValue(row, column);
    case Qt::EditRole: return grid_.editValue(row, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (rightAligned(d->columns[static_cast<std::size_t>(index.column())].kind()) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const GridDefinition* d = grid_.definition();
    if (orientation == Qt::Horizontal && d && section >= 0 && section < static_cast<int>(d->columns.size())) {
        if (role == Qt::DisplayRole) return d->columns[static_cast<std::size_t>(section)].name;
        if (role == Qt::FontRole) return headerFont_;
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows that could never be saved are not offered for typing.
    const GridDefinition* d = grid_.definition();
    const Qt::ItemFlags edit = d && d->updatable() ? Qt::ItemIsEditable : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | edit;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    return grid_.acceptUserText(index.row() + 1, index.column() + 1, value.toString());
}

void GridModel::resetRows(std::size_t columns) {
    beginResetModel();
    rows_.reset(columns);
    shown_ = 0;
    endResetModel();
}

void GridModel::growTo(long rows) {
    if (rows <= shown_) return;
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(rows - 1));
    shown_ = rows;
    endInsertRows();
}

void GridModel::insertRow(long row) {
    growTo(static_cast<long>(rows_.rowCount()));
    if (row < 1 || row > shown_ + 1) return;
    beginInsertRows(QModelIndex(), static_cast<int>(row - 1), static_cast<int>(row - 1));
    rows_.insertRow(static_cast<std::size_t>(row - 1));
    ++shown_;
    endInsertRows();
}

void GridModel::deleteRow(long row) {
    growTo(static_cast<long>(rows_.rowCount()));
    if (row < 1 || row > shown_) return;
    beginRemoveRows(QModelIndex(), static_cast<int>(row - 1), static_cast<int>(row - 1));
    rows_.deleteRow(static_cast<std::size_t>(row - 1));
    --shown_;
    endRemoveRows();
}

bool GridModel::setValue(long row, int column, const Value& value) {
    if (row < 1 || row > static_cast<long>(rows_.rowCount())) return false;
    if (!rows_.setValue(rows_.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), value)) return false;
    rowChanged(row);
    return true;
}

void GridModel::sort(const GridDefinition& definition, const std::vector<SortKey>& keys) {
    growTo(static_cast<long>(rows_.rowCount()));
    emit layoutAboutToBeChanged();
    // Persistent indexes (an open editor, a selection, a proxy's mapping) follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<RowBuffer::RowId> ids;
    ids.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& i : before) ids.push_back(rows_.idAt(static_cast<std::size_t>(i.row())));
    sortRows(rows_, definition, keys);
    if (!before.isEmpty()) {
        // Usually a few indexes (the current cell, an editor): one pass over the order finds them all.
        std::vector<std::pair<RowBuffer::RowId, int>> at;
        at.reserve(ids.size());
        for (RowBuffer::RowId id : ids) at.emplace_back(id, -1);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        const auto& order = rows_.order();
        for (std::size_t r = 0; r < order.size(); ++r) {
            const auto found = std::lower_bound(at.begin(), at.end(), std::make_pair(order[r], INT_MIN));
            if (found != at.end() && found->first == order[r]) found->second = static_cast<int>(r);
        }
        const auto rowOf = [&](RowBuffer::RowId id) {
            return std::lower_bound(at.begin(), at.end(), std::make_pair(id, INT_MIN))->second;
        };
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after.push_back(index(rowOf(ids[static_cast<std::size_t>(k)]), before[k].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged();
}

void GridModel::acceptSaved() {
    rows_.acceptSaved();
    // Statuses change, not the values shown; a view repaints them.
    if (shown_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(static_cast<int>(shown_ - 1), columnCount() - 1));
}

void GridModel::rowChanged(long row) {
    if (row < 1 || row > shown_ || columnCount() == 0) return;
    emit dataChanged(index(static_cast<int>(row - 1), 0), index(static_cast<int>(row - 1), columnCount() - 1));
}


GridView::GridView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("grid_view"));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void GridView::commitEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = focusWidget();
    if (!editor || editor == this || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

FormView::FormView(DataGrid& grid, QWidget* parent) : QListView(parent), grid_(grid) {
    setObjectName(QStringLiteral("form_view"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new FormDelegate(grid, this));
}

void FormView::setFonts(const QFont& label, const QFont& field, bool fieldBorder) {
    auto* d = static_cast<FormDelegate*>(itemDelegate());
    d->metrics.label = label;
    d->metrics.field = field;
    d->metrics.border = fieldBorder;
    d->metrics.measure(grid_.definition());
    verticalScrollBar()->setSingleStep(d->metrics.line);
    doItemsLayout();
}

void FormView::commitEditor() {
    if (!editing_.isValid()) return;
    if (auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_))) editor->commitAll();
}

void FormView::currentRowChanged(const QModelIndex& current) {
    if (editing_.isValid()) {
        commitEditor();
        closePersistentEditor(editing_);
    }
    editing_ = current;
    if (current.isValid()) openPersistentEditor(current);
}

}  // namespace grid
