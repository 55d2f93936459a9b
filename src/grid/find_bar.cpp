#include "find_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace grid {

namespace {

constexpr int kTypingPauseMs = 250;

QToolButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("grid_find_bar"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 2, 4, 2);
    line->setSpacing(4);

    auto* findLabel = new QLabel(QStringLiteral("Find:"), this);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("find_text"));
    find_->setClearButtonEnabled(true);
    find_->setAccessibleName(QStringLiteral("Find"));
    findLabel->setBuddy(find_);
    auto* previous = button(QStringLiteral("find_previous"), QStringLiteral("Previous"), this);
    previous->setToolTip(QStringLiteral("Shift+F3"));
    auto* next = button(QStringLiteral("find_next"), QStringLiteral("Next"), this);
    next->setToolTip(QStringLiteral("F3, Enter"));
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
    matchCase_->setObjectName(QStringLiteral("find_match_case"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("find_result"));
    result_->setMinimumWidth(result_->fontMetrics().horizontalAdvance(QStringLiteral("Not found")) + 8);

    auto* filterLabel = new QLabel(QStringLiteral("Filter:"), this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("filter_text"));
    filter_->setClearButtonEnabled(true);
    filter_->setAccessibleName(QStringLiteral("Filter"));
    filterLabel->setBuddy(filter_);
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("filter_column"));
    column_->setAccessibleName(QStringLiteral("Filter column"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("filter_count"));
    auto* close = button(QStringLiteral("find_close"), QStringLiteral("\u00D7"), this);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close"));

    line->addWidget(findLabel);
    line->addWidget(find_, 2);
    line->addWidget(previous);
    line->addWidget(next);
    line->addWidget(matchCase_);
    line->addWidget(result_);
    line->addSpacing(12);
    line->addWidget(filterLabel);
    line->addWidget(filter_, 2);
    line->addWidget(column_);
    line->addWidget(count_);
    line->addStretch(1);
    line->addWidget(close);

    pause_.setSingleShot(true);
    pause_.setInterval(kTypingPauseMs);
    connect(&pause_, &QTimer::timeout, this, &FindBar::filterRequested);
    connect(find_, &QLineEdit::textEdited, this, [this] { result_->clear(); });
    connect(next, &QToolButton::clicked, this, [this] { emit findRequested(true); });
    connect(previous, &QToolButton::clicked, this, [this] { emit findRequested(false); });
    connect(filter_, &QLineEdit::textChanged, this, [this] { pause_.start(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
        pause_.stop();
        emit filterRequested();
    });
    connect(column_, &QComboBox::currentIndexChanged, this, [this] { emit filterRequested(); });
    connect(matchCase_, &QCheckBox::toggled, this, [this] {
        result_->clear();
        emit filterRequested();
    });
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
    find_->installEventFilter(this);
}

QString FindBar::findText() const { return find_->text(); }
bool FindBar::matchCase() const { return matchCase_->isChecked(); }
QString FindBar::filterText() const { return filter_->text(); }
int FindBar::filterColumn() const { return std::max(0, column_->currentIndex()); }

void FindBar::setColumns(const QStringList& names) {
    const QSignalBlocker quiet(column_);
    column_->clear();
    column_->addItem(QStringLiteral("All columns"));
    column_->addItems(names);
}

void FindBar::setFindResult(const QString& text) { result_->setText(text); }
void FindBar::setCount(const QString& text) { count_->setText(text); }

void FindBar::focusFind() {
    find_->setFocus(Qt::ShortcutFocusReason);
    find_->selectAll();
}

void FindBar::focusFilter() {
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
}

void FindBar::clearFilter() {
    const QSignalBlocker quiet(filter_);
    filter_->clear();
    pause_.stop();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Enter finds the next hit, Shift+Enter the one before.
    if (watched == find_ && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            emit findRequested(!(e->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace grid
