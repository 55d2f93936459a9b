#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace grid {
class Transaction;
}
namespace odbc {
class Statement;
}

namespace querysheet {

struct JobState;

// What a job on the worker thread may do besides its calls on the transaction: name the statement
// it runs now, so that a cancel reaches it, and see whether a cancel was asked.
class JobContext {
public:
    JobContext(grid::Transaction& transaction, JobState& state) : transaction(transaction), state_(state) {}
    grid::Transaction& transaction;
    // The statement whose call may be cancelled from now on; nullptr once no call of it runs.
    void running(odbc::Statement* statement);
    bool cancelAsked() const;

private:
    JobState& state_;
};

// The query sheet's own transaction, used from a worker thread so that no call to the server holds
// up the window: connecting, describing a SELECT, running a statement, committing. The caller waits
// in an event loop that lets the user's input through. Every call on the transaction outside a job
// (the data grid's) is made while no job runs.
class QueryConnection : public QObject {
    Q_OBJECT
public:
    explicit QueryConnection(QObject* parent = nullptr);
    ~QueryConnection() override;

    grid::Transaction& transaction() { return *transaction_; }

    enum class Ended {
        Done,       // the job ran to its end (a cancel may have cut its statement short)
        GivenUp,    // cancelled, and the call did not return in time: it is left to end by itself
        Busy,       // not started: a job given up earlier still holds the connection
    };
    // Runs job on a worker thread and returns when it ends. cancelAsked is asked while it runs; once
    // it says yes, the statement the job named gets SQLCancel, and a job still running kGiveUpAfterMs
    // later is given up on: the connection stays busy until its call returns (busy(), freed()).
    Ended run(const std::function<void(JobContext&)>& job, const std::function<bool()>& cancelAsked);
    // A job given up on has not returned yet.
    bool busy() const { return static_cast<bool>(left_); }
    bool running() const { return running_; }

    static constexpr int kGiveUpAfterMs = 500;

signals:
    // The job given up on has returned; the connection may be used again.
    void freed();

private:
    void checkLeft();

    std::shared_ptr<grid::Transaction> transaction_;
    std::shared_ptr<JobState> left_;
    QTimer leftWatch_;
    bool running_ = false;
};

}  // namespace querysheet
