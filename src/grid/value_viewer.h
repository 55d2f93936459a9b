#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "grid/value.h"

class QLabel;

namespace grid {

class MultiLineEdit;

// "View value": one cell's whole value in a window of its own. Text wraps at the window's edge; binary
// shows as hex pairs with its length, and as the picture when its bytes are a PNG, JPEG or GIF. An
// editable value is edited as in the cell's own editor (Enter keeps it, Shift+Enter starts a new line)
// and given to keep, which checks it as typed text is checked: refused, the window stays open with
// what was typed. A value that cannot be edited is only shown. Child names (value_summary,
// value_text, value_hex, value_image, value_pages, ok, cancel, close) let tests drive it.
class ValueViewer : public QDialog {
    Q_OBJECT
public:
    struct Cell {
        QString column;
        long row = 0;
        ValueKind kind = ValueKind::Text;
        std::optional<std::string> value;  // nullopt: NULL
        bool editable = false;
    };
    // Binary values past this many bytes show their first ones only, and are not edited here.
    static constexpr std::size_t kMaxHexBytes = 1024 * 1024;

    ValueViewer(const Cell& cell, std::function<bool(const QString&)> keep, QWidget* parent = nullptr);

    // The text typed, as the cell's editor would give it; binary as hex pairs on one line.
    QString typed() const;
    bool changed() const;
    bool showsImage() const { return image_ != nullptr; }

private:
    void keep();

    Cell cell_;
    std::function<bool(const QString&)> keep_;
    MultiLineEdit* edit_ = nullptr;
    QLabel* image_ = nullptr;
    QString loaded_;
};

}  // namespace grid
