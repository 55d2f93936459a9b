#include "menu_item.h"

namespace runtime {

MenuItem::MenuItem(const QString& name, const QString& text, MenuItem* parent)
    : QObject(parent), name_(name), parent_(parent), text_(text) {
    setObjectName(name);
    if (parent_)
        parent_->items_.push_back(this);
}

template <typename T>
void MenuItem::set(T& field, const T& value, bool toolbar) {
    if (field == value)
        return;
    field = value;
    // Whatever the root is listening to hears about every item below it.
    for (MenuItem* at = this; at; at = at->parent_) {
        if (toolbar)
            emit at->toolbarChanged(this);
        else
            emit at->menuChanged(this);
    }
}

void MenuItem::setVisible(bool value) { set(visible_, value, false); }

void MenuItem::setEnabled(bool value) {
    set(enabled_, value, false);
    // A greyed parent greys its children's buttons too.
    for (MenuItem* at = this; at; at = at->parent_)
        emit at->toolbarChanged(this);
}

void MenuItem::setToolbaritemname(const QString& value) { set(toolbaritemname_, value, true); }
void MenuItem::setToolbaritemtext(const QString& value) { set(toolbaritemtext_, value, true); }
void MenuItem::setToolbaritemvisible(bool value) { set(toolbaritemvisible_, value, true); }
void MenuItem::setToolbaritemorder(int value) { set(toolbaritemorder_, value, true); }
void MenuItem::setToolbaritemspace(int value) { set(toolbaritemspace_, value, true); }
void MenuItem::setToolbaritembarindex(int value) { set(toolbaritembarindex_, value, true); }
void MenuItem::setShortcuts(const QList<QKeySequence>& value) { set(shortcuts_, value, false); }

bool MenuItem::effectiveEnabled() const {
    for (const MenuItem* at = this; at; at = at->parent_)
        if (!at->enabled_)
            return false;
    return true;
}

QString MenuItem::plainText() const {
    QString plain;
    for (int i = 0; i < text_.size(); ++i) {
        if (text_[i] == '&') {
            if (i + 1 < text_.size() && text_[i + 1] == '&')
                plain += '&', ++i;
            continue;
        }
        plain += text_[i];
    }
    return plain;
}

void MenuItem::Clicked() {
    if (isSeparator() || !effectiveEnabled() || !action_)
        return;
    const auto action = action_;  // the action may change the menu
    action();
}

}  // namespace runtime
