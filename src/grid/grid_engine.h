#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "grid/definition.h"
#include "grid/engine_error.h"
#include "grid/retriever.h"
#include "grid/saved_row.h"
#include "grid/transaction.h"

namespace grid {

class GridModel;
class RetrievalSession;
struct UpdateOutcome;

// What the save asks when a lost COMMIT may have written changes that nothing can find again (a table
// with neither key nor rowid): send them again, count them as saved, or save nothing now.
enum class Unknowable { SendAgain, CountAsSaved, SaveNothing };
using AskUnknowable = std::function<Unknowable(std::size_t changes)>;

// What a save came to: done, with what it found the database to hold already of a save whose COMMIT
// lost its answer ("" when nothing), or the error that stopped it.
struct SaveResult {
    std::optional<EngineError> error;
    QString foundHeld;
    bool ok() const { return !error; }
};

// The data grid engine without a widget: the rows of one SELECT in a model, read by a retrieval that
// paces itself and can be cancelled, written back by a save that knows what a lost connection and a
// lost COMMIT mean. It needs an event loop (QCoreApplication's will do) and nothing of a screen.
// Views are the owner's; they read the model. The engine shows nothing: a call returns an
// EngineError and its caller decides what to show.
//
// A connection the server ended is made again, once, by one rule: found gone by an earlier call, it is
// connected again before anything is sent; found gone by a retrieval before any row came, the rows
// are read again; by a save's statements, everything is sent again in the new transaction; by the
// COMMIT, nothing is sent again, as it may have been made: the outcome is unknown, and the next save
// first asks the database what it holds.
class GridEngine : public QObject {
    Q_OBJECT
public:
    explicit GridEngine(QObject* parent = nullptr);
    ~GridEngine() override;

    // The definition from its text (see definition.h); the rows go with the old one. Refused while
    // a retrieval runs; an error says why the text is no definition, and the engine then has none.
    EngineResult create(const QString& syntax);
    const GridDefinition* definition() const;
    // Refused while a retrieval runs.
    EngineResult setTransaction(Transaction& transaction);
    Transaction* transaction() const { return transaction_; }
    GridModel& model() { return *model_; }
    const GridModel& model() const { return *model_; }
    long rowCount() const;
    std::size_t bytesHeld() const;

    // Refused (what is named, e.g. "Sort", is not possible while rows are being retrieved; no
    // definition), for any call that would change the rows; nullopt when the call may go on.
    std::optional<EngineError> refusal(const char* what) const;
    // The texts of those refusals, for a caller that refuses on the same grounds itself.
    static QString whileRetrievingText(const char* what);
    static QString noDefinitionText();

    // Retrieval. retrieve() starts reading the rows of the definition's SELECT and returns; they come
    // through rowRetrieved, one a row, and the end through retrieveEnded (both may come before
    // retrieve() returns: a read that fails at once). Refused while a retrieval runs, without a
    // definition or a transaction, or when the connection cannot be lent.
    EngineResult retrieve();
    // No row after the current one is raised; the statement ends on the server and retrieveEnded
    // follows. A driver call that does not return half a second after it (a server that stopped
    // answering) is left to the transaction, which stays busy until the call ends.
    void cancelRetrieve();
    bool retrieving() const { return retrieving_; }
    void setRetrieveOptions(const Retriever::Options& options) { options_ = options; }
    // How often, at most, the model announces rows while they come (a screen's frame, in ms).
    void setShowInterval(std::function<int()> interval) { showInterval_ = std::move(interval); }
    // The model announces every row read so far now.
    void showAllRows();

    // How the last retrieval ended.
    struct Retrieved {
        long rows = 0;
        // Why it did not read every row (the rows read before it are kept), or nothing.
        std::optional<EngineError> error;
        // Cancelled on a server that did not answer: the transaction keeps the read until it does.
        bool givenUp = false;
        // Stopped by itself, as a cancel does, before the rows held by every grid together would pass
        // this many bytes (see MemoryBudget); 0 when it did not.
        std::size_t stoppedAtLimit = 0;
    };
    const Retrieved& retrieved() const { return retrieved_; }

    // Saving. write() sends every kept change in the open transaction and never commits; with reset
    // false the changes still count as unsaved after a success, until resetUpdate(). commit() ends
    // the transaction, and a COMMIT whose answer was lost leaves the outcome unknown. save() is the
    // whole of it: write, commit, reset; after a failure the transaction is rolled back and every
    // change kept for the next save. ask is asked where a lost COMMIT's work cannot be told; without
    // it nothing is saved then.
    EngineResult write(bool reset = true, const AskUnknowable& ask = {});
    EngineResult commit();
    SaveResult save(const AskUnknowable& ask = {});
    // The values the last write read back become the rows' originals, and the changes count as saved.
    void resetUpdate();
    // A COMMIT of the last write was sent and its answer never came: the database may hold the changes
    // already. The next write first finds out which it holds, by what the last write read back of each
    // row, and sends only the others. resetUpdate and a retrieval end it.
    void setOutcomeUnknown();
    bool outcomeUnknown() const { return outcomeUnknown_; }
    // What the last write found the database to hold already of the kept changes, for the user;
    // empty when it held none or nothing was asked.
    const QString& foundHeld() const { return foundHeld_; }

signals:
    void retrieveStarted();
    // A handler may cancel the retrieval, read the rows, or end the engine.
    void rowRetrieved(long row);
    void retrieveEnded();

private:
    void startSession();
    void drain(std::uint64_t session);
    void sessionEnded();
    void finishRetrieval();
    // The model announces new rows at most once a show interval, in steps that grow with the rows.
    void growShown();
    // Connects again after a call found the connection gone; the reason when that failed.
    std::optional<QString> connectAgain();
    // One pass of writeChanges over the kept changes, the connection lent for it.
    EngineResult writeKept(UpdateOutcome& outcome);
    // After a COMMIT whose answer was lost: what the database holds of the last save becomes the rows'
    // originals and is not sent again.
    EngineResult resolveHeld(const AskUnknowable& ask);

    GridModel* model_;
    Transaction* transaction_ = nullptr;
    // The save's bookkeeping: what the last write read back of each row, for resetUpdate; and what
    // the write whose COMMIT lost its answer had sent, for the next write.
    bool outcomeUnknown_ = false;
    SaveRecord pendingSaved_;
    SaveRecord lastSent_;
    QString foundHeld_;

    // The retrieval.
    Retriever::Options options_;
    std::function<int()> showInterval_ = [] { return 16; };
    std::unique_ptr<RetrievalSession> retrieval_;
    std::optional<ConnectionLoan> loan_;  // while a retrieval reads
    bool retrieving_ = false;
    bool cancelled_ = false;
    bool draining_ = false;
    bool readAgain_ = false;    // this retrieval's read was made again after a reconnect
    bool reconnected_ = false;  // ... or the connection was made again at its end
    std::optional<QString> reconnectFailed_;
    std::uint64_t session_ = 0;  // the last session's id; 0 before the first
    std::size_t pendingRows_ = 0;
    long raised_ = 0;
    odbc::Result error_;
    std::size_t limit_ = 0;
    bool givenUp_ = false;
    Retrieved retrieved_;
    QElapsedTimer sinceGrown_;
    QTimer growLater_;
};

}  // namespace grid
