#include "field_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <climits>

namespace grid {

namespace {

class FieldEnds : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::ControlModifier && key->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
        if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
        auto* edit = static_cast<QLineEdit*>(watched);
        const bool mark = key->modifiers() & Qt::ShiftModifier;
        key->key() == Qt::Key_Home ? edit->home(mark) : edit->end(mark);
        return true;
    }
};

}  // namespace

void setWholeText(QLineEdit* edit, const QString& text) {
    if (text.size() > edit->maxLength()) edit->setMaxLength(static_cast<int>(std::min<qsizetype>(text.size(), INT_MAX)));
    edit->setText(text);
}

void keepFieldEnds(QLineEdit* edit) { edit->installEventFilter(new FieldEnds(edit)); }

}  // namespace grid
