#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace querysheet {

// The statements run in one query sheet, oldest first, for this session only. Recalling walks back
// from the newest; the text being written when the walk began is kept, and is where it ends again.
class QueryHistory {
public:
    struct Entry {
        QString text;
        QDateTime at;
    };

    static constexpr std::size_t kMostEntries = 1000;

    // A run of text; the same text as the newest entry is not kept twice. Ends any walk.
    void add(const QString& text);
    const std::vector<Entry>& entries() const { return entries_; }

    // The entry before the one shown now (current is the editor's text); nothing before the oldest.
    std::optional<QString> previous(const QString& current);
    // The entry after the one shown now, and after the newest the text written before the walk.
    std::optional<QString> next();

private:
    std::vector<Entry> entries_;
    int at_ = -1;  // the entry shown, -1 when none is
    QString draft_;
};

}  // namespace querysheet
