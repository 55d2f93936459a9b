#include "find_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

#include <algorithm>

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
    // The bar never widens the sheet: it folds into two lines instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The find half and the filter half side by side, or one under the other in a narrow sheet.
    line_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    line_->setContentsMargins(4, 2, 4, 2);
    line_->setSpacing(12);
    findPart_ = new QWidget(this);
    filterPart_ = new QWidget(this);
    auto* findLine = new QHBoxLayout(findPart_);
    auto* filterLine = new QHBoxLayout(filterPart_);
    for (QHBoxLayout* l : {findLine, filterLine}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
    }

    auto* findLabel = new QLabel(QStringLiteral("Find:"), this);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("find_text"));
    find_->setClearButtonEnabled(true);
    find_->setAccessibleName(QStringLiteral("Find"));
    findLabel->setBuddy(find_);
    find_->setMinimumWidth(find_->fontMetrics().averageCharWidth() * 12);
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
    filter_->setMinimumWidth(filter_->fontMetrics().averageCharWidth() * 12);
    filter_->setToolTip(QStringLiteral("A text the cells hold; a pattern with * and ?; = <> < > <= >= and a value; "
                                       "is null; is not null"));
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("filter_column"));
    column_->setAccessibleName(QStringLiteral("Filter column"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("filter_count"));
    auto* close = button(QStringLiteral("find_close"), QStringLiteral("\u00D7"), this);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close"));

    findLine->addWidget(findLabel);
    findLine->addWidget(find_, 1);
    findLine->addWidget(previous);
    findLine->addWidget(next);
    findLine->addWidget(matchCase_);
    findLine->addWidget(result_);
    filterLine->addWidget(filterLabel);
    filterLine->addWidget(filter_, 1);
    filterLine->addWidget(column_);
    filterLine->addWidget(count_);
    filterLine->addStretch(0);
    filterLine->addWidget(close);
    line_->addWidget(findPart_, 1);
    line_->addWidget(filterPart_, 1);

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
void FindBar::setCount(const QString& text) {
    count_->setPalette(palette());
    count_->setToolTip(QString());
    count_->setText(text);
}

void FindBar::setProblem(const QString& text) {
    QPalette warning = count_->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    count_->setPalette(warning);
    count_->setToolTip(text);
    count_->setText(text);
}

int FindBar::filterMaxLength() const { return filter_->maxLength(); }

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

void FindBar::showFilter(const QString& text, bool matchCase, int column) {
    const QSignalBlocker quietText(filter_), quietCase(matchCase_), quietColumn(column_);
    if (filter_->text() != text) filter_->setText(text);
    matchCase_->setChecked(matchCase);
    if (column_->count() > 0) column_->setCurrentIndex(std::clamp(column, 0, column_->count() - 1));
    pause_.stop();
}

void FindBar::resizeEvent(QResizeEvent* event) {
    const QMargins m = line_->contentsMargins();
    const int oneLine = findPart_->minimumSizeHint().width() + filterPart_->minimumSizeHint().width() + line_->spacing() +
                        m.left() + m.right();
    const auto direction = width() < oneLine ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (line_->direction() != direction) line_->setDirection(direction);
    QWidget::resizeEvent(event);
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
