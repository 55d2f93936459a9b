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

struct PackedBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::vector<std::uint32_t> rowStarts;
    WriteMark mark;  // on a retrieval's first block
};

// One cell for BlockWriter: data is ignored when null.
struct CellRef {
    const char* data = nullptr;
    std::size_t length = 0;
    bool null = true;
};

// Packs rows into blocks of about blockBytes for the store to adopt as they are.
class BlockWriter {
public:
    explicit BlockWriter(std::size_t blockBytes = 256 * 1024) : blockBytes_(blockBytes) {}
    void writeRow(const CellRef* cells, std::size_t count);
    std::size_t rows() const { return current_.rowStarts.size(); }
    std::size_t bytes() const { return current_.size; }
    // Blocks that filled up, oldest first.
    std::vector<PackedBlock> takeFull();
    // The block being filled, trimmed to its size when it is mostly empty.
    PackedBlock takeCurrent();

private:
    void startBlock(std::size_t atLeast);

    std::size_t blockBytes_;
    PackedBlock current_;
    std::vector<PackedBlock> full_;
};

class RowStore {
public:
    void clear();
    std::size_t rowCount() const { return rows_.size(); }
    void append(PackedBlock&& block);
    // Forgets rows from count on (their bytes stay until clear()).
    void truncate(std::size_t count);
    // False for NULL; bytes stay valid until clear().
    bool cell(std::size_t row, std::size_t column, std::string_view& bytes) const;
    std::size_t bytesHeld() const { return bytesHeld_; }
    // The mark of the retrieval that brought the first rows; none unless every row came after it.
    const WriteMark& mark() const { return mark_; }

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    std::vector<Chunk> chunks_;
    std::vector<std::uint64_t> rows_;  // chunk << 32 | offset
    std::size_t bytesHeld_ = 0;
    WriteMark mark_;
};

}  // namespace grid
