#include "form_view.h"

#include <QAbstractProxyModel>
#include <QEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

#include <algorithm>
#include <vector>

#include "grid/cell_text.h"
#include "grid/field_edit.h"
#include "grid/cell_look.h"
#include "grid/grid_model.h"

namespace grid {

namespace {

// A text column whose values may run long gets a field of several lines in the form style.
constexpr qulonglong kShortText = 255;
constexpr int kMultiLines = 4;

bool multiLineField(const ColumnDef& c) {
    return c.kind() == ValueKind::Text && (isLongSqlType(c.sqlType) || c.size == 0 || c.size > kShortText);
}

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
    // Per column: the line its label and field start on, and whether the field has several lines.
    std::vector<int> firstLine;
    std::vector<bool> multi;
    int lines = 0;

    void measure(const GridDefinition* d) {
        const QFontMetrics lm(label), fm(field);
        line = std::max(lm.height(), fm.height()) + 10;
        labelWidth = 40;
        firstLine.clear();
        multi.clear();
        lines = 0;
        if (!d) return;
        for (const ColumnDef& c : d->columns) {
            labelWidth = std::min(260, std::max(labelWidth, lm.horizontalAdvance(c.name + QLatin1Char(':')) + 4));
            firstLine.push_back(lines);
            multi.push_back(multiLineField(c));
            lines += multi.back() ? kMultiLines : 1;
        }
    }
    int columns(const GridDefinition* d) const { return d ? static_cast<int>(d->columns.size()) : 0; }
    bool isMulti(int c) const { return c >= 0 && c < static_cast<int>(multi.size()) && multi[static_cast<std::size_t>(c)]; }
    int lineOf(int c) const { return c >= 0 && c < static_cast<int>(firstLine.size()) ? firstLine[static_cast<std::size_t>(c)] : c; }
    int height(const GridDefinition* d) const {
        return (static_cast<int>(firstLine.size()) == columns(d) ? lines : columns(d)) * line + 2 * kPad + 4;
    }
    QRect labelRect(const QRect& block, int c) const {
        return QRect(block.left() + kPad, block.top() + kPad + lineOf(c) * line, labelWidth, line - 4);
    }
    // A field of several lines reaches the block's right edge, so it widens and narrows with the sheet.
    QRect fieldRect(const QRect& block, int c) const {
        const int x = block.left() + kPad + labelWidth + 8;
        const int room = block.right() - x - kPad;
        const int top = block.top() + kPad + lineOf(c) * line;
        if (isMulti(c)) return QRect(x, top, std::max(60, room), kMultiLines * line - 4);
        return QRect(x, top, std::max(60, std::min(fieldWidth, room)), line - 4);
    }
};

// A field says whether it holds NULL (when empty) and whether it changed, to the eye and to the
// screen reader.
void markField(QWidget* field, const GridModel& model, long row, int column) {
    const bool null = model.isNull(row, column);
    const GridModel::CellMark mark = model.mark(row, column);
    const QString hint = null ? GridModel::kNullText : QString();
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->setPlaceholderText(hint);
    if (auto* text = qobject_cast<MultiLineEdit*>(field)) text->setPlaceholderText(hint);
    QStringList said;
    if (null) said << GridModel::kNullText;
    if (mark != GridModel::CellMark::None) said << GridModel::markText(mark);
    field->setAccessibleDescription(said.join(QStringLiteral(", ")));
    // Only the base is set; unmarked, the field takes its parent's palette again.
    QPalette p;
    if (mark != GridModel::CellMark::None) p.setColor(QPalette::Base, CellLook::markColor(mark));
    field->setPalette(p);
}

QString fieldText(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    return static_cast<const MultiLineEdit*>(field)->value();
}

void setFieldText(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        setWholeText(line, text);
        return;
    }
    // Enter keeps the user where they were in the text.
    auto* edit = static_cast<MultiLineEdit*>(field);
    const int at = edit->textCursor().position();
    edit->setValue(text);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(std::min(at, static_cast<int>(edit->document()->characterCount() - 1)));
    edit->setTextCursor(cursor);
}

// The current row's record: one field per column, each committing when the user leaves it (and a
// field of several lines on Enter too, Shift+Enter typing the break, as in the grid's cells; Tab
// leaves it, as it leaves any field).
class RecordEditor : public QWidget {
public:
    RecordEditor(GridModel& model, long row, const FormMetrics& m, std::function<void()> refused, QWidget* parent)
        : QWidget(parent), model_(model), row_(row), metrics_(m), refused_(std::move(refused)) {
        setAutoFillBackground(false);
        const GridDefinition* d = model.definition();
        const int n = m.columns(d);
        for (int c = 0; c < n; ++c) {
            QWidget* field = nullptr;
            if (m.isMulti(c)) {
                auto* edit = new MultiLineEdit(this);
                // Tab goes on to the next field as from every other field of the form.
                edit->setTabChangesFocus(true);
                edit->setFrameShape(m.border ? QFrame::StyledPanel : QFrame::NoFrame);
                edit->setReadOnly(!d->updatable());
                connect(edit, &MultiLineEdit::entered, this, [this, c] { submit(c); });
                field = edit;
            } else {
                auto* edit = new QLineEdit(this);
                edit->setFrame(m.border);
                edit->setReadOnly(!d->updatable());
                keepFieldEnds(edit);
                connect(edit, &QLineEdit::editingFinished, this, [this, c] { submit(c); });
                field = edit;
            }
            field->setFont(m.field);
            field->setObjectName(QStringLiteral("field_%1").arg(d->columns[static_cast<std::size_t>(c)].name));
            field->setAccessibleName(d->columns[static_cast<std::size_t>(c)].name);
            field->installEventFilter(this);
            edits_.push_back(field);
        }
        load();
    }
    void load() {
        for (std::size_t c = 0; c < edits_.size(); ++c) {
            loaded_.resize(edits_.size());
            loaded_[c] = model_.editText(row_, static_cast<int>(c) + 1);
            setFieldText(edits_[c], loaded_[c]);
            markField(edits_[c], model_, row_, static_cast<int>(c) + 1);
        }
    }
    void commitAll() {
        for (std::size_t c = 0; c < edits_.size(); ++c) submit(static_cast<int>(c));
    }
    // Drops what was typed into the field (from 1).
    void dropTyped(int field) {
        const auto i = static_cast<std::size_t>(field - 1);
        if (i < edits_.size()) setFieldText(edits_[i], loaded_[i]);
    }
    // The field (from 1) the user was last in, 0 for none yet.
    int lastField() const { return lastField_; }
    QWidget* field(int column) const {
        return column >= 1 && column <= static_cast<int>(edits_.size()) ? edits_[static_cast<std::size_t>(column - 1)] : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && refused_ && !model_.definition()->updatable()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool modified = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            const bool typing = !modified && ((!key->text().isEmpty() && key->text().front().isPrint()) ||
                                              key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace);
            if (typing) refused_();
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            for (std::size_t c = 0; c < edits_.size(); ++c) {
                if (edits_[c] != watched) continue;
                if (event->type() == QEvent::FocusIn)
                    lastField_ = static_cast<int>(c) + 1;
                // A line edit says so itself (editingFinished), and not for a menu popping up.
                else if (qobject_cast<MultiLineEdit*>(edits_[c]) && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                    submit(static_cast<int>(c));
            }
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
        const QString typed = fieldText(edits_[i]);
        if (submitting_ || typed == loaded_[i]) return;
        submitting_ = true;
        if (model_.acceptUserText(row_, c + 1, typed))
            loaded_[i] = model_.editText(row_, c + 1);
        markField(edits_[i], model_, row_, c + 1);
        // A refused value goes back to the one the row holds: left shown, it would be refused again
        // by every later commit, the one of closing the sheet too.
        setFieldText(edits_[i], loaded_[i]);
        submitting_ = false;
    }

    GridModel& model_;
    long row_;
    FormMetrics metrics_;
    std::function<void()> refused_;
    std::vector<QWidget*> edits_;
    std::vector<QString> loaded_;
    bool submitting_ = false;
    int lastField_ = 0;
};

class FormDelegate : public QStyledItemDelegate {
public:
    FormDelegate(GridModel& model, std::function<long()> currentRow, QListView* view)
        : QStyledItemDelegate(view), model_(model), currentRow_(std::move(currentRow)), view_(view) {}
    FormMetrics metrics;
    std::function<void()> refused;

    // As wide as the view, so a field reaching to the right edge narrows with it too.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(std::max(view_->viewport()->width(), metrics.labelWidth + metrics.fieldWidth + 30), metrics.height(model_.definition()));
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
            if (const GridModel::CellMark mark = model_.mark(row, c + 1); mark != GridModel::CellMark::None)
                painter->fillRect(field, CellLook::markColor(mark));
            if (metrics.border) qDrawShadePanel(painter, field, option.palette, true, 1);
            painter->setFont(metrics.field);
            const bool null = model_.isNull(row, c + 1);
            const QString text = null ? GridModel::kNullText : model_.displayText(row, c + 1);
            if (null) {
                painter->setFont(CellLook::nullFont(metrics.field));
                painter->setPen(CellLook::nullColor());
            }
            const QRect inner = field.adjusted(4, 0, -4, 0);
            const Qt::Alignment align =
                (rightAligned(d->columns[static_cast<std::size_t>(c)].kind()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            const QFontMetrics fm(metrics.field);
            if (metrics.isMulti(c) && !null) {
                // The first lines of the value, each cut at the field's edge.
                const QStringList lines = text.left(4000).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
                QRect at = inner.adjusted(0, 2, 0, 0);
                at.setHeight(fm.lineSpacing());
                for (qsizetype k = 0; k < lines.size() && at.bottom() <= field.bottom(); ++k, at.translate(0, fm.lineSpacing()))
                    painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(lines[k].left(500), Qt::ElideRight, at.width()));
            } else {
                // NULL in a field of several lines stands on its first line.
                const QRect at = metrics.isMulti(c) ? QRect(inner.left(), inner.top() + 2, inner.width(), fm.lineSpacing()) : inner;
                painter->drawText(at, align, fm.elidedText(text.left(500), Qt::ElideRight, at.width()));
            }
        }
        painter->restore();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return new RecordEditor(model_, modelRowOf(index), metrics, refused, parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex&) const override { static_cast<RecordEditor*>(editor)->load(); }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
    }

private:
    GridModel& model_;
    std::function<long()> currentRow_;
    QListView* view_;
};

}  // namespace

FormView::FormView(GridModel& model, std::function<long()> currentRow, std::function<int()> currentColumn, QWidget* parent)
    : QListView(parent), model_(model), currentColumn_(std::move(currentColumn)) {
    setObjectName(QStringLiteral("form_view"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* delegate = new FormDelegate(model, std::move(currentRow), this);
    delegate->refused = [this] { emit editRefused(); };
    setItemDelegate(delegate);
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

void FormView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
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

QWidget* FormView::field(int column) const {
    if (!editing_.isValid()) return nullptr;
    auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_));
    return editor ? editor->field(column) : nullptr;
}

void FormView::keyPressEvent(QKeyEvent* event) {
    // Typed on the form itself, not in a field: the key goes to the current record's field as to a
    // grid's current cell, replacing its text.
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        // A field that takes no typing (read-only) passes the key back up here.
        event->accept();
        if (forwarding_ || !editing_.isValid()) return;
        auto* editor = dynamic_cast<RecordEditor*>(indexWidget(editing_));
        QWidget* target = editor ? editor->field(editor->lastField() > 0 ? editor->lastField() : currentColumn_()) : nullptr;
        if (!target) target = field(1);
        if (!target) return;
        target->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
        if (auto* text = qobject_cast<MultiLineEdit*>(target)) text->selectAll();
        forwarding_ = true;
        QCoreApplication::sendEvent(target, event);
        forwarding_ = false;
        event->accept();  // the field may have left it ignored
        return;
    }
    QListView::keyPressEvent(event);
}

void FormView::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // A press on a field of a record that was not current lands here, as the record's fields are
    // made only now: the field under the pointer takes the focus, the caret where the click was.
    const QPoint at = event->position().toPoint();
    QWidget* under = viewport()->childAt(at);
    if (auto* line = qobject_cast<QLineEdit*>(under)) {
        line->setFocus(Qt::MouseFocusReason);
        line->setCursorPosition(line->cursorPositionAt(line->mapFrom(viewport(), at)));
        return;
    }
    for (QWidget* w = under; w && w != viewport(); w = w->parentWidget())
        if (auto* text = qobject_cast<MultiLineEdit*>(w)) {
            text->setFocus(Qt::MouseFocusReason);
            text->setTextCursor(text->cursorForPosition(text->viewport()->mapFrom(viewport(), at)));
            return;
        }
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
