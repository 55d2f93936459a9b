#pragma once

#include <sched.h>

#include <cstddef>
#include <cstdint>

namespace grid {

// Keeps the calling thread on the CPU it runs on, while that CPU has time for it. The retrieval
// worker sleeps in a network read once per row array; woken on another CPU each time, beside a
// busy GUI thread, it took about 1.3 times as long over the driver's own code as the same loop
// alone. Made to wait to run for more than a quarter of the time it runs, it lets the scheduler
// place it again and stays where it lands. Only the calling thread is pinned, and its own mask
// comes back at the end.
class StayOnCpu {
public:
    StayOnCpu();
    ~StayOnCpu();
    StayOnCpu(const StayOnCpu&) = delete;
    StayOnCpu& operator=(const StayOnCpu&) = delete;

    // rows: how many were fetched since the last call; the CPU's share is looked at every few thousand.
    void fetched(std::size_t rows);

    bool pinned() const { return pinned_; }
    // The scheduler's figures are looked at on each call from now on (tests).
    void checkEveryCall() { rowsPerCheck_ = 0; }

private:
    bool readShares(std::uint64_t& ran, std::uint64_t& waited) const;
    void pinHere();
    void release();

    cpu_set_t allowed_{};
    bool usable_ = false;
    bool pinned_ = false;
    int schedstat_ = -1;
    std::uint64_t ran_ = 0, waited_ = 0;
    std::size_t rows_ = 0;
    std::size_t rowsPerCheck_ = 16384;
};

}  // namespace grid
