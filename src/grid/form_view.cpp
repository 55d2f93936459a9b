#include "form_view.h"

#include <QAbstractProxyModel>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

#include <algorithm>
#include <vector>

#include "grid/cell_text.h"
#include "grid/field_edit.h"
#include "grid/grid_model.h"

namespace grid {

namespace {

// The model's row (from 1) of a block the view shows through the filter.
long modelRowOf(const QModelIndex& index) {
    QModelIndex i = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(i.model())) i = proxy->mapToSource(i);
    return i.isValid() ? i.row() + 1 : 0;
}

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

// An empty field says whether it holds NULL, to the eye and to the screen reader.
void markNull(QLineEdit* edit, bool null) {
    edit->setPlaceholderText(null ? GridModel::kNullText : QString());
    edit->setAccessibleDescription(null ? GridModel::kNullText : QString());
}

// The current row's record: one line edit per column, each committing when the user leaves it.
class RecordEditor : public QWidget {
public:
    RecordEditor(GridModel& model, long row, const FormMetrics& m, QWidget* parent)
        : QWidget(parent), model_(model), row_(row), metrics_(m) {
        setAutoFillBackground(false);
        const GridDefinition* d = model.definition();
        const int n = m.columns(d);
        for (int c = 0; c < n; ++c) {
            auto* edit = new QLineEdit(this);
            edit->setFont(m.field);
            edit->setFrame(m.border);
            edit->setReadOnly(!d->updatable());
            edit->setObjectName(QStringLiteral("field_%1").arg(d->columns[static_cast<std::size_t>(c)].name));
            edit->setAccessibleName(d->columns[static_cast<std::size_t>(c)].name);
            keepFieldEnds(edit);
            connect(edit, &QLineEdit::editingFinished, this, [this, c] { submit(c); });
            edit->installEventFilter(this);
            edits_.push_back(edit);
        }
        load();
    }
    void load() {
        for (std::size_t c = 0; c < edits_.size(); ++c) {
            loaded_.resize(edits_.size());
            loaded_[c] = model_.editText(row_, static_cast<int>(c) + 1);
            setWholeText(edits_[c], loaded_[c]);
            markNull(edits_[c], model_.isNull(row_, static_cast<int>(c) + 1));
        }
    }
    void commitAll() {
        for (std::size_t c = 0; c < edits_.size(); ++c) submit(static_cast<int>(c));
    }
    // Drops what was typed into the field (from 1).
    void dropTyped(int field) {
        const auto i = static_cast<std::size_t>(field - 1);
        if (i < edits_.size()) setWholeText(edits_[i], loaded_[i]);
    }
    // The field (from 1) the user was last in, 0 for none yet.
    int lastField() const { return lastField_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            for (std::size_t c = 0; c < edits_.size(); ++c)
                if (edits_[c] == watched) lastField_ = static_cast<int>(c) + 1;
        return QWidget::eventFilter(watched, event);
    }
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
        if (model_.acceptUserText(row_, c + 1, edits_[i]->text()))
            loaded_[i] = model_.editText(row_, c + 1);
        markNull(edits_[i], model_.isNull(row_, c + 1));
        // A refused value goes back to the one the row holds: left shown, it would be refused again
        // by every later commit, the one of closing the sheet too.
        setWholeText(edits_[i], loaded_[i]);
        submitting_ = false;
    }

    GridModel& model_;
    long row_;
    FormMetrics metrics_;
    std::vector<QLineEdit*> edits_;
    std::vector<QString> loaded_;
    bool submitting_ = false;
    int lastField_ = 0;
};

class FormDelegate : public QStyledItemDelegate {
public:
    FormDelegate(GridModel& model, std::function<long()> currentRow, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), currentRow_(std::move(currentRow)) {}
    FormMetrics metrics;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(std::max(option.rect.width(), metrics.labelWidth + metrics.fieldWidth + 30), metrics.height(model_.definition()));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const GridDefinition* d = model_.definition();
        if (!d) return;
        const long row = modelRowOf(index);
        painter->save();
        const QRect block = option.rect;
        painter->fillRect(block, row == currentRow_() ? option.palette.alternateBase() : option.palette.base());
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
            const bool null = model_.isNull(row, c + 1);
            const QString text = null ? GridModel::kNullText : model_.displayText(row, c + 1);
            if (null) {
                painter->setFont(GridModel::nullFont(metrics.field));
                painter->setPen(GridModel::nullColor());
            }
            const QRect inner = field.adjusted(4, 0, -4, 0);
            const Qt::Alignment align =
                (rightAligned(d->columns[static_cast<std::size_t>(c)].kind()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            painter->drawText(inner, align, QFontMetrics(metrics.field).elidedText(text.left(500), Qt::ElideRight, inner.width()));
        }
        painter->restore();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return new RecordEditor(model_, modelRowOf(index), metrics, parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex&) const override { static_cast<RecordEditor*>(editor)->load(); }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
    }

private:
    GridModel& model_;
    std::function<long()> currentRow_;
};

}  // namespace

FormView::FormView(GridModel& model, std::function<long()> currentRow, QWidget* parent) : QListView(parent), model_(model) {
    setObjectName(QStringLiteral("form_view"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new FormDelegate(model, std::move(currentRow), this));
}

void FormView::setFonts(const QFont& label, const QFont& field, bool fieldBorder) {
    auto* d = static_cast<FormDelegate*>(itemDelegate());
    d->metrics.label = label;
    d->metrics.field = field;
    d->metrics.border = fieldBorder;
    d->metrics.measure(model_.definition());
    verticalScrollBar()->setSingleStep(d->metrics.line);
    doItemsLayout();
}

void FormView::commitEditor() {
    if (!editing_.isValid()) return;
    if (auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_))) editor->commitAll();
}

int FormView::lastField() const {
    if (!editing_.isValid()) return 0;
    auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_));
    return editor ? editor->lastField() : 0;
}

void FormView::dropTyped(int column) {
    if (!editing_.isValid()) return;
    if (auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_))) editor->dropTyped(column);
}

void FormView::reloadEditor() {
    if (!editing_.isValid()) return;
    if (auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_))) editor->load();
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
