#include "retrieval_session.h"

#include <QPointer>

namespace grid {

RetrievalSession::RetrievalSession(std::uint64_t id, odbc::Connection& connection, const GridDefinition& definition,
                                   const DriverTraits& traits, Retriever::Options options, QObject* parent)
    : QObject(parent), id_(id), retriever_(std::make_unique<Retriever>(connection, definition, traits, options)) {
    stallTimer_.setInterval(50);
    connect(&stallTimer_, &QTimer::timeout, this, &RetrievalSession::checkStall);
    watchTimer_.setInterval(options.flushAfter);
    connect(&watchTimer_, &QTimer::timeout, this, &RetrievalSession::watch);
}

RetrievalSession::~RetrievalSession() {
    if (!retriever_) return;
    retriever_->setNotify({});
    retriever_->stop();
    retriever_->interrupt();
    retriever_->join();
}

void RetrievalSession::start() {
    // Runs on the worker; one report pending at a time, however many blocks come meanwhile.
    retriever_->start([this] {
        if (!posted_.exchange(true)) QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
    });
    watchTimer_.start();
}

void RetrievalSession::watch() {
    if (!retriever_ || endReported_) {
        watchTimer_.stop();
        return;
    }
    // Rows of a slow server reach the GUI at this pace; a fast one fills blocks first.
    retriever_->wantRows();
    stalled(stallAfter);
}

bool RetrievalSession::stalled(std::chrono::milliseconds longerThan) {
    const std::uint64_t calls = retriever_->calls();
    if (calls != seenCalls_ || !seenSince_.isValid()) {
        seenCalls_ = calls;
        seenSince_.start();
        return false;
    }
    return (calls & 1) != 0 && seenSince_.elapsed() > longerThan.count();
}

void RetrievalSession::report() {
    posted_ = false;
    // After the end only when asked: a receiver may have let the session go on it.
    if (!retriever_ || (endReported_ && !asked_)) return;
    asked_ = false;
    // A receiver may end the session (and the grid with it) from its handler.
    const QPointer<RetrievalSession> self(this);
    const std::uint64_t id = id_;
    emit rowsReady(id);
    if (!self || !retriever_) return;
    if (!endReported_ && retriever_->ended()) {
        endReported_ = true;
        stallTimer_.stop();
        watchTimer_.stop();
        emit ended(id);
    }
}

void RetrievalSession::reportAgain() {
    asked_ = true;
    if (!posted_.exchange(true)) QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
}

bool RetrievalSession::takeBlock(PackedBlock& block) { return retriever_ && retriever_->takeBlock(block); }

void RetrievalSession::dropReady() {
    PackedBlock dropped;
    while (takeBlock(dropped)) {
    }
}

void RetrievalSession::cancel() {
    if (!retriever_) return;
    cancelled_ = true;
    retriever_->stop();
    // A driver call can stall (a slow first row, a server that stops answering): SQLCancel ends it.
    if (stalled(stallAfter)) retriever_->interrupt();
    if (!cancelClock_.isValid()) cancelClock_.start();
    if (!endReported_) stallTimer_.start();
}

void RetrievalSession::checkStall() {
    if (!retriever_ || endReported_) {
        stallTimer_.stop();
        return;
    }
    if (stalled(stallAfter)) retriever_->interrupt();
    if (retriever_->ended()) {
        reportAgain();
        return;
    }
    if (cancelClock_.isValid() && cancelClock_.elapsed() >= giveUpAfter.count()) {
        stallTimer_.stop();
        emit givenUp(id_);
    }
}

odbc::Result RetrievalSession::join() {
    if (!retriever_) return {};
    retriever_->join();
    return retriever_->error();
}

void RetrievalSession::whenReturned(QObject* context, std::function<void()> done) {
    disconnect();
    connect(this, &RetrievalSession::ended, context, [done = std::move(done)] { done(); }, Qt::QueuedConnection);
    // Ended meanwhile, its end report already given to the first receiver: asked for once more.
    if (workerEnded()) reportAgain();
}

void RetrievalSession::abandon() {
    disconnect();
    stallTimer_.stop();
    watchTimer_.stop();
    if (retriever_) retriever_->setNotify({});
}

}  // namespace grid
