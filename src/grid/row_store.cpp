#include "row_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "grid/memory_budget.h"

namespace grid {

namespace {

const char* getVarint(const char* p, std::uint64_t& v) {
    v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return p;
    }
}

// A chunk is written through to its end soon after it is made: its pages are made in one call
// rather than in a fault each. Where the kernel cannot, they fault in as before.
void prefault(char* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (size < 16 * page) return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)bytes;
    (void)size;
#endif
}

}  // namespace

RowChunk::RowChunk(std::size_t capacity, std::size_t charged)
    : bytes_(new char[capacity]), capacity_(capacity), charged_(charged) {
    prefault(bytes_.get(), capacity_);
}

RowChunk::~RowChunk() { MemoryBudget::program().give(charged_); }

std::shared_ptr<RowChunk> RowChunk::make(std::size_t capacity, std::size_t extra, std::size_t limit) {
    capacity = std::max<std::size_t>(capacity, 1);
    if (!MemoryBudget::program().tryTake(capacity + extra, limit)) return nullptr;
    try {
        return std::shared_ptr<RowChunk>(new RowChunk(capacity, capacity + extra));
    } catch (...) {
        MemoryBudget::program().give(capacity + extra);
        throw;
    }
}

std::shared_ptr<RowChunk> RowChunk::makeUncounted(std::size_t capacity) {
    return std::shared_ptr<RowChunk>(new RowChunk(std::max<std::size_t>(capacity, 1), 0));
}

bool RowChunk::charge(std::size_t bytes, std::size_t limit) {
    if (!MemoryBudget::program().tryTake(bytes, limit)) return false;
    charged_ += bytes;
    return true;
}

void RowChunk::settle(std::size_t bytes) {
    if (bytes >= charged_) return;
    MemoryBudget::program().give(charged_ - bytes);
    charged_ = bytes;
}

void RowChunk::giveBackStarts(std::vector<std::uint32_t>&& starts) {
    std::lock_guard lock(startsMutex_);
    if (!retired_ && starts.capacity() > spareStarts_.capacity()) {
        starts.clear();
        spareStarts_.swap(starts);
    }
}

void RowChunk::takeStarts(std::vector<std::uint32_t>& into) {
    std::lock_guard lock(startsMutex_);
    into.swap(spareStarts_);
    into.clear();
}

void RowChunk::retire() {
    std::vector<std::uint32_t> dropped;
    std::lock_guard lock(startsMutex_);
    retired_ = true;
    dropped.swap(spareStarts_);
}

namespace {

constexpr std::size_t kIndexBytes = sizeof(std::uint64_t);

}  // namespace

void SpareChunks::fill(std::size_t limit) {
    if (!wanted_.load(std::memory_order_relaxed)) return;
    for (;;) {
        // Freed, when it comes too late, after the lock is let go.
        std::shared_ptr<RowChunk> made;
        {
            std::lock_guard lock(mutex_);
            if (closed_ || ready_.size() >= kSpares) return;
        }
        // A spare the writer could not count would only be freed again.
        const std::size_t held = MemoryBudget::program().held();
        if (held > limit || bytes_ > limit - held) return;
        try {
            made = RowChunk::makeUncounted(bytes_);
        } catch (const std::bad_alloc&) {
            return;  // the writer meets the shortage itself, and says so
        }
        std::lock_guard lock(mutex_);
        if (closed_ || ready_.size() >= kSpares) return;
        ready_.push_back(std::move(made));
    }
}

std::shared_ptr<RowChunk> SpareChunks::take() {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return nullptr;
    std::shared_ptr<RowChunk> chunk = std::move(ready_.back());
    ready_.pop_back();
    return chunk;
}

void SpareChunks::close() {
    std::vector<std::shared_ptr<RowChunk>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(ready_);
}

BlockWriter::~BlockWriter() {
    if (!current_.chunk) return;
    settleChunk();
    current_.chunk->retire();
}

// The index rows of a chunk were counted ahead for, and not written, are given back.
void BlockWriter::settleChunk() {
    current_.chunk->settle(current_.chunk->charged() - (chargedRows_ - chunkRows_) * kIndexBytes);
}

// The index of the rows to come in this chunk, counted ahead: from the size of the rows so far,
// so the count is right for most chunks, and again when a chunk holds more rows than foreseen.
bool BlockWriter::chargeRows() {
    const std::size_t rowBytes = rowsWritten_ ? std::max<std::size_t>(bytesWritten_ / rowsWritten_, 1) : 64;
    const std::size_t more = std::max<std::size_t>((current_.chunk->capacity() - used_) / rowBytes + 1, 16);
    if (!current_.chunk->charge(more * kIndexBytes, limit_)) return false;
    chargedRows_ += more;
    return true;
}

bool BlockWriter::startChunk(std::size_t atLeast) {
    // Chunks grow to blockBytes: a short result keeps little, a long one allocates rarely.
    const std::size_t size = std::max(std::min(blockBytes_, nextBytes_), atLeast);
    // A writer's first chunk also counts the store's last index page, which its rows may only fill in part.
    const std::size_t extra = rowsWritten_ == 0 && !current_.chunk ? RowStore::kPageBytes : 0;
    std::shared_ptr<RowChunk> chunk;
    if (spares_ && size == blockBytes_ && extra == 0) {
        spares_->want();
        chunk = spares_->take();
        // Counted as one made here would be, and refused where that would be.
        if (chunk && !chunk->charge(size, limit_)) {
            limitReached_ = true;
            return false;
        }
    }
    if (!chunk) chunk = RowChunk::make(size, extra, limit_);
    if (!chunk) {
        limitReached_ = true;
        return false;
    }
    nextBytes_ = std::min(blockBytes_, nextBytes_ * 2);
    if (current_.chunk) {
        settleChunk();
        current_.chunk->retire();
    }
    if (!current_.rowStarts.empty()) full_.push_back(std::move(current_));
    current_ = PackedBlock{};
    current_.chunk = std::move(chunk);
    bytesWritten_ += used_;
    used_ = 0;
    chunkRows_ = chargedRows_ = 0;
    return true;
}

bool BlockWriter::writeRow(const CellRef* cells, std::size_t count) {
    std::size_t need = 0;
    for (std::size_t i = 0; i < count; ++i) need += cells[i].null ? 1 : cellBytes(cells[i].length);
    char* p = rowSpace(need);
    if (!p) return false;
    for (std::size_t i = 0; i < count; ++i) p = cells[i].null ? putNull(p) : putCell(p, cells[i].data, cells[i].length);
    rowWritten(need);
    return true;
}

char* BlockWriter::rowSpace(std::size_t need) {
    if (limitReached_) return nullptr;
    // Offsets within a chunk are 32-bit.
    if (need > 0xFFFFFFFFu) throw std::length_error("row too large");
    if ((!current_.chunk || used_ + need > current_.chunk->capacity()) && !startChunk(need)) return nullptr;
    if (chunkRows_ == chargedRows_ && !chargeRows()) {
        limitReached_ = true;
        return nullptr;
    }
    current_.rowStarts.push_back(static_cast<std::uint32_t>(used_));
    return current_.chunk->data() + used_;
}

std::vector<PackedBlock> BlockWriter::takeFull() {
    std::vector<PackedBlock> out;
    out.swap(full_);
    return out;
}

void BlockWriter::takeFull(std::vector<PackedBlock>& into) {
    for (PackedBlock& b : full_) into.push_back(std::move(b));
    full_.clear();
}

PackedBlock BlockWriter::takeCurrent() {
    PackedBlock out;
    out.chunk = current_.chunk;
    out.rowStarts.swap(current_.rowStarts);
    out.mark = current_.mark;
    if (current_.chunk) {
        current_.chunk->takeStarts(current_.rowStarts);
        // The first pieces of a chunk find none given back yet.
        if (current_.rowStarts.capacity() < out.rowStarts.size()) current_.rowStarts.reserve(out.rowStarts.size());
    }
    return out;
}

void RowStore::clear() {
    chunks_.clear();
    pages_.clear();
    pages_.shrink_to_fit();
    count_ = 0;
    bytesHeld_ = 0;
    mark_ = {};
}

void RowStore::append(PackedBlock&& block) {
    if (block.rowStarts.empty() || !block.chunk) return;
    if (count_ == 0) mark_ = block.mark;
    // The next piece of the chunk the last block came in keeps that chunk's number.
    if (chunks_.empty() || chunks_.back() != block.chunk) {
        bytesHeld_ += block.chunk->capacity();
        chunks_.push_back(std::move(block.chunk));
    }
    const std::uint64_t chunk = chunks_.size() - 1;
    for (std::uint32_t start : block.rowStarts) {
        const std::size_t at = count_ % kPageRows;
        // A page kept by truncate is written over.
        if (at == 0 && count_ / kPageRows == pages_.size()) pages_.emplace_back(new std::uint64_t[kPageRows]);
        pages_[count_ / kPageRows][at] = chunk << 32 | start;
        ++count_;
    }
    chunks_.back()->giveBackStarts(std::move(block.rowStarts));
}

void RowStore::truncate(std::size_t count) { count_ = std::min(count_, count); }

void RowStore::rowCells(std::size_t row, std::size_t columns, std::string_view* bytes, bool* present) const {
    if (row >= count_) {
        for (std::size_t c = 0; c < columns; ++c) bytes[c] = {}, present[c] = false;
        return;
    }
    const std::uint64_t at = pages_[row / kPageRows][row % kPageRows];
    const char* p = chunks_[at >> 32]->data() + (at & 0xFFFFFFFFu);
    for (std::size_t c = 0; c < columns; ++c) {
        std::uint64_t length = 0;
        p = getVarint(p, length);
        present[c] = length != 0;
        bytes[c] = length ? std::string_view(p, length - 1) : std::string_view();
        if (length) p += length - 1;
    }
}

bool RowStore::cell(std::size_t row, std::size_t column, std::string_view& bytes) const {
    bytes = {};
    if (row >= count_) return false;
    const std::uint64_t at = pages_[row / kPageRows][row % kPageRows];
    const char* p = chunks_[at >> 32]->data() + (at & 0xFFFFFFFFu);
    std::uint64_t length = 0;
    for (std::size_t c = 0;; ++c) {
        p = getVarint(p, length);
        if (c == column) break;
        if (length) p += length - 1;
    }
    if (length == 0) return false;
    bytes = std::string_view(p, length - 1);
    return true;
}

}  // namespace grid
