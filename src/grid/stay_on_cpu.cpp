#include "stay_on_cpu.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace grid {

namespace {

// Waited a quarter of the time run, over at least this much of both, the CPU is taken by others.
constexpr std::uint64_t kLeastNs = 5'000'000;

}  // namespace

StayOnCpu::StayOnCpu() {
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0 || CPU_COUNT(&allowed_) < 2) return;
    // Without the scheduler's figures the thread could not see a busy CPU: it is left free.
    schedstat_ = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (schedstat_ < 0 || !readShares(ran_, waited_)) return;
    usable_ = true;
    pinHere();
}

StayOnCpu::~StayOnCpu() {
    release();
    if (schedstat_ >= 0) close(schedstat_);
}

bool StayOnCpu::readShares(std::uint64_t& ran, std::uint64_t& waited) const {
    char text[96];
    const ssize_t n = pread(schedstat_, text, sizeof text - 1, 0);
    if (n <= 0) return false;
    text[n] = '\0';
    unsigned long long r = 0, w = 0;
    if (std::sscanf(text, "%llu %llu", &r, &w) != 2) return false;
    ran = r;
    waited = w;
    return true;
}

void StayOnCpu::pinHere() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || !CPU_ISSET(cpu, &allowed_)) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

void StayOnCpu::release() {
    if (!pinned_) return;
    sched_setaffinity(0, sizeof allowed_, &allowed_);
    pinned_ = false;
}

void StayOnCpu::fetched(std::size_t rows) {
    if (!usable_) return;
    rows_ += rows;
    if (rows_ < rowsPerCheck_) return;
    std::uint64_t ran = 0, waited = 0;
    if (!readShares(ran, waited)) return;
    const std::uint64_t dRan = ran - ran_, dWaited = waited - waited_;
    if (dRan + dWaited < kLeastNs) return;
    rows_ = 0;
    ran_ = ran;
    waited_ = waited;
    if (!pinned_) pinHere();
    else if (dWaited * 4 > dRan) release();
}

}  // namespace grid
