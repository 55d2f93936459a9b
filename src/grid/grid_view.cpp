#include "grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

#include "grid/field_edit.h"
#include "grid/cell_look.h"
#include "grid/grid_model.h"

namespace grid {

namespace {

// A text column's cell is edited on one line until its value has a line break: Shift+Enter in the
// line edit, or a value that holds one, opens the multi-line editor in its place.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(GridModel::LineBreaksRole).toBool() &&
            (grown_.index == index || hasLineBreak(index.data(Qt::EditRole).toString()))) {
            auto* self = const_cast<CellDelegate*>(this);
            auto* edit = new MultiLineEdit(parent);
            edit->setObjectName(QStringLiteral("cell_text"));
            connect(edit, &MultiLineEdit::entered, self, [self, edit] {
                emit self->commitData(edit);
                emit self->closeEditor(edit, QAbstractItemDelegate::SubmitModelCache);
            });
            // Once the document has laid out its new line.
            connect(edit->document(), &QTextDocument::blockCountChanged, edit, [this, edit] { place(edit); }, Qt::QueuedConnection);
            return edit;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            keepFieldEnds(edit);
            edit->setProperty(kCellProperty, QVariant::fromValue(QPersistentModelIndex(index)));
        }
        return editor;
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(GridModel::NullRole).toBool()) {
            option->text = GridModel::kNullText;
            option->palette.setColor(QPalette::Text, CellLook::nullColor());
            option->palette.setColor(QPalette::HighlightedText, CellLook::nullColor().lighter(150));
        }
    }
    // One line per cell: a break shows as its mark, not as a second line cut off below the first.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        // Qt's own text would have made each LF a line separator already.
        if (value.typeId() != QMetaType::QString) return QStyledItemDelegate::displayText(value, locale);
        QString text = value.toString();
        markBreaks(text);
        return text;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const bool null = index.data(GridModel::NullRole).toBool();
        if (auto* edit = qobject_cast<MultiLineEdit*>(editor)) {
            edit->setValue(index.data(Qt::EditRole).toString());
            edit->setPlaceholderText(null ? GridModel::kNullText : QString());
            if (grown_.index == index) {
                // Goes on with what was typed on one line, the new break at the cursor.
                edit->setPlainText(grown_.text);
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(static_cast<int>(std::min<qsizetype>(grown_.cursor, grown_.text.size())));
                edit->setTextCursor(cursor);
            }
            else
                edit->selectAll();
        }
        else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            setWholeText(edit, index.data(Qt::EditRole).toString());
            // Cleared, a NULL field stays NULL; the hint says which it is.
            edit->setPlaceholderText(null ? GridModel::kNullText : QString());
        }
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<MultiLineEdit*>(editor))
            model->setData(index, edit->value(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    // A cell that shows its whole value needs no tooltip; one that is cut, by its width or its kind,
    // shows the value in one.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // Whether the cell is cut first: the tip of a long value is built only when it is shown.
        const bool cut = cutInCell(option, index);
        const QString tip = cut ? index.data(Qt::ToolTipRole).toString() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<MultiLineEdit*>(editor)) {
            edit->setProperty(kCellProperty, option.rect);
            place(edit);
        }
        else
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            auto* line = qobject_cast<QLineEdit*>(object);
            if (line && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
                const auto index = line->property(kCellProperty).value<QPersistentModelIndex>();
                if (index.isValid() && index.data(GridModel::LineBreaksRole).toBool()) {
                    grow(line, index);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static constexpr const char* kCellProperty = "marvolent_cell";

    bool cutInCell(const QStyleOptionViewItem& given, const QModelIndex& index) const {
        if (index.data(GridModel::ShownCutRole).toBool()) return true;
        QStyleOptionViewItem option = given;
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The text's room as the style lays it out: the cell less its margins on either side.
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return option.fontMetrics.horizontalAdvance(option.text) > room.width() - 2 * margin;
    }

    // The line edit gives way to the multi-line editor, holding what was typed and the new break;
    // nothing reaches the row until the entry ends.
    void grow(QLineEdit* line, const QModelIndex& index) {
        QString text = line->text();
        int at = line->cursorPosition();
        if (line->hasSelectedText()) {
            at = line->selectionStart();
            text.remove(at, line->selectedText().size());
        }
        text.insert(at, QLatin1Char('\n'));
        grown_ = {QPersistentModelIndex(index), text, at + 1};
        emit closeEditor(line, QAbstractItemDelegate::NoHint);
        view_->edit(index);
        grown_ = {};
    }
    // Below the cell and as wide as it (at least a few words), inside the rows' area: near its
    // bottom the editor grows upwards.
    void place(MultiLineEdit* edit) const {
        const QRect area = view_->viewport()->rect();
        QRect r = edit->property(kCellProperty).toRect();
        if (r.isNull()) return;
        r.setWidth(std::min(std::max(r.width(), 240), std::max(area.width(), r.width())));
        r.setHeight(std::min(edit->wantedHeight(), std::max(area.height(), r.height())));
        if (r.right() > area.right()) r.moveRight(area.right());
        if (r.left() < area.left()) r.moveLeft(area.left());
        if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
        if (r.top() < area.top()) r.moveTop(area.top());
        edit->setGeometry(r);
        // Every line is shown until there are more than it grows to.
        edit->setVerticalScrollBarPolicy(edit->document()->blockCount() > MultiLineEdit::kMaxLines ? Qt::ScrollBarAsNeeded
                                                                                                  : Qt::ScrollBarAlwaysOff);
    }

    struct Grown {
        QPersistentModelIndex index;
        QString text;
        qsizetype cursor = 0;
    };
    QAbstractItemView* view_;
    Grown grown_;
};

}  // namespace

GridView::GridView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("grid_view"));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this));
    // Ranges as in a spreadsheet: Shift+click and Shift+arrows extend, Ctrl+click adds, Ctrl+A takes
    // all, the row headers take whole rows. A plain click on a column header is left for sorting;
    // Ctrl+click there (or Ctrl+Space) takes the whole column.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    horizontalHeader()->viewport()->installEventFilter(this);
    // QTableView selects a column on every press of its header; here that press sorts, and a column
    // selected unasked would make the next "Delete selected rows" delete every row.
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, nullptr);
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, nullptr);
    // A click on the current cell edits it through delayedEdit_, not Qt's SelectedClicked.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    delayedEdit_.setSingleShot(true);
    connect(&delayedEdit_, &QTimer::timeout, this, &GridView::openDelayedEdit);
}

void GridView::dropDelayedEdit() {
    delayedEdit_.stop();
    clickedCurrent_ = QPersistentModelIndex();
}

void GridView::openDelayedEdit() {
    const QModelIndex index = clickedCurrent_;
    clickedCurrent_ = QPersistentModelIndex();
    if (!index.isValid() || index != currentIndex() || state() == QAbstractItemView::EditingState || !hasFocus()) return;
    edit(index);
}

bool GridView::event(QEvent* event) {
    // Sent before any shortcut of the sheet runs.
    if (event->type() == QEvent::ShortcutOverride) dropDelayedEdit();
    return QTableView::event(event);
}

void GridView::mousePressEvent(QMouseEvent* event) {
    dropDelayedEdit();
    const QModelIndex at = indexAt(event->position().toPoint());
    pressedOnCurrent_ = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && at.isValid() &&
                        at == currentIndex() && selectionModel()->isSelected(at) && state() != QAbstractItemView::EditingState;
    QTableView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    const bool onCurrent = pressedOnCurrent_;
    pressedOnCurrent_ = false;
    QTableView::mouseReleaseEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (onCurrent && event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() &&
        state() != QAbstractItemView::EditingState) {
        clickedCurrent_ = at;
        delayedEdit_.start(QApplication::doubleClickInterval());
    }
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    dropDelayedEdit();
    pressedOnCurrent_ = false;
    QTableView::mouseDoubleClickEvent(event);
}

void GridView::focusOutEvent(QFocusEvent* event) {
    dropDelayedEdit();
    QTableView::focusOutEvent(event);
}

void GridView::commitEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = focusWidget();
    if (!editor || editor == this || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridView::selectWholeColumn(int column) {
    if (!model() || column < 0 || column >= model()->columnCount() || model()->rowCount() == 0) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(model()->index(0, column), model()->index(model()->rowCount() - 1, column)),
                             QItemSelectionModel::Select);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    dropDelayedEdit();
    // Before a key would start typing into the cell.
    if (event->key() == Qt::Key_Space && state() != QAbstractItemView::EditingState) {
        const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (mods == Qt::ControlModifier && currentIndex().isValid()) {
            selectWholeColumn(currentIndex().column());
            event->accept();
            return;
        }
        if (mods == Qt::ShiftModifier && currentIndex().isValid()) {
            selectionModel()->select(currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
            const int section = horizontalHeader()->logicalIndexAt(e->position().toPoint());
            if (section >= 0) {
                selectWholeColumn(section);
                return true;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    bool typing = trigger == DoubleClicked || trigger == EditKeyPressed;
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        typing = !text.isEmpty() && text.front().isPrint();
    }
    if (typing && index.isValid() && model() && !(model()->flags(index) & Qt::ItemIsEditable) &&
        (editTriggers() & trigger)) {
        emit editRefused();
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void GridView::showSortOrder(int column, bool ascending) {
    horizontalHeader()->setSortIndicator(column - 1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void GridView::discardEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = focusWidget();
    if (!editor || editor == this || !isAncestorOf(editor)) return;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

}  // namespace grid
