#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

// Packed rows' memory. It is counted in the program's MemoryBudget from allocation to release,
// together with the store's index for its rows (8 bytes a row), which the writer charges to it as
// rows come: the index grows on the GUI thread, later than the rows are read.
class RowChunk {
public:
    // Null when capacity and extra would take the budget past limit.
    static std::shared_ptr<RowChunk> make(std::size_t capacity, std::size_t extra, std::size_t limit);
    // Counted for nothing until charge() counts it as make() would have.
    static std::shared_ptr<RowChunk> makeUncounted(std::size_t capacity);
    ~RowChunk();
    RowChunk(const RowChunk&) = delete;
    RowChunk& operator=(const RowChunk&) = delete;
    char* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    // Bytes counted for it, its own and its rows' index; only the writer changes them.
    std::size_t charged() const { return charged_; }
    bool charge(std::size_t bytes, std::size_t limit);
    void settle(std::size_t bytes);

    // The row starts of a piece the store has copied go back to the writer for its next piece, so
    // a hand-over allocates nothing; once the writer has moved on to another chunk they are freed.
    void giveBackStarts(std::vector<std::uint32_t>&& starts);
    void takeStarts(std::vector<std::uint32_t>& into);
    void retire();

private:
    RowChunk(std::size_t capacity, std::size_t charged);
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_;
    std::size_t charged_;
    std::mutex startsMutex_;
    std::vector<std::uint32_t> spareStarts_;
    bool retired_ = false;
};

// Rows of one chunk handed over at a time. A chunk goes in pieces while the worker still fills it:
// the worker writes only past the rows handed over, so the GUI reads the ones it has without a copy.
struct PackedBlock {
    std::shared_ptr<RowChunk> chunk;
    std::vector<std::uint32_t> rowStarts;
    WriteMark mark;  // on a retrieval's first block
};

// Chunks made ahead of a writer on another thread. Making a chunk means the system making its
// pages (prefault), which on a fast driver costs the worker about a twentieth of its time per row;
// the GUI thread, which waits for rows most of the time, makes them instead. A spare counts in
// the budget from the moment the writer takes it, as a chunk of its own would.
class SpareChunks {
public:
    explicit SpareChunks(std::size_t bytes) : bytes_(bytes) {}
    SpareChunks(const SpareChunks&) = delete;
    SpareChunks& operator=(const SpareChunks&) = delete;
    std::size_t bytes() const { return bytes_; }
    // The writer's chunks have grown to bytes: from now on spares are worth making.
    void want() { wanted_.store(true, std::memory_order_relaxed); }
    // On a thread other than the writer's: spares made up to a few, while the budget has room for
    // them under limit; none once closed.
    void fill(std::size_t limit);
    // A spare, or null when none is ready.
    std::shared_ptr<RowChunk> take();
    // No more spares; those not taken are freed.
    void close();

private:
    // As many as a fast driver fills between two of the GUI's looks.
    static constexpr std::size_t kSpares = 4;
    const std::size_t bytes_;
    std::atomic<bool> wanted_{false};
    std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::shared_ptr<RowChunk>> ready_;
};

// One cell for BlockWriter: data is ignored when null.
struct CellRef {
    const char* data = nullptr;
    std::size_t length = 0;
    bool null = true;
};

// Packs rows into chunks of about blockBytes (smaller at first, so a short result holds little) for
// the store to adopt as they are. limit bounds the program's budget: a row whose chunk or index
// would take it past the limit is not written. Chunks of blockBytes come from spares when given
// some of that size.
class BlockWriter {
public:
    explicit BlockWriter(std::size_t blockBytes = 256 * 1024, std::size_t limit = static_cast<std::size_t>(-1),
                         SpareChunks* spares = nullptr)
        : blockBytes_(blockBytes), limit_(limit), spares_(spares && spares->bytes() == blockBytes ? spares : nullptr) {}
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    // False, the row not written, when it would pass the limit.
    bool writeRow(const CellRef* cells, std::size_t count);
    // The same row written in place: rowSpace(exact bytes of the cells, as cellBytes() counts
    // them), the cells put one after another from there, then rowWritten(). Null, the row not
    // written, when it would pass the limit.
    char* rowSpace(std::size_t bytes);
    void rowWritten(std::size_t bytes) {
        used_ += bytes;
        ++chunkRows_;
        ++rowsWritten_;
    }
    static std::size_t cellBytes(std::size_t length) {
        std::size_t n = length + 1;
        for (std::uint64_t v = length + 1; v >= 0x80; v >>= 7) ++n;
        return n;
    }
    static char* putNull(char* p) {
        *p = 0;
        return p + 1;
    }
    static char* putCell(char* p, const char* data, std::size_t length) {
        std::uint64_t v = length + 1;
        for (; v >= 0x80; v >>= 7) *p++ = static_cast<char>((v & 0x7F) | 0x80);
        *p++ = static_cast<char>(v);
        copyBytes(p, data, length);
        return p + length;
    }
    // Exactly length bytes. Most cells are short, and a call to memcpy costs more than their copy:
    // two fixed-size copies that may overlap in the middle cover any length up to twice their size.
    static void copyBytes(char* to, const char* from, std::size_t length) {
        if (length >= 16) {
            if (length > 32) {
                std::memcpy(to, from, length);
                return;
            }
            std::memcpy(to, from, 16);
            std::memcpy(to + length - 16, from + length - 16, 16);
        } else if (length >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + length - 4, from + length - 4, 4);
        } else if (length > 0) {
            to[0] = from[0];
            to[length / 2] = from[length / 2];
            to[length - 1] = from[length - 1];
        }
    }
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
    bool chargeRows();
    void settleChunk();

    std::size_t blockBytes_;
    std::size_t limit_;
    SpareChunks* spares_;
    std::size_t nextBytes_ = 16 * 1024;
    std::size_t used_ = 0;          // bytes of the current chunk written
    std::size_t chunkRows_ = 0;     // rows in the current chunk
    std::size_t chargedRows_ = 0;   // rows of the current chunk whose index is counted
    std::size_t bytesWritten_ = 0;  // before the current chunk, for the size of a row
    std::size_t rowsWritten_ = 0;
    bool limitReached_ = false;
    PackedBlock current_;
    std::vector<PackedBlock> full_;
};

// The retrieved rows. The index is paged: it grows without copying itself, at a flat cost per row,
// and holds at most one page more than its rows need.
class RowStore {
public:
    static constexpr std::size_t kPageRows = 8192;
    static constexpr std::size_t kPageBytes = kPageRows * sizeof(std::uint64_t);

    void clear();
    std::size_t rowCount() const { return count_; }
    void append(PackedBlock&& block);
    // Forgets rows from count on (their bytes stay until clear()).
    void truncate(std::size_t count);
    // False for NULL; bytes stay valid until clear().
    bool cell(std::size_t row, std::size_t column, std::string_view& bytes) const;
    // The first columns cells of a row in one walk (present[c] false for NULL), for a reader of
    // whole rows: cell() walks the row from its start each time.
    void rowCells(std::size_t row, std::size_t columns, std::string_view* bytes, bool* present) const;
    // The chunks' bytes and the index's.
    std::size_t bytesHeld() const { return bytesHeld_ + pages_.size() * kPageBytes; }
    // The mark of the retrieval that brought the first rows; none unless every row came after it.
    const WriteMark& mark() const { return mark_; }

private:
    std::vector<std::shared_ptr<RowChunk>> chunks_;
    std::vector<std::unique_ptr<std::uint64_t[]>> pages_;  // chunk << 32 | offset, kPageRows a page
    std::size_t count_ = 0;
    std::size_t bytesHeld_ = 0;
    WriteMark mark_;
};

}  // namespace grid
