#pragma once

#include <QListWidget>

namespace runtime {

// A list box with the operations the windows call; indexes count from 1, 0 meaning none.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // Appends an entry; returns its index.
    int AddItem(const QString& text);
    // Appends many entries at once, as one change of the list.
    int AddItems(const QStringList& texts);
    int DeleteItem(int index);
    int TotalItems() const;
    QString SelectedItem() const;
    int SelectedIndex() const;
    int SelectItem(int index);
    // Stops or resumes painting while many entries are added.
    void SetRedraw(bool redraw);
};

}  // namespace runtime
