#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <optional>

// MARVOLENT_MEMORY_LIMIT_MB for the life of the object (nullopt: unset), as it was again after.
class MemoryLimitMb {
public:
    explicit MemoryLimitMb(std::optional<int> mb) {
        if (const char* was = std::getenv(kName)) was_ = QByteArray(was);
        if (mb)
            qputenv(kName, QByteArray::number(*mb));
        else
            qunsetenv(kName);
    }
    ~MemoryLimitMb() {
        if (was_)
            qputenv(kName, *was_);
        else
            qunsetenv(kName);
    }
    MemoryLimitMb(const MemoryLimitMb&) = delete;
    MemoryLimitMb& operator=(const MemoryLimitMb&) = delete;

    // The box a retrieval stopped at the limit shows, word for word.
    static QString stopText(long row, int mb) {
        return QStringLiteral("Retrieval stopped at row %1: the rows held would pass the memory limit of %2 MB. The rows read are kept.")
            .arg(row)
            .arg(mb);
    }

private:
    static constexpr const char* kName = "MARVOLENT_MEMORY_LIMIT_MB";
    std::optional<QByteArray> was_;
};
