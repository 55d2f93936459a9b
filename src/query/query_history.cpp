#include "query_history.h"

namespace querysheet {

void QueryHistory::add(const QString& text) {
    at_ = -1;
    draft_.clear();
    if (text.trimmed().isEmpty()) return;
    if (!entries_.empty() && entries_.back().text == text) {
        entries_.back().at = QDateTime::currentDateTime();
        return;
    }
    entries_.push_back({text, QDateTime::currentDateTime()});
    if (entries_.size() > kMostEntries) entries_.erase(entries_.begin());
}

std::optional<QString> QueryHistory::previous(const QString& current) {
    if (entries_.empty()) return std::nullopt;
    if (at_ < 0) {
        draft_ = current;
        at_ = static_cast<int>(entries_.size()) - 1;
        return entries_[static_cast<std::size_t>(at_)].text;
    }
    if (at_ == 0) return std::nullopt;
    --at_;
    return entries_[static_cast<std::size_t>(at_)].text;
}

std::optional<QString> QueryHistory::next() {
    if (at_ < 0) return std::nullopt;
    ++at_;
    if (at_ >= static_cast<int>(entries_.size())) {
        at_ = -1;
        return draft_;
    }
    return entries_[static_cast<std::size_t>(at_)].text;
}

}  // namespace querysheet
