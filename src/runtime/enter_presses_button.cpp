#include "enter_presses_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace runtime {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // A default or auto-default button presses itself; a menu button opens its menu on Space.
        if (!button || !button->hasFocus() || button->autoDefault() || button->isDefault() || button->menu())
            return false;
        if (!button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};

}  // namespace

void pressFocusedButtonsOnEnter() {
    if (!qApp || qApp->property("marvolent_enter_presses_button").toBool())
        return;
    qApp->setProperty("marvolent_enter_presses_button", true);
    qApp->installEventFilter(new EnterPressesButton(qApp));
}

}  // namespace runtime
