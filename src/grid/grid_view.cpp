#include "grid_view.h"

#include <QHeaderView>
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

void GridView::discardEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = focusWidget();
    if (!editor || editor == this || !isAncestorOf(editor)) return;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

}  // namespace grid
