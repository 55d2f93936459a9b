#include "query_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "grid/transaction.h"
#include "odbc/core/statement.h"

namespace querysheet {

struct JobState {
    std::mutex mutex;
    odbc::Statement* statement = nullptr;  // under mutex
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    std::shared_ptr<grid::Transaction> transaction;
    std::function<void(JobContext&)> job;
    std::thread worker;
    std::thread canceller;
    // Lives on the GUI thread: the worker's end report is posted to it, and goes with it.
    std::unique_ptr<QObject> waker;
    std::function<void()> onEnd;  // GUI thread only

    void startCancel() {
        if (cancel.exchange(true)) return;
        // SQLCancel itself may wait for a server that stopped answering: never on the GUI thread.
        canceller = std::thread([this] {
            pthread_setname_np(pthread_self(), "query cancel");
            std::lock_guard lock(mutex);
            if (statement) statement->cancel();
        });
    }
    void join() {
        if (worker.joinable()) worker.join();
        if (canceller.joinable()) canceller.join();
    }
};

void JobContext::running(odbc::Statement* statement) {
    std::lock_guard lock(state_.mutex);
    state_.statement = statement;
}

bool JobContext::cancelAsked() const { return state_.cancel; }

QueryConnection::QueryConnection(QObject* parent) : QObject(parent), transaction_(std::make_shared<grid::Transaction>()) {
    leftWatch_.setInterval(100);
    connect(&leftWatch_, &QTimer::timeout, this, &QueryConnection::checkLeft);
}

QueryConnection::~QueryConnection() {
    if (!left_) return;
    // Still inside a call to a server that does not answer: the job keeps the transaction, and its
    // state is held for good, so that nothing it uses goes while its call may still return.
    static auto* parked = new std::vector<std::shared_ptr<JobState>>;
    left_->onEnd = nullptr;
    parked->push_back(std::move(left_));
}

QueryConnection::Ended QueryConnection::run(const std::function<void(JobContext&)>& job,
                                            const std::function<bool()>& cancelAsked) {
    checkLeft();
    if (left_ || running_) return Ended::Busy;
    running_ = true;
    auto state = std::make_shared<JobState>();
    state->transaction = transaction_;
    state->job = job;
    state->waker = std::make_unique<QObject>();
    QEventLoop loop;
    state->onEnd = [&loop] { loop.quit(); };
    JobState* raw = state.get();
    QObject* waker = state->waker.get();
    state->worker = std::thread([raw, waker] {
        pthread_setname_np(pthread_self(), "query job");
        JobContext context(*raw->transaction, *raw);
        raw->job(context);
        context.running(nullptr);
        raw->ended = true;
        QMetaObject::invokeMethod(
            waker, [raw] {
                if (raw->onEnd) raw->onEnd();
            },
            Qt::QueuedConnection);
    });

    bool givenUp = false;
    QElapsedTimer sinceCancel;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (raw->ended) {
            loop.quit();
            return;
        }
        if (!raw->cancel && cancelAsked && cancelAsked()) {
            raw->startCancel();
            sinceCancel.start();
        }
        if (sinceCancel.isValid() && sinceCancel.elapsed() >= kGiveUpAfterMs) {
            givenUp = true;
            loop.quit();
        }
    });
    watch.start();
    if (!raw->ended) loop.exec();
    watch.stop();
    running_ = false;
    if (givenUp && !raw->ended) {
        state->onEnd = [this] { checkLeft(); };
        left_ = std::move(state);
        leftWatch_.start();
        return Ended::GivenUp;
    }
    state->onEnd = nullptr;
    state->join();
    return Ended::Done;
}

void QueryConnection::checkLeft() {
    if (!left_ || !left_->ended) return;
    left_->onEnd = nullptr;
    left_->join();
    left_.reset();
    leftWatch_.stop();
    emit freed();
}

}  // namespace querysheet
