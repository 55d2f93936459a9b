#pragma once

#include <QString>

#include <atomic>
#include <cstddef>

namespace grid {

// The bytes every grid of the program holds for retrieved rows, together: the system's out-of-memory
// kill would take every sheet's unsaved edits, so one limit covers them all. Packed rows count from
// the moment the worker allocates them, so rows on their way to the GUI count too.
class MemoryBudget {
public:
    static MemoryBudget& program();

    std::size_t held() const { return held_.load(std::memory_order_relaxed); }
    // Counts bytes unless they would take the total past limit; false, nothing counted, when they would.
    bool tryTake(std::size_t bytes, std::size_t limit);
    void take(std::size_t bytes) { held_.fetch_add(bytes, std::memory_order_relaxed); }
    void give(std::size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

    // Half the machine's memory (or of the control group's limit, when lower), or less when
    // MARVOLENT_MEMORY_LIMIT_MB says so; read at each call, so a retrieval takes the value of its start.
    static std::size_t limit();

private:
    std::atomic<std::size_t> held_{0};
};

// What the user is told when a retrieval stopped at the limit.
QString memoryLimitMessage(long rowsKept, std::size_t limitBytes);

}  // namespace grid
