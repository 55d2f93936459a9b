#include "sort_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace grid {

SortDialog::SortDialog(const GridDefinition& definition, const std::vector<SortKey>& keys, QWidget* parent)
    : QDialog(parent), definition_(definition) {
    setObjectName(QStringLiteral("w_sort"));
    setWindowTitle(QStringLiteral("Specify Sort Columns"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sort the rows by these columns, the first one first:"), this));
    list_ = new QVBoxLayout;
    layout->addLayout(list_);
    auto* edit = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add"), this);
    add->setObjectName(QStringLiteral("add"));
    auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
    remove->setObjectName(QStringLiteral("remove"));
    edit->addWidget(add);
    edit->addWidget(remove);
    edit->addStretch();
    layout->addLayout(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addCriterion({0, true}); });
    connect(remove, &QPushButton::clicked, this, &SortDialog::removeCriterion);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (const SortKey& k : keys) addCriterion(k);
    if (keys.empty()) addCriterion({0, true});
}

void SortDialog::addCriterion(const SortKey& key) {
    const int n = criteria() + 1;
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* column = new QComboBox(row);
    column->setObjectName(QStringLiteral("column_%1").arg(n));
    for (const ColumnDef& c : definition_.columns) column->addItem(c.name);
    column->setCurrentIndex(key.column);
    auto* ascending = new QCheckBox(QStringLiteral("Ascending"), row);
    ascending->setObjectName(QStringLiteral("ascending_%1").arg(n));
    ascending->setChecked(key.ascending);
    line->addWidget(column, 1);
    line->addWidget(ascending);
    list_->addWidget(row);
    lines_.push_back({row, column, ascending});
}

void SortDialog::removeCriterion() {
    if (lines_.empty()) return;
    delete lines_.back().row;
    lines_.pop_back();
}

std::vector<SortKey> SortDialog::keys() const {
    std::vector<SortKey> out;
    for (const Line& l : lines_)
        if (l.column->currentIndex() >= 0) out.push_back({l.column->currentIndex(), l.ascending->isChecked()});
    return out;
}

}  // namespace grid
