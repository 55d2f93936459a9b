#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "grid/retriever.h"
#include "grid/transaction.h"

namespace grid {

// One retrieval's worker, from its start to its end: the hand-over of its rows, its cancel, the
// SQLCancel of a call that stalls and the give-up on one that never returns. Every report is a
// signal carrying the session's id, emitted on the GUI thread, so a receiver drops one of a session
// that is no longer its own by comparing values; a session destroyed takes its pending reports with it.
// Given up inside the driver, it is a StuckCall for the transaction to keep.
class RetrievalSession : public QObject, public StuckCall {
    Q_OBJECT
public:
    RetrievalSession(std::uint64_t id, odbc::Connection& connection, const GridDefinition& definition,
                     const DriverTraits& traits, Retriever::Options options, QObject* parent = nullptr);
    ~RetrievalSession() override;

    std::uint64_t id() const { return id_; }
    void start();
    // Takes the oldest ready block; false when none is ready now.
    bool takeBlock(PackedBlock& block);
    // Blocks read but not yet taken are dropped: after a cancel, no row after the current one counts.
    void dropReady();
    // The worker has ended and every block has been taken.
    bool finished() { return retriever_ && retriever_->finished(); }
    bool workerEnded() { return retriever_ && retriever_->ended(); }
    bool returned() override { return workerEnded(); }
    // Asks for rowsReady again at the next turn of the event loop, for a receiver that yielded or
    // cancelled; answered after the end too.
    void reportAgain();

    // The worker stops at its next row array; a driver call that sits longer than stallAfter gets
    // SQLCancel, and one still not returned giveUpAfter past the first cancel ends the wait with
    // givenUp.
    void cancel();
    bool cancelled() const { return cancelled_; }
    // SQLCancel now, stalled or not: for a custodian that must see the worker end.
    void interrupt() override {
        if (retriever_) retriever_->interrupt();
    }
    // For the custodian: its receivers hear nothing more; done runs, queued on context, once the
    // worker has ended.
    void whenReturned(QObject* context, std::function<void()> done) override;
    void abandon() override;

    // After ended (not givenUp): waits for the worker and gives the error that ended the fetch.
    odbc::Result join();
    // After join(): the worker stopped because the rows held would pass this limit (bytes).
    bool stoppedAtLimit() const { return retriever_ && retriever_->stoppedAtLimit(); }
    std::size_t limit() const { return retriever_ ? retriever_->limit() : 0; }

    static constexpr std::chrono::milliseconds stallAfter{150};
    static constexpr std::chrono::milliseconds giveUpAfter{500};

signals:
    // Blocks are ready to take (or the worker has ended and the rest is to be taken).
    void rowsReady(std::uint64_t session);
    // The worker has ended; every block it read has been queued.
    void ended(std::uint64_t session);
    // Cancelled, and the worker's call has not returned within giveUpAfter.
    void givenUp(std::uint64_t session);

private:
    void report();
    void checkStall();
    void watch();
    // The worker has sat in one driver call for longer than the given time, as far as the watch has
    // seen: the same odd call count since then.
    bool stalled(std::chrono::milliseconds longerThan);

    const std::uint64_t id_;
    std::unique_ptr<Retriever> retriever_;
    std::atomic<bool> posted_{false};
    bool endReported_ = false;
    bool asked_ = false;  // by reportAgain, which a report after the end still answers
    bool cancelled_ = false;
    QElapsedTimer cancelClock_;
    QTimer stallTimer_;
    QTimer watchTimer_;  // asks for the rows read and notes the worker's call count, throughout
    std::uint64_t seenCalls_ = 0;
    QElapsedTimer seenSince_;
};

}  // namespace grid
