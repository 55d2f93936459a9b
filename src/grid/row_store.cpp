#include "row_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "grid/memory_budget.h"

namespace grid {

namespace {

std::size_t varintSize(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

char* putVarint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

const char* getVarint(const char* p, std::uint64_t& v) {
    v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return p;
    }
}

}  // namespace

RowChunk::RowChunk(std::size_t capacity) : bytes_(new char[capacity]), capacity_(capacity) {}

RowChunk::~RowChunk() { MemoryBudget::program().give(capacity_); }

std::shared_ptr<RowChunk> RowChunk::make(std::size_t capacity, std::size_t limit) {
    capacity = std::max<std::size_t>(capacity, 1);
    if (!MemoryBudget::program().tryTake(capacity, limit)) return nullptr;
    try {
        return std::shared_ptr<RowChunk>(new RowChunk(capacity));
    } catch (...) {
        MemoryBudget::program().give(capacity);
        throw;
    }
}

bool BlockWriter::startChunk(std::size_t atLeast) {
    // Chunks grow to blockBytes: a short result keeps little, a long one allocates rarely.
    const std::size_t size = std::max(std::min(blockBytes_, nextBytes_), atLeast);
    std::shared_ptr<RowChunk> chunk = RowChunk::make(size, limit_);
    if (!chunk) {
        limitReached_ = true;
        return false;
    }
    nextBytes_ = std::min(blockBytes_, nextBytes_ * 2);
    if (!current_.rowStarts.empty()) full_.push_back(std::move(current_));
    current_ = PackedBlock{};
    current_.chunk = std::move(chunk);
    used_ = 0;
    return true;
}

bool BlockWriter::writeRow(const CellRef* cells, std::size_t count) {
    std::size_t need = 0;
    for (std::size_t i = 0; i < count; ++i)
        need += cells[i].null ? 1 : varintSize(cells[i].length + 1) + cells[i].length;
    // Offsets within a chunk are 32-bit.
    if (need > 0xFFFFFFFFu) throw std::length_error("row too large");
    if ((!current_.chunk || used_ + need > current_.chunk->capacity()) && !startChunk(need)) return false;
    char* p = current_.chunk->data() + used_;
    current_.rowStarts.push_back(static_cast<std::uint32_t>(used_));
    for (std::size_t i = 0; i < count; ++i) {
        if (cells[i].null) {
            *p++ = 0;
            continue;
        }
        p = putVarint(p, cells[i].length + 1);
        if (cells[i].length) std::memcpy(p, cells[i].data, cells[i].length);
        p += cells[i].length;
    }
    used_ += need;
    return true;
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
    return out;
}

RowStore::~RowStore() { MemoryBudget::program().give(indexBytes_); }

// The index's count goes with the index.
RowStore::RowStore(RowStore&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      rows_(std::move(other.rows_)),
      bytesHeld_(std::exchange(other.bytesHeld_, 0)),
      indexBytes_(std::exchange(other.indexBytes_, 0)),
      mark_(other.mark_) {
    other.chunks_.clear();
    other.rows_.clear();
}

RowStore& RowStore::operator=(RowStore&& other) noexcept {
    if (this == &other) return *this;
    MemoryBudget::program().give(indexBytes_);
    chunks_ = std::move(other.chunks_);
    rows_ = std::move(other.rows_);
    bytesHeld_ = std::exchange(other.bytesHeld_, 0);
    indexBytes_ = std::exchange(other.indexBytes_, 0);
    mark_ = other.mark_;
    other.chunks_.clear();
    other.rows_.clear();
    return *this;
}

void RowStore::countIndex() {
    const std::size_t bytes = rows_.capacity() * sizeof(std::uint64_t);
    if (bytes > indexBytes_)
        MemoryBudget::program().take(bytes - indexBytes_);
    else
        MemoryBudget::program().give(indexBytes_ - bytes);
    indexBytes_ = bytes;
}

void RowStore::clear() {
    chunks_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    countIndex();
    bytesHeld_ = 0;
    mark_ = {};
}

void RowStore::append(PackedBlock&& block) {
    if (block.rowStarts.empty() || !block.chunk) return;
    if (rows_.empty()) mark_ = block.mark;
    // The next piece of the chunk the last block came in keeps that chunk's number.
    if (chunks_.empty() || chunks_.back() != block.chunk) {
        bytesHeld_ += block.chunk->capacity();
        chunks_.push_back(std::move(block.chunk));
    }
    const std::uint64_t chunk = chunks_.size() - 1;
    const std::size_t capacity = rows_.capacity();
    for (std::uint32_t start : block.rowStarts) rows_.push_back(chunk << 32 | start);
    if (rows_.capacity() != capacity) countIndex();
}

void RowStore::truncate(std::size_t count) {
    if (count < rows_.size()) rows_.resize(count);
}

bool RowStore::cell(std::size_t row, std::size_t column, std::string_view& bytes) const {
    bytes = {};
    if (row >= rows_.size()) return false;
    const std::uint64_t at = rows_[row];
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
