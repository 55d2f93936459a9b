#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace grid {

// "Go to row": asks for a row number from 1 to the rows there are, the current one to start from.
// check says why a number cannot be gone to (empty when it can); the window then stays open and says
// so. Child names (row_number, row_problem, ok, cancel) let tests drive it.
class GoToRowDialog : public QDialog {
    Q_OBJECT
public:
    GoToRowDialog(long current, long rows, std::function<QString(long)> check, QWidget* parent = nullptr);
    long row() const { return row_; }

private:
    void tryRow();

    long rows_;
    long row_ = 0;
    std::function<QString(long)> check_;
    QLineEdit* number_;
    QLabel* problem_;
};

}  // namespace grid
