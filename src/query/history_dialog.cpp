#include "history_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "query/query_history.h"

namespace querysheet {

HistoryDialog::HistoryDialog(const QueryHistory& history, QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("query_history"));
    setWindowTitle(QStringLiteral("History"));
    list_->setObjectName(QStringLiteral("query_history_list"));
    list_->setAccessibleName(QStringLiteral("Statements run in this sheet"));
    const auto& entries = history.entries();
    for (std::size_t i = entries.size(); i-- > 0;) {
        const QueryHistory::Entry& e = entries[i];
        QString shown = e.text.simplified();
        if (shown.size() > 120) shown = shown.left(119) + QChar(0x2026);
        auto* item = new QListWidgetItem(e.at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + shown, list_);
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(e.text);
    }
    list_->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(640, 360);
}

int HistoryDialog::chosen() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

}  // namespace querysheet
