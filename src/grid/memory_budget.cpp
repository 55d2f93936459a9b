#include "memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace grid {

namespace {

constexpr std::size_t kMB = 1024 * 1024;

// A number in a control group file; 0 for "max", a missing file or anything else.
std::size_t readLimit(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// The memory the program may use: the machine's, or its control group's when that is lower. v1
// reports "no limit" as a huge number, which the machine's size then wins over.
std::size_t usableMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    std::size_t memory = pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        std::string file;
        if (line.rfind("0::", 0) == 0)
            file = "/sys/fs/cgroup" + line.substr(3) + "/memory.max";
        else if (const auto at = line.find(":memory:"); at != std::string::npos)
            file = "/sys/fs/cgroup/memory" + line.substr(at + 8) + "/memory.limit_in_bytes";
        if (file.empty()) continue;
        const std::size_t group = readLimit(file);
        if (group > 0 && (memory == 0 || group < memory)) memory = group;
    }
    return memory;
}

}  // namespace

MemoryBudget& MemoryBudget::program() {
    static MemoryBudget budget;
    return budget;
}

bool MemoryBudget::tryTake(std::size_t bytes, std::size_t limit) {
    std::size_t now = held_.load(std::memory_order_relaxed);
    do {
        if (now > limit || bytes > limit - now) return false;
    } while (!held_.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
}

std::size_t MemoryBudget::limit() {
    static const std::size_t share = [] {
        const std::size_t memory = usableMemory();
        return memory > 0 ? memory / 2 : static_cast<std::size_t>(-1);
    }();
    std::size_t limit = share;
    if (const char* mb = std::getenv("MARVOLENT_MEMORY_LIMIT_MB"); mb && *mb) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(mb, &end, 10);
        // Lowers the limit only: a typing error must not lift it above the machine's share.
        if (end && *end == '\0' && value > 0 && value < share / kMB) limit = static_cast<std::size_t>(value) * kMB;
    }
    return limit;
}

QString memoryLimitMessage(long rowsKept, std::size_t limitBytes) {
    return QStringLiteral("Retrieval stopped at row %1: the rows held would pass the memory limit of %2 MB. The rows read are kept.")
        .arg(rowsKept)
        .arg(static_cast<qulonglong>(limitBytes / kMB));
}

}  // namespace grid
