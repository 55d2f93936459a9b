#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace grid {

// The retrieved rows, packed: each row's cells one after another in a chunk of memory, a cell being
// a length (varint; 0 for NULL, n + 1 for n bytes) and its bytes. A row costs its bytes, one or two
// bytes per cell and 8 bytes of index; nothing per row is a QString or a heap object.
// SQLite's counters as a retrieval began: unchanged at a save (under the save's write lock), they
// say no other connection has committed and this one has written nothing since the rows were read.
struct WriteMark {
    std::uint64_t session = 0;  // odbc::Connection::session(); 0 when there is no mark
    long long dataVersion = 0;  // PRAGMA data_version
    long long changes = 0;      // total_changes()
    bool known() const { return session != 0; }
};

// Packed rows' memory: counted in the program's MemoryBudget from allocation to release.
class RowChunk {
public:
    // Null when the bytes would take the budget past limit.
    static std::shared_ptr<RowChunk> make(std::size_t capacity, std::size_t limit);
    ~RowChunk();
    RowChunk(const RowChunk&) = delete;
    RowChunk& operator=(const RowChunk&) = delete;
    char* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }

private:
    explicit RowChunk(std::size_t capacity);
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_;
};

// Rows of one chunk handed over at a time. A chunk goes in pieces while the worker still fills it:
// the worker writes only past the rows handed over, so the GUI reads the ones it has without a copy.
struct PackedBlock {
    std::shared_ptr<RowChunk> chunk;
    std::vector<std::uint32_t> rowStarts;
    WriteMark mark;  // on a retrieval's first block
};

// One cell for BlockWriter: data is ignored when null.
struct CellRef {
    const char* data = nullptr;
    std::size_t length = 0;
    bool null = true;
};

// Packs rows into chunks of about blockBytes (smaller at first, so a short result holds little) for
// the store to adopt as they are. limit bounds the program's budget: a row that would need a chunk
// past it is not written.
class BlockWriter {
public:
    explicit BlockWriter(std::size_t blockBytes = 256 * 1024, std::size_t limit = static_cast<std::size_t>(-1))
        : blockBytes_(blockBytes), limit_(limit) {}
    // False, the row not written, when its chunk would pass the limit.
    bool writeRow(const CellRef* cells, std::size_t count);
    bool limitReached() const { return limitReached_; }
    // Rows written and not yet taken.
    std::size_t rows() const { return current_.rowStarts.size(); }
    // Pieces of chunks that filled up, oldest first.
    std::vector<PackedBlock> takeFull();
    void takeFull(std::vector<PackedBlock>& into);
    // The rows written since the last take, the chunk shared: the next rows go on into it.
    PackedBlock takeCurrent();

private:
    bool startChunk(std::size_t atLeast);

    std::size_t blockBytes_;
    std::size_t limit_;
    std::size_t nextBytes_ = 16 * 1024;
    std::size_t used_ = 0;  // bytes of the current chunk written
    bool limitReached_ = false;
    PackedBlock current_;
    std::vector<PackedBlock> full_;
};

class RowStore {
public:
    RowStore() = default;
    ~RowStore();
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;
    void clear();
    std::size_t rowCount() const { return rows_.size(); }
    void append(PackedBlock&& block);
    // Forgets rows from count on (their bytes stay until clear()).
    void truncate(std::size_t count);
    // False for NULL; bytes stay valid until clear().
    bool cell(std::size_t row, std::size_t column, std::string_view& bytes) const;
    // The chunks' bytes and the index's, as counted in the program's MemoryBudget.
    std::size_t bytesHeld() const { return bytesHeld_ + indexBytes_; }
    // The mark of the retrieval that brought the first rows; none unless every row came after it.
    const WriteMark& mark() const { return mark_; }

private:
    void countIndex();

    std::vector<std::shared_ptr<RowChunk>> chunks_;
    std::vector<std::uint64_t> rows_;  // chunk << 32 | offset
    std::size_t bytesHeld_ = 0;
    std::size_t indexBytes_ = 0;  // rows_'s capacity, counted in the budget
    WriteMark mark_;
};

}  // namespace grid
