#include "list_box.h"

namespace runtime {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true);  // long lists stay fast
}

int ListBox::AddItem(const QString& text) {
    addItem(text);
    return count();
}

int ListBox::AddItems(const QStringList& texts) {
    addItems(texts);
    return count();
}

int ListBox::DeleteItem(int index) {
    if (index < 1 || index > count())
        return -1;
    delete takeItem(index - 1);
    return count();
}

int ListBox::TotalItems() const { return count(); }

QString ListBox::SelectedItem() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

int ListBox::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : row(selected.front()) + 1;
}

int ListBox::SelectItem(int index) {
    if (index < 1 || index > count())
        return 0;
    setCurrentRow(index - 1);
    return index;
}

void ListBox::SetRedraw(bool redraw) { setUpdatesEnabled(redraw); }

}  // namespace runtime
