#include "grid/grid_engine.h"

#include <QPointer>

#include <algorithm>

#include "grid/grid_model.h"
#include "grid/retrieval_session.h"
#include "grid/updater.h"
#include "odbc/core/connection_lost.h"

namespace grid {

namespace {

// Rows are raised for this long before the event loop turns again.
constexpr qint64 kSliceMs = 10;
// During a retrieval the views are told of new rows when they are this share of those shown...
constexpr long kGrowthShare = 16;
// ... or at the latest this long after the last time.
constexpr qint64 kLongestUnshownMs = 250;

const QString kKeptNote = QStringLiteral("No change was lost: they are all still in the grid and the next save sends them again.");

EngineError failed(const QString& message) { return EngineError::plain(message); }

}  // namespace

GridEngine::GridEngine(QObject* parent) : QObject(parent), model_(new GridModel(this)) {
    growLater_.setSingleShot(true);
    growLater_.setTimerType(Qt::PreciseTimer);
    connect(&growLater_, &QTimer::timeout, this, &GridEngine::growShown);
}

GridEngine::~GridEngine() {
    retrieval_.reset();
    loan_.reset();
}

const GridDefinition* GridEngine::definition() const { return model_->definition(); }

long GridEngine::rowCount() const { return static_cast<long>(model_->rows().rowCount()); }

std::size_t GridEngine::bytesHeld() const { return model_->rows().store().bytesHeld(); }

QString GridEngine::whileRetrievingText(const char* what) {
    return QStringLiteral("%1 is not possible while rows are being retrieved.").arg(QLatin1String(what));
}

QString GridEngine::noDefinitionText() { return QStringLiteral("The grid has no definition: Create it first."); }

std::optional<EngineError> GridEngine::refusal(const char* what) const {
    if (retrieving_) return EngineError::refusal(whileRetrievingText(what));
    if (!definition()) return EngineError::refusal(noDefinitionText());
    return std::nullopt;
}

EngineResult GridEngine::create(const QString& syntax) {
    if (retrieving_) return EngineError::refusal(whileRetrievingText("Create"));
    QString why;
    std::optional<GridDefinition> d = parseDefinition(syntax, why);
    if (!d) {
        if (syntax.trimmed().isEmpty()) {
            why = QStringLiteral("The grid definition is empty.");
            if (transaction_ && !transaction_->lastSyntaxError().isEmpty()) why += QLatin1Char(' ') + transaction_->lastSyntaxError();
        }
        model_->setDefinition(std::nullopt);
        return failed(why);
    }
    model_->setDefinition(std::move(*d));
    return EngineResult::done();
}

EngineResult GridEngine::setTransaction(Transaction& transaction) {
    if (retrieving_)
        return EngineError::refusal(whileRetrievingText("SetTransObject"));
    transaction_ = &transaction;
    return EngineResult::done();
}

std::optional<QString> GridEngine::connectAgain() {
    if (transaction_->Reconnect() == 0) return std::nullopt;
    return transaction_->SQLErrText;
}

// --- Retrieval ---------------------------------------------------------------------------------------

EngineResult GridEngine::retrieve() {
    if (auto refused = refusal("Retrieve")) return *refused;
    if (!transaction_)
        return EngineError::refusal(QStringLiteral("The grid has no transaction object: call SetTransObject first."));
    // Found gone by an earlier call: connected again first, so this retrieval can work. When that
    // fails, the retrieval fails as one whose first call did.
    reconnectFailed_.reset();
    const bool down = !transaction_->connectAgainIfLost();
    if (down) reconnectFailed_ = transaction_->SQLErrText;
    if (!down) {
        loan_.emplace(*transaction_, ConnectionLoan::Use::Read);
        if (!*loan_) {
            const QString why = loan_->whyNot();
            loan_.reset();
            return EngineError::refusal(why);
        }
    }
    retrieving_ = true;
    cancelled_ = false;
    readAgain_ = false;
    reconnected_ = false;
    givenUp_ = false;
    limit_ = 0;
    error_ = {};
    pendingRows_ = 0;
    raised_ = 0;
    retrieved_ = {};
    sinceGrown_.invalidate();
    model_->resetRows(definition()->columns.size());
    outcomeUnknown_ = false;
    pendingSaved_.clear();
    lastSent_.clear();
    foundHeld_.clear();

    const QPointer<GridEngine> self(this);
    emit retrieveStarted();
    if (!self) return EngineResult::done();
    if (down)
        finishRetrieval();
    else
        startSession();
    return EngineResult::done();
}

void GridEngine::startSession() {
    // Each worker is a session of its own: a report of one that has ended is dropped.
    retrieval_ = std::make_unique<RetrievalSession>(++session_, loan_->connection(), *definition(), transaction_->traits(), options_);
    connect(retrieval_.get(), &RetrievalSession::rowsReady, this, &GridEngine::drain);
    connect(retrieval_.get(), &RetrievalSession::ended, this, &GridEngine::drain);
    connect(retrieval_.get(), &RetrievalSession::givenUp, this, [this](std::uint64_t session) {
        if (retrieval_ && session == retrieval_->id()) sessionEnded();
    });
    retrieval_->start();
}

void GridEngine::drain(std::uint64_t session) {
    if (!retrieval_ || session != retrieval_->id()) return;
    // A handler's own event loop (a message box) can bring the next turn in here: the outer call
    // still holds the rows and goes on when the handler returns.
    if (draining_) return;
    draining_ = true;
    const QPointer<GridEngine> self(this);
    QElapsedTimer slice;
    slice.start();
    bool yield = false;
    while (!cancelled_ && !yield) {
        if (pendingRows_ == 0) {
            PackedBlock block;
            if (!retrieval_->takeBlock(block)) break;
            pendingRows_ = block.rowStarts.size();
            model_->store().append(std::move(block));
        }
        while (pendingRows_ > 0) {
            --pendingRows_;
            ++raised_;
            model_->showRetrieved(static_cast<std::size_t>(raised_));
            emit rowRetrieved(raised_);
            if (!self) return;
            if (cancelled_) break;
            if ((raised_ & 31) == 0 && slice.elapsed() >= kSliceMs) {
                yield = true;
                break;
            }
        }
    }
    draining_ = false;
    growShown();
    if (!retrieval_ || session != retrieval_->id()) return;
    if (yield && !cancelled_) {
        retrieval_->reportAgain();
        return;
    }
    if (cancelled_) retrieval_->dropReady();
    if (retrieval_->finished() && (pendingRows_ == 0 || cancelled_)) sessionEnded();
}

void GridEngine::sessionEnded() {
    givenUp_ = !retrieval_->workerEnded();
    if (givenUp_) {
        // Still lent to the worker: the transaction keeps the session, and the loan, until its call
        // returns; the read is ended then.
        loan_->keepUntilEnded(std::move(retrieval_));
        loan_.reset();
        finishRetrieval();
        return;
    }
    error_ = retrieval_->join();
    if (retrieval_->stoppedAtLimit()) limit_ = retrieval_->limit();
    retrieval_.reset();
    loan_.reset();
    // A cancelled read returns at once, even from a server that stopped answering (whose connect
    // would wait out the login timeout): the next call connects again.
    if (error_.ok() || !odbc::connectionLost(error_) || cancelled_) {
        finishRetrieval();
        return;
    }
    // The server ended the session: connected again, so the next call works. When no row had been
    // raised yet nothing was shown, and the read is made again once; rows already shown stay as they
    // are, with the error.
    reconnectFailed_ = connectAgain();
    if (reconnectFailed_) {
        finishRetrieval();
        return;
    }
    reconnected_ = true;
    if (readAgain_ || raised_ > 0) {
        finishRetrieval();
        return;
    }
    readAgain_ = true;
    loan_.emplace(*transaction_, ConnectionLoan::Use::Read);
    if (!*loan_) {
        loan_.reset();
        finishRetrieval();
        return;
    }
    error_ = {};
    pendingRows_ = 0;
    model_->resetRows(definition()->columns.size());
    startSession();
}

void GridEngine::finishRetrieval() {
    retrieving_ = false;
    model_->truncateRetrieved(static_cast<std::size_t>(raised_));
    showAllRows();
    retrieved_ = {};
    retrieved_.rows = raised_;
    retrieved_.givenUp = givenUp_;
    if (givenUp_) {
        transaction_->succeed();
    } else if (!error_.ok() || reconnectFailed_) {
        QString message = QStringLiteral("The rows could not all be retrieved; the %1 rows read before the error are kept.")
                              .arg(raised_);
        if (reconnectFailed_) message += QStringLiteral("\n\nConnecting to the server again failed:\n%1").arg(*reconnectFailed_);
        EngineError error = EngineError::of(message, error_);
        // Made again since, the connection is not lost; when connecting failed, the transaction
        // already says why.
        if (reconnected_) error.connectionLost = false;
        if (!error_.ok()) transaction_->report(error);
        retrieved_.error = error;
    } else {
        transaction_->succeed();
        if (raised_ == 0) transaction_->SQLCode = 100;
    }
    if (limit_ > 0 && error_.ok()) retrieved_.stoppedAtLimit = limit_;
    emit retrieveEnded();
}

void GridEngine::showAllRows() {
    const long count = rowCount();
    if (model_->shown() < count) model_->growTo(count);
}

void GridEngine::growShown() {
    if (!retrieving_) {
        showAllRows();
        return;
    }
    const long unshown = rowCount() - model_->shown();
    if (unshown <= 0) return;
    // A view answers each announcement of rows with a layout and a paint of the window around it,
    // and its header then walks every row it holds: rows are announced at most once a frame, and
    // in steps that grow with the rows shown, so that walking stays a constant share per row.
    const qint64 frame = showInterval_();
    const qint64 since = sinceGrown_.isValid() ? sinceGrown_.elapsed() : kLongestUnshownMs;
    const bool enough = unshown >= model_->shown() / kGrowthShare;
    if (since >= kLongestUnshownMs || (enough && since >= frame)) {
        growLater_.stop();
        sinceGrown_.start();
        showAllRows();
        return;
    }
    const int wait = static_cast<int>(std::max<qint64>(1, (enough ? frame : kLongestUnshownMs) - since));
    if (!growLater_.isActive() || growLater_.remainingTime() > wait) growLater_.start(wait);
}

void GridEngine::cancelRetrieve() {
    if (!retrieving_ || !retrieval_) return;
    cancelled_ = true;
    pendingRows_ = 0;
    // Its next report ends the read, or its give-up when the driver's call does not return.
    retrieval_->cancel();
    if (!draining_) retrieval_->reportAgain();
}

// --- Saving ------------------------------------------------------------------------------------------

EngineResult GridEngine::write(bool reset, const AskUnknowable& ask) {
    if (auto refused = refusal("Update")) return *refused;
    if (!model_->rows().hasChanges()) return EngineResult::done();
    if (!definition()->updatable())
        return failed(QStringLiteral("These rows cannot be saved: they do not come from one table whose rows can be told apart."));
    if (!transaction_)
        return EngineError::refusal(QStringLiteral("The grid has no transaction object: call SetTransObject first."));
    foundHeld_.clear();
    // Found gone by an earlier call: connected again before anything is sent.
    if (!transaction_->connectAgainIfLost())
        return failed(QStringLiteral("The connection to the server was lost, and connecting again failed:\n%1").arg(transaction_->SQLErrText))
            .withNote(kKeptNote);
    pendingSaved_.clear();
    UpdateOutcome outcome;
    // The server ended the session, found by a statement of the save (asking what a lost COMMIT
    // wrote, or writing): it took back its open transaction with it, so all is asked and sent again
    // in a new one, once.
    const auto connectAgainAfter = [this](const EngineError& cause) -> std::optional<EngineError> {
        transaction_->Rollback();
        if (const std::optional<QString> why = connectAgain())
            return cause.withMessage(cause.message + QStringLiteral("\n\nConnecting to the server again failed:\n%1").arg(*why))
                .withNote(kKeptNote);
        return std::nullopt;
    };
    for (bool again = false;; again = true) {
        if (outcomeUnknown_) {
            const EngineResult held = resolveHeld(ask);
            if (!held && (again || !held.error().connectionLost)) return held;
            if (!held) {
                if (std::optional<EngineError> gone = connectAgainAfter(held.error())) return *gone;
                continue;
            }
        }
        if (EngineResult lent = writeKept(outcome); !lent) return lent;
        if (outcome.ok || !outcome.connectionLost || again) break;
        // In auto-commit each statement that ran was committed on its own: those rows are asked
        // about first.
        if (transaction_->AutoCommit && outcome.statements > 0) {
            outcomeUnknown_ = true;
            lastSent_ = std::move(outcome.saved);
        }
        if (std::optional<EngineError> gone = connectAgainAfter(outcome.error)) return *gone;
    }
    if (!outcome.ok) {
        EngineError error = outcome.error;
        error.connectionLost = outcome.statementFailed && outcome.connectionLost;
        transaction_->report(error);
        return error.withNote(kKeptNote);
    }
    pendingSaved_ = std::move(outcome.saved);
    if (reset) resetUpdate();
    transaction_->succeed();
    return EngineResult::done();
}

EngineResult GridEngine::writeKept(UpdateOutcome& outcome) {
    // Asked for before the loan, and anew each time: a reconnect drops what was learnt of the last
    // connection.
    const odbc::IdentifierRules& rules = transaction_->identifierRules();
    const DriverTraits traits = transaction_->traits();
    ConnectionLoan loan(*transaction_, ConnectionLoan::Use::Write);
    if (!loan) return failed(loan.whyNot());
    outcome = writeChanges(loan.connection(), rules, traits, *definition(), model_->rows(),
                           static_cast<unsigned>(std::max(0, transaction_->UpdateTimeout)));
    loan.end();
    if (outcome.statements > 0) transaction_->noteChanges();
    return EngineResult::done();
}

EngineResult GridEngine::resolveHeld(const AskUnknowable& ask) {
    const odbc::IdentifierRules& rules = transaction_->identifierRules();
    const DriverTraits traits = transaction_->traits();
    ConnectionLoan loan(*transaction_, ConnectionLoan::Use::Write);
    if (!loan) return failed(loan.whyNot());
    const RowBuffer& rows = model_->rows();
    const HeldOutcome held = findHeld(loan.connection(), rules, traits, *definition(), rows, lastSent_,
                                      static_cast<unsigned>(std::max(0, transaction_->UpdateTimeout)));
    loan.end();
    if (!held.ok) {
        EngineError error = held.error;
        error.connectionLost = held.statementFailed && held.connectionLost;
        transaction_->report(error);
        return error.withNote(kKeptNote);
    }
    std::size_t counted = held.held.size();
    if (!held.unknowable.empty()) {
        const Unknowable answer = ask ? ask(held.unknowable.size()) : Unknowable::SaveNothing;
        if (answer == Unknowable::SaveNothing) {
            EngineError declined = EngineError::plain(
                QStringLiteral("Nothing was saved: whether the last save went through could not be told."));
            declined.kind = EngineError::Kind::Declined;
            return declined;
        }
        if (answer == Unknowable::CountAsSaved) {
            for (RowBuffer::RowId id : held.unknowable) {
                if (std::find(rows.deleted().begin(), rows.deleted().end(), id) != rows.deleted().end()) {
                    model_->acceptHeldDelete(id);
                    continue;
                }
                std::vector<Value> values(rows.columnCount());
                for (std::size_t c = 0; c < values.size(); ++c) values[c] = rows.current(id, c);
                model_->acceptHeld(id, values, std::nullopt, true);
            }
            counted += held.unknowable.size();
        }
    }
    for (const HeldOutcome::Held& h : held.held) {
        if (h.deleted)
            model_->acceptHeldDelete(h.id);
        else
            model_->acceptHeld(h.id, h.values, h.rowId, h.typedSince);
    }
    foundHeld_ = heldText(counted, held.kept);
    outcomeUnknown_ = false;
    lastSent_.clear();
    return EngineResult::done();
}

EngineResult GridEngine::commit() {
    if (!transaction_)
        return EngineError::refusal(QStringLiteral("The grid has no transaction object: call SetTransObject first."));
    if (transaction_->Commit() == 0) return EngineResult::done();
    EngineError error = transaction_->lastError();
    error.kind = EngineError::Kind::CommitFailed;
    error.connectionLost = transaction_->connectionLost();
    if (error.connectionLost) {
        // The COMMIT went out and no answer came back: it may have been made. The next save asks the
        // database before it sends anything, on a connection made again now or then.
        setOutcomeUnknown();
        connectAgain();
    }
    return error;
}

SaveResult GridEngine::save(const AskUnknowable& ask) {
    SaveResult result;
    // The changes count as saved only once the COMMIT made them so: a COMMIT that fails leaves them
    // all to be sent again.
    EngineResult done = write(false, ask);
    if (done) done = commit();
    if (!done) {
        if (transaction_) transaction_->Rollback();
        result.error = done.error();
        return result;
    }
    result.foundHeld = foundHeld_;
    resetUpdate();
    return result;
}

void GridEngine::setOutcomeUnknown() {
    outcomeUnknown_ = true;
    lastSent_ = std::move(pendingSaved_);
    pendingSaved_.clear();
}

void GridEngine::resetUpdate() {
    model_->acceptSaved(&pendingSaved_);
    pendingSaved_.clear();
    outcomeUnknown_ = false;
    lastSent_.clear();
}

}  // namespace grid
