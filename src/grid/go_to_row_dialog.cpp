#include "go_to_row_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "grid/value_preview.h"
#include "runtime/dialogs.h"

namespace grid {

GoToRowDialog::GoToRowDialog(long current, long rows, std::function<QString(long)> check, QWidget* parent)
    : QDialog(parent), rows_(rows), check_(std::move(check)) {
    setObjectName(QStringLiteral("w_go_to_row"));
    setWindowTitle(QStringLiteral("Go to row"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Row number (1 to %1) :").arg(countText(rows)), this);
    layout->addWidget(label);
    number_ = new QLineEdit(QString::number(current > 0 ? current : 1), this);
    number_->setObjectName(QStringLiteral("row_number"));
    // Digits only; the range is checked on OK, where a number out of it can be said so.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), number_));
    number_->selectAll();
    label->setBuddy(number_);
    layout->addWidget(number_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("row_problem"));
    problem_->setWordWrap(true);
    problem_->hide();
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToRowDialog::tryRow);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(runtime::titleBarWidth(windowTitle()));
    number_->setFocus();
}

void GoToRowDialog::tryRow() {
    bool ok = false;
    const long row = number_->text().toLong(&ok);
    QString why;
    if (number_->text().isEmpty())
        why = QStringLiteral("Type a row number from 1 to %1.").arg(countText(rows_));
    else if (!ok || row < 1 || row > rows_)
        why = QStringLiteral("There is no row %1: the rows are numbered 1 to %2.").arg(number_->text(), countText(rows_));
    else if (check_)
        why = check_(row);
    if (!why.isEmpty()) {
        problem_->setText(why);
        problem_->show();
        number_->setFocus();
        number_->selectAll();
        return;
    }
    row_ = row;
    accept();
}

}  // namespace grid
