#include "grid_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "grid/field_edit.h"
#include "grid/grid_model.h"

namespace grid {

namespace {

class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) keepFieldEnds(edit);
        return editor;
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(GridModel::NullRole).toBool()) {
            option->text = GridModel::kNullText;
            option->palette.setColor(QPalette::Text, GridModel::nullColor());
            option->palette.setColor(QPalette::HighlightedText, GridModel::nullColor().lighter(150));
        }
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            setWholeText(edit, index.data(Qt::EditRole).toString());
            // Cleared, a NULL field stays NULL; the hint says which it is.
            edit->setPlaceholderText(index.data(GridModel::NullRole).toBool() ? GridModel::kNullText : QString());
        }
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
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

void GridView::selectWholeColumn(int column) {
    if (!model() || column < 0 || column >= model()->columnCount() || model()->rowCount() == 0) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(model()->index(0, column), model()->index(model()->rowCount() - 1, column)),
                             QItemSelectionModel::Select);
}

void GridView::keyPressEvent(QKeyEvent* event) {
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

void GridView::discardEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = focusWidget();
    if (!editor || editor == this || !isAncestorOf(editor)) return;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

}  // namespace grid
