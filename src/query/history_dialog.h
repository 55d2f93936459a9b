#pragma once

#include <QDialog>

class QListWidget;

namespace querysheet {

class QueryHistory;

// The statements run in a query sheet, newest first, to pick one for the editor: Enter or a
// double-click takes it, Esc takes none.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(const QueryHistory& history, QWidget* parent = nullptr);
    // The entry chosen (as QueryHistory counts them, oldest first), -1 for none.
    int chosen() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
};

}  // namespace querysheet
