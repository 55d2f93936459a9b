#include "row_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

void BlockWriter::startBlock(std::size_t atLeast) {
    if (current_.size > 0) full_.push_back(std::move(current_));
    current_ = PackedBlock{};
    current_.capacity = std::max(blockBytes_, atLeast);
    current_.bytes.reset(new char[current_.capacity]);
}

void BlockWriter::writeRow(const CellRef* cells, std::size_t count) {
    std::size_t need = 0;
    for (std::size_t i = 0; i < count; ++i)
        need += cells[i].null ? 1 : varintSize(cells[i].length + 1) + cells[i].length;
    // Offsets within a block are 32-bit.
    if (need > 0xFFFFFFFFu) throw std::length_error("row too large");
    if (!current_.bytes || current_.size + need > current_.capacity) startBlock(need);
    char* p = current_.bytes.get() + current_.size;
    current_.rowStarts.push_back(static_cast<std::uint32_t>(current_.size));
    for (std::size_t i = 0; i < count; ++i) {
        if (cells[i].null) {
            *p++ = 0;
            continue;
        }
        p = putVarint(p, cells[i].length + 1);
        if (cells[i].length) std::memcpy(p, cells[i].data, cells[i].length);
        p += cells[i].length;
    }
    current_.size += need;
}

std::vector<PackedBlock> BlockWriter::takeFull() {
    std::vector<PackedBlock> out;
    out.swap(full_);
    return out;
}

PackedBlock BlockWriter::takeCurrent() {
    PackedBlock out = std::move(current_);
    current_ = PackedBlock{};
    if (out.bytes && out.size < out.capacity / 2) {
        // A block sent early (a slow server) would otherwise keep its whole capacity.
        std::unique_ptr<char[]> exact(new char[std::max<std::size_t>(out.size, 1)]);
        std::memcpy(exact.get(), out.bytes.get(), out.size);
        out.bytes = std::move(exact);
        out.capacity = out.size;
    }
    return out;
}

void RowStore::clear() {
    chunks_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    bytesHeld_ = 0;
    mark_ = {};
}

void RowStore::append(PackedBlock&& block) {
    if (block.rowStarts.empty()) return;
    if (rows_.empty()) mark_ = block.mark;
    const std::uint64_t chunk = chunks_.size();
    for (std::uint32_t start : block.rowStarts) rows_.push_back(chunk << 32 | start);
    bytesHeld_ += block.capacity;
    chunks_.push_back({std::move(block.bytes), block.size});
}

void RowStore::truncate(std::size_t count) {
    if (count < rows_.size()) rows_.resize(count);
}

bool RowStore::cell(std::size_t row, std::size_t column, std::string_view& bytes) const {
    bytes = {};
    if (row >= rows_.size()) return false;
    const std::uint64_t at = rows_[row];
    const char* p = chunks_[at >> 32].bytes.get() + (at & 0xFFFFFFFFu);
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
