#pragma once

#include <QString>

class QLineEdit;

namespace grid {

// A line edit keeps 32767 characters unless told otherwise, and what it gives back on leaving the
// field is saved: a longer value must fit whole, or merely looking at it would cut it.
void setWholeText(QLineEdit* edit, const QString& text);

// In a field Ctrl+Home and Ctrl+End go to the ends of its text, as in any editor; a line edit would
// otherwise pass them on to the view, which moves to another row and closes the field.
void keepFieldEnds(QLineEdit* edit);

}  // namespace grid
