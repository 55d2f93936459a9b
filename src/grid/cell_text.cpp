#include "cell_text.h"

namespace grid {

bool rightAligned(ValueKind kind) {
    return kind == ValueKind::Integer || kind == ValueKind::Decimal || kind == ValueKind::Float;
}

QString cellDisplayText(const ColumnDef& column, std::string_view bytes) { return displayText(column.kind(), bytes); }

QString cellEditText(const ColumnDef& column, std::string_view bytes) { return editText(column.kind(), bytes); }

CheckedEntry checkEntry(const ColumnDef& column, const QString& text) {
    CheckedEntry entry;
    entry.value = acceptInput(column.kind(), column.sqlType, column.size, column.decimals, text, entry.refusal);
    if (!entry.value && !column.typeChecked) {
        entry.refusal.clear();
        entry.value = text.toStdString();
    }
    return entry;
}

}  // namespace grid
