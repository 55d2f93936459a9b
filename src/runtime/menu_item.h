#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace runtime {

// One item of a menu. Its properties are those other windows set by path
// (m_utama.m_file.m_connect.enabled); each change is announced so the real menu and toolbars follow.
// An item without a parent's menu is a menu-bar item; "-" as text makes a separator.
class MenuItem : public QObject {
    Q_OBJECT
public:
    MenuItem(const QString& name, const QString& text, MenuItem* parent = nullptr);

    const QString& name() const { return name_; }
    const std::vector<MenuItem*>& items() const { return items_; }
    bool isSeparator() const { return text_ == QLatin1String("-"); }

    QString text() const { return text_; }
    bool visible() const { return visible_; }
    bool enabled() const { return enabled_; }
    QString toolbaritemname() const { return toolbaritemname_; }
    QString toolbaritemtext() const { return toolbaritemtext_; }
    bool toolbaritemvisible() const { return toolbaritemvisible_; }
    int toolbaritemorder() const { return toolbaritemorder_; }
    int toolbaritemspace() const { return toolbaritemspace_; }
    int toolbaritembarindex() const { return toolbaritembarindex_; }
    // Keys that choose the item, shown in the menu beside its caption; the caption is not changed.
    QList<QKeySequence> shortcuts() const { return shortcuts_; }

    void setVisible(bool value);
    void setEnabled(bool value);
    void setToolbaritemname(const QString& value);
    void setToolbaritemtext(const QString& value);
    void setToolbaritemvisible(bool value);
    void setToolbaritemorder(int value);
    void setToolbaritemspace(int value);
    void setToolbaritembarindex(int value);
    void setShortcuts(const QList<QKeySequence>& value);

    // Enabled here and in every parent: what the user can actually choose.
    bool effectiveEnabled() const;
    // The caption without its access-key marker.
    QString plainText() const;
    bool hasToolbarButton() const { return !toolbaritemname_.isEmpty() && !isSeparator(); }

    // The item's action, run when it is chosen from the menu or its toolbar button.
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // Chooses the item as the user would: nothing happens when it cannot be chosen.
    void Clicked();

signals:
    // Visibility, enabled state or keys changed (the menu follows).
    void menuChanged(runtime::MenuItem* item);
    // A toolbar property changed (the toolbars follow).
    void toolbarChanged(runtime::MenuItem* item);

private:
    template <typename T>
    void set(T& field, const T& value, bool toolbar);

    QString name_;
    MenuItem* parent_;
    std::vector<MenuItem*> items_;
    std::function<void()> action_;

    QString text_;
    bool visible_ = true;
    bool enabled_ = true;
    QString toolbaritemname_;
    QString toolbaritemtext_;
    bool toolbaritemvisible_ = true;
    int toolbaritemorder_ = 0;
    int toolbaritemspace_ = 0;
    int toolbaritembarindex_ = 1;
    QList<QKeySequence> shortcuts_;
};

}  // namespace runtime
