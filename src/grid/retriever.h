#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "grid/definition.h"
#include "grid/row_store.h"
#include "grid/driver_traits.h"
#include "odbc/core/result.h"

namespace odbc {
class Connection;
class Statement;
}  // namespace odbc

namespace grid {

// Narrow text is the locale's charset; the drivers give UTF-8 there only under a UTF-8 locale, and
// text is read wide otherwise.
bool narrowIsUtf8();

// Reads one value of the current row whole, as a retrieval keeps it, so a value read again later
// compares byte for byte with the retrieved one; nullopt for NULL.
odbc::Result readValue(odbc::Statement& statement, unsigned short column, const ColumnDef& definition,
                       std::optional<std::string>& value);

// SQLite's counters of the connection's main database now; no mark where they cannot be read.
WriteMark readWriteMark(odbc::Connection& connection);

// Runs one SELECT on a worker thread: the driver's blocking calls (execute, fetch of row arrays into
// bound buffers, SQLGetData for values longer than their buffer) happen there, and the rows come back
// packed in blocks the GUI thread adopts into its RowStore. The worker is the only user of the
// connection until it has ended; the caller must not touch the connection before join().
class Retriever {
public:
    // Tunables, so tests can reach the less common paths with small tables.
    struct Options {
        std::size_t maxArrayRows = 1000;
        std::size_t arrayBytes = 8 * 1024 * 1024;   // bound buffers of one row array, at most
        std::size_t blockBytes = 256 * 1024;        // packed rows handed over at a time
        std::chrono::milliseconds flushAfter{15};   // how often the watcher takes the rows read so far
        std::size_t maxQueuedBlocks = 64;           // the worker waits when the GUI lags this far
        std::size_t firstTextBuffer = 0;            // bytes; 0 sizes buffers from the description
    };

    Retriever(odbc::Connection& connection, const GridDefinition& definition, const DriverTraits& traits,
              Options options);
    Retriever(odbc::Connection& connection, const GridDefinition& definition, const DriverTraits& traits)
        : Retriever(connection, definition, traits, Options()) {}
    ~Retriever();
    Retriever(const Retriever&) = delete;
    Retriever& operator=(const Retriever&) = delete;

    // notify says blocks are ready to take: on the worker thread when it has ended or waits for room,
    // else from wantRows() on the watcher's thread; it must only post to the GUI thread.
    void start(std::function<void()> notify);
    // Takes the oldest ready block, if any.
    bool takeBlock(PackedBlock& block);
    // The worker has ended and every block has been taken.
    bool finished();
    // The worker has ended, blocks still to take or not.
    bool ended();
    // Asks the worker to stop at the next row array.
    void stop();
    // Counts driver calls, odd while one runs: a watcher that sees the same odd count for long
    // knows the worker sits in one call, when interrupt() (SQLCancel) is the only way out. No clock
    // is read on the worker for it.
    std::uint64_t calls() const { return calls_.load(std::memory_order_relaxed); }
    // The watcher's look, which sets the pace: blocks handed over since the last look are announced
    // now (notify runs on the caller's thread), and the rows written so far are handed over after the
    // current row (a row array goes whole anyway).
    void wantRows();
    // SQLCancel, on a thread of its own: the driver may wait for the server to take the cancel.
    void interrupt();
    void join();
    // Replaces the notify given to start(), e.g. when the grid that started the worker lets it go.
    void setNotify(std::function<void()> notify);

    // After join(): the error that ended the fetch (ok when it ran to the end or was stopped).
    const odbc::Result& error() const { return error_; }
    // After join(): the fetch stopped because the rows held would pass the memory limit, which was
    // limit() bytes for this retrieval.
    bool stoppedAtLimit() const { return stoppedAtLimit_; }
    std::size_t limit() const { return limit_; }
    // Rows per fetch, for tests: which way the rows came.
    std::size_t arrayRows() const { return arrayRows_; }

private:
    void run();
    // The read modes: row arrays, one bound row per fetch, every value with SQLGetData.
    enum class Mode { Arrays, Single, Pieces };
    struct Fetch;
    void fetchAll(odbc::Statement& statement);
    void fetchArrays(Fetch& f);
    void fetchSingle(Fetch& f);
    void fetchPieces(Fetch& f);
    // False at the end of the rows or on an error, kept in error_.
    bool fetchNext(Fetch& f);
    // Static cursor: fetches row i of the array alone, so SQLGetData reads its values.
    bool fetchRowAlone(Fetch& f, std::size_t i);
    bool writeBoundRow(Fetch& f, std::size_t row);
    bool writePackedRow(Fetch& f, std::size_t row);
    odbc::Result readWhole(Fetch& f, std::size_t column);
    bool widenBuffers(Fetch& f);
    // Full blocks go to the GUI, and the block being written when a flush is due or wholeArray.
    void handOverRead(Fetch& f, bool wholeArray);
    void publish(std::vector<PackedBlock>& blocks, bool last);
    // Runs notify for the blocks queued since it last ran, if any.
    void announce();
    // Adds blocks to the ready ones; mutex_ held.
    void queue(std::vector<PackedBlock>& blocks);
    void enterCall();
    void leaveCall();

    odbc::Connection& connection_;
    std::string select_;
    std::vector<ColumnDef> columns_;
    DriverTraits traits_;
    Options options_;
    std::mutex notifyMutex_;
    std::function<void()> notify_;  // guarded by notifyMutex_, held while it runs
    std::thread thread_;
    std::thread canceller_;
    std::atomic<bool> cancelling_{false};

    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::deque<PackedBlock> ready_;
    bool ended_ = false;

    std::mutex statementMutex_;
    odbc::Statement* statement_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> calls_{0};  // written by the worker only
    std::atomic<bool> rowsWanted_{false};
    std::atomic<bool> unannounced_{false};
    std::vector<PackedBlock> handing_;  // reused for every hand-over
    SpareChunks spares_;
    std::size_t limit_;
    bool stoppedAtLimit_ = false;

    odbc::Result error_;
    int hidden_ = 0;  // columns fetched after the definition's: SQLite's rowid
    WriteMark mark_;  // goes with the first block
    bool marked_ = false;
    std::size_t arrayRows_ = 0;
};

}  // namespace grid
