#include "data_grid.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "grid/cell_text.h"
#include "grid/find_bar.h"
#include "grid/form_view.h"
#include "grid/grid_context_menu.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "grid/memory_budget.h"
#include "grid/row_filter.h"
#include "grid/sort_dialog.h"
#include "grid/transaction.h"
#include "grid/updater.h"
#include "odbc/core/connection.h"
#include "odbc/core/connection_lost.h"
#include "runtime/dialogs.h"
#include "runtime/fonts.h"
#include "runtime/screen_frame.h"

namespace grid {

namespace {

// Rows are raised for this long before the event loop turns again.
constexpr qint64 kSliceMs = 10;
// During a retrieval the view is told of new rows when they are this share of those it shows...
constexpr long kGrowthShare = 16;
// ... or at the latest this long after the last time.
constexpr qint64 kLongestUnshownMs = 250;

QFont fontOf(const GridDefinition& d, const Attributes& from, const QFont& fallback) {
    const QString face = d.attribute(from, QStringLiteral("Font.Face"));
    if (face.isEmpty()) return fallback;
    bool ok = false;
    int points = std::abs(d.attribute(from, QStringLiteral("Font.Height")).toInt(&ok));
    if (!ok || points == 0 || points > 200) points = fallback.pointSize() > 0 ? fallback.pointSize() : 9;
    const int weight = d.attribute(from, QStringLiteral("Font.Weight")).toInt(&ok);
    return runtime::designFont(face, points, ok && weight >= 600 ? QFont::Bold : QFont::Normal);
}

// clicked(row) for presses anywhere in a view, 0 outside the rows.
class ClickWatcher : public QObject {
public:
    ClickWatcher(QAbstractItemView* view, std::function<void(long)> report)
        : QObject(view), view_(view), report_(std::move(report)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex at = view_->indexAt(e->position().toPoint());
            report_(at.isValid() ? at.row() + 1 : 0);
        }
        return false;
    }

private:
    QAbstractItemView* view_;
    std::function<void(long)> report_;
};

}  // namespace

DataGrid::DataGrid(runtime::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("dw_1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    findBar_ = new FindBar(this);
    findBar_->hide();
    outer->addWidget(findBar_);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("grid_notice"));
    notice_->setWordWrap(true);
    notice_->setMargin(4);
    notice_->setAutoFillBackground(true);
    {
        QPalette p = notice_->palette();
        p.setColor(QPalette::Window, QColor(255, 248, 214));
        p.setColor(QPalette::WindowText, Qt::black);
        notice_->setPalette(p);
    }
    notice_->hide();
    outer->addWidget(notice_);
    stack_ = new QStackedLayout;
    stack_->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(stack_);
    model_ = new GridModel(this);
    filter_ = new RowFilter(*model_, this);
    connect(findBar_, &FindBar::findRequested, this, [this](bool forward) { FindAgain(forward); });
    connect(findBar_, &FindBar::filterRequested, this, &DataGrid::applyBarFilter);
    connect(findBar_, &FindBar::closeRequested, this, &DataGrid::closeFindBar);
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(filter_, changed, this, &DataGrid::showFilterCount);
    connect(filter_, &QAbstractItemModel::modelReset, this, &DataGrid::showFilterCount);
    connect(filter_, &QAbstractItemModel::layoutChanged, this, &DataGrid::showFilterCount);
    connect(model_, &GridModel::entryRefused, this, [this](long, int column, const QString& why) { refuseEntry(column, why); });
    connect(model_, &GridModel::entryKept, this, &DataGrid::itemchanged);
    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("grid_error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorLabel_->setMargin(8);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setAutoFillBackground(true);
    QPalette p = errorLabel_->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, QColor(160, 0, 0));
    errorLabel_->setPalette(p);
    stack_->addWidget(errorLabel_);
    showError(QStringLiteral("The grid has no definition yet."));
    growLater_.setSingleShot(true);
    growLater_.setTimerType(Qt::PreciseTimer);
    connect(&growLater_, &QTimer::timeout, this, &DataGrid::growShown);
    contextMenu_ = new GridContextMenu(*this, *this);
}

DataGrid::~DataGrid() {
    *alive_ = false;
    model_->closeEntry();
    retrieval_.reset();
    loan_.reset();
    if (loop_) loop_->quit();
    // The view goes while this object is whole: closing it can commit an open editor.
    delete view_;
    view_ = nullptr;
}

bool DataGrid::refuseWhileRetrieving(const char* what) {
    if (!retrieving_) return false;
    errorText_ = QStringLiteral("%1 is not possible while rows are being retrieved.").arg(QLatin1String(what));
    return true;
}

const GridDefinition* DataGrid::definition() const { return model_->definition(); }

bool DataGrid::validRow(long row) const { return model_->validRow(row); }

bool DataGrid::validColumn(int column) const { return model_->validColumn(column); }

QAbstractItemView* DataGrid::view() const { return view_; }

long DataGrid::shownRows() const { return model_->shown(); }

QString DataGrid::shownError() const { return stack_->currentWidget() == errorLabel_ ? errorLabel_->text() : QString(); }

void DataGrid::showError(const QString& text) {
    errorLabel_->setText(text);
    stack_->setCurrentWidget(errorLabel_);
}

void DataGrid::showRows() {
    if (view_) stack_->setCurrentWidget(view_);
}

void DataGrid::buildView() {
    if (view_) {
        stack_->removeWidget(view_);
        delete view_;
        view_ = nullptr;
    }
    model_->resetRows(definition()->columns.size());
    const QFont labels = fontOf(*definition(), definition()->text, font());
    const bool fieldBorder = definition()->attribute(definition()->column, QStringLiteral("Border")) != QLatin1String("0");
    if (definition()->style == StyleType::Form) {
        auto* form = new FormView(*model_, [this] { return currentRow_; }, [this] { return currentColumn_; }, this);
        form->setModel(filter_);
        form->setFonts(labels, font(), fieldBorder);
        connect(form->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, form](const QModelIndex& current) {
                    form->currentRowChanged(current);
                    const long row = current.isValid() ? modelRowAt(current.row() + 1) : 0;
                    if (row > 0 && row != currentRow_) setCurrent(row, false);
                    form->viewport()->update();
                });
        view_ = form;
    } else {
        auto* table = new GridView(this);
        table->setModel(filter_);
        model_->setHeaderFont(labels);
        table->horizontalHeader()->setFont(labels);
        const QFontMetrics fm(font());
        const QFontMetrics hm(labels);
        for (std::size_t c = 0; c < definition()->columns.size(); ++c) {
            const ColumnDef& col = definition()->columns[c];
            const int chars = static_cast<int>(std::clamp<qulonglong>(col.size, 6, 30));
            const int width = std::max(hm.horizontalAdvance(col.name) + 16, fm.averageCharWidth() * chars + 12);
            table->horizontalHeader()->resizeSection(static_cast<int>(c), std::min(width, 320));
        }
        // The header sorts through SortByHeader, never through the view's own sorting.
        table->horizontalHeader()->setSectionsClickable(true);
        table->horizontalHeader()->setSortIndicatorShown(true);
        table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
            SortByHeader(section + 1);
            // A refused click must not leave the arrow the header flipped by itself.
            showSortIndicator();
        });
        connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            if (!current.isValid()) return;
            currentColumn_ = current.column() + 1;
            const long row = modelRowAt(current.row() + 1);
            if (row > 0 && row != currentRow_) setCurrent(row, false);
        });
        view_ = table;
    }
    if (auto* table = qobject_cast<GridView*>(view_)) connect(table, &GridView::editRefused, this, &DataGrid::tellReadOnly);
    if (auto* form = qobject_cast<FormView*>(view_)) connect(form, &FormView::editRefused, this, &DataGrid::tellReadOnly);
    nameView();
    view_->viewport()->installEventFilter(new ClickWatcher(view_, [this](long row) { viewClicked(modelRowAt(row)); }));
    QStringList names;
    for (const ColumnDef& c : definition()->columns) names << c.name;
    findBar_->setColumns(names);
    contextMenu_->attach(view_);
    stack_->addWidget(view_);
}

void DataGrid::viewClicked(long row) { emit clicked(row); }

int DataGrid::Create(const QString& syntax, QString& error) {
    if (refuseWhileRetrieving("Create")) {
        error = errorText_;
        return -1;
    }
    QString why;
    std::optional<GridDefinition> d = parseDefinition(syntax, why);
    if (!d) {
        if (syntax.trimmed().isEmpty()) {
            why = QStringLiteral("The grid definition is empty.");
            if (transaction_ && !transaction_->lastSyntaxError().isEmpty()) why += QLatin1Char(' ') + transaction_->lastSyntaxError();
        }
        model_->setDefinition(std::nullopt);
        currentRow_ = 0;
        errorText_ = why;
        error = why;
        showError(QStringLiteral("The grid could not be created.\n\n") + why);
        return -1;
    }
    model_->setDefinition(std::move(*d));
    notice_->hide();
    // A filter's column belongs to the definition it was set for.
    filter_->setFilter(QString(), false);
    findBar_->clearFilter();
    sortKeys_.clear();
    sorted_ = false;
    currentRow_ = 0;
    currentColumn_ = 1;
    buildView();
    showRows();
    errorText_.clear();
    error.clear();
    return 1;
}

int DataGrid::SetTransObject(Transaction& transaction) {
    if (refuseWhileRetrieving("SetTransObject")) return -1;
    transaction_ = &transaction;
    if (!definition() && !transaction.lastSyntaxError().isEmpty())
        showError(QStringLiteral("The grid could not be created.\n\n") + transaction.lastSyntaxError());
    return 1;
}

void DataGrid::reportDatabaseError(const QString& title, const EngineError& error) {
    const QString message = error.boxText();
    errorText_ = message;
    dialogs_.messageBox({title, message, runtime::MessageIcon::StopSign, runtime::MessageButtons::Ok});
}

long DataGrid::Retrieve() {
    if (refuseWhileRetrieving("Retrieve")) return -1;
    if (refuseWithoutDefinition()) return -1;
    if (!transaction_) {
        errorText_ = QStringLiteral("The grid has no transaction object: call SetTransObject first.");
        showError(errorText_);
        return -1;
    }
    AcceptText();
    // Found gone by an earlier call: connected again first, so this retrieval can work. When that
    // fails, the retrieval fails as one whose first call did.
    QString reconnectFailed;
    const bool down = transaction_->connectionLost() && !transaction_->busy() && transaction_->Reconnect() != 0;
    if (down) reconnectFailed = transaction_->SQLErrText;
    DriverTraits traits = transaction_->traits();
    if (!down) {
        loan_.emplace(*transaction_, ConnectionLoan::Use::Read);
        if (!*loan_) {
            errorText_ = loan_->whyNot();
            loan_.reset();
            return -1;
        }
    }
    retrieving_ = true;
    // The rows come in the SELECT's order: no arrow claims otherwise.
    sorted_ = false;
    showSortIndicator();
    cancelled_ = false;
    stoppedAtLimit_ = false;
    pendingRows_ = 0;
    raised_ = 0;
    sinceGrown_.invalidate();
    model_->resetRows(definition()->columns.size());
    outcomeUnknown_ = false;
    pendingSaved_.clear();
    lastSent_.clear();
    foundHeld_.clear();
    currentRow_ = 0;
    showRows();
    const std::shared_ptr<bool> alive = alive_;
    Transaction* transaction = transaction_;

    emit retrievestart();
    if (!*alive) return -1;

    odbc::Result error;
    bool givenUp = false;
    bool reconnected = false;
    std::size_t limit = 0;  // set when the worker stopped at it
    for (bool again = false; !down; again = true) {
        // Each worker is a session of its own: a report of one that has ended is dropped.
        retrieval_ = std::make_unique<RetrievalSession>(++session_, loan_->connection(), *definition(), traits, options_);
        connect(retrieval_.get(), &RetrievalSession::rowsReady, this, &DataGrid::drain);
        connect(retrieval_.get(), &RetrievalSession::ended, this, &DataGrid::drain);
        connect(retrieval_.get(), &RetrievalSession::givenUp, this, [this](std::uint64_t session) {
            if (session == session_ && loop_) loop_->quit();
        });
        QEventLoop loop;
        loop_ = &loop;
        retrieval_->start();
        loop.exec();
        if (!*alive) return -1;
        loop_ = nullptr;
        givenUp = !retrieval_->workerEnded();
        if (givenUp) {
            // Still lent to the worker: the transaction keeps the session, and the loan, until its
            // call returns; the read is ended then.
            loan_->keepUntilEnded(std::move(retrieval_));
            loan_.reset();
            break;
        }
        error = retrieval_->join();
        if (retrieval_->stoppedAtLimit()) limit = retrieval_->limit();
        retrieval_.reset();
        loan_.reset();
        if (error.ok() || !odbc::connectionLost(error)) break;
        // A cancelled read returns at once, even from a server that stopped answering (whose
        // connect would wait out the login timeout): the next call connects again.
        if (cancelled_) break;
        // The server ended the session: connected again, so the next call works. When no row had
        // been raised yet nothing was shown, and the read is made again once; rows already shown
        // stay as they are, with the error.
        if (transaction->Reconnect() != 0) {
            reconnectFailed = transaction->SQLErrText;
            break;
        }
        reconnected = true;
        if (again || raised_ > 0 || cancelled_) break;
        traits = transaction->traits();
        loan_.emplace(*transaction, ConnectionLoan::Use::Read);
        if (!*loan_) {
            loan_.reset();
            break;
        }
        error = {};
        pendingRows_ = 0;
        model_->resetRows(definition()->columns.size());
    }
    retrieving_ = false;
    model_->truncateRetrieved(static_cast<std::size_t>(raised_));
    syncModel();
    if (givenUp) {
        transaction->succeed();
        errorText_ = QStringLiteral("The server has not answered the cancel; its connection is busy until it does.");
    } else if (!error.ok() || down) {
        // Down: the fields already hold why connecting failed.
        if (!down) transaction->report(error, !reconnected);
        QString message = QStringLiteral("The rows could not all be retrieved; the %1 rows read before the error are kept.")
                              .arg(raised_);
        if (!reconnectFailed.isEmpty())
            message += QStringLiteral("\n\nConnecting to the server again failed:\n%1").arg(reconnectFailed);
        reportDatabaseError(QStringLiteral("Retrieve Error"), down ? EngineError::plain(message) : EngineError::of(message, error));
        if (!*alive) return -1;
    } else {
        transaction->succeed();
        if (raised_ == 0) transaction->SQLCode = 100;
        errorText_.clear();
    }
    if (limit > 0 && error.ok()) {
        stoppedAtLimit_ = true;
        errorText_ = memoryLimitMessage(raised_, limit);
        dialogs_.messageBox({QStringLiteral("Retrieve"), errorText_, runtime::MessageIcon::Exclamation, runtime::MessageButtons::Ok});
        if (!*alive) return -1;
    }
    if (currentRow_ > 0) setCurrent(currentRow_, true);
    emit retrieveend(raised_);
    return error.ok() && !down ? raised_ : -1;
}

void DataGrid::drain(std::uint64_t session) {
    if (!retrieval_ || session != retrieval_->id()) return;
    // A handler's own event loop (a message box) can bring the next turn in here: the outer call
    // still holds the rows and goes on when the handler returns.
    if (draining_) return;
    draining_ = true;
    const std::shared_ptr<bool> alive = alive_;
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
            if (raised_ == 1) currentRow_ = 1;
            emit retrieverow(raised_);
            if (!*alive) return;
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
    finishDrain();
}

void DataGrid::finishDrain() {
    if (!retrieval_ || !loop_) return;
    if (cancelled_) retrieval_->dropReady();
    if (retrieval_->finished() && (pendingRows_ == 0 || cancelled_)) loop_->quit();
}

void DataGrid::syncModel() {
    const long count = RowCount();
    if (model_->shown() < count) model_->growTo(count);
}

void DataGrid::growShown() {
    if (!retrieving_) {
        syncModel();
        return;
    }
    const long unshown = RowCount() - model_->shown();
    if (unshown <= 0) return;
    // A view answers each announcement of rows with a layout and a paint of the window around it,
    // and its header then walks every row it holds: rows are announced at most once a frame, and
    // in steps that grow with the rows shown, so that walking stays a constant share per row.
    const qint64 frame = runtime::frameInterval(this);
    const qint64 since = sinceGrown_.isValid() ? sinceGrown_.elapsed() : kLongestUnshownMs;
    const bool enough = unshown >= model_->shown() / kGrowthShare;
    if (since >= kLongestUnshownMs || (enough && since >= frame)) {
        growLater_.stop();
        sinceGrown_.start();
        syncModel();
        return;
    }
    const int wait = static_cast<int>(std::max<qint64>(1, (enough ? frame : kLongestUnshownMs) - since));
    if (!growLater_.isActive() || growLater_.remainingTime() > wait) growLater_.start(wait);
}

int DataGrid::DBCancel() {
    if (!retrieving_ || !retrieval_) return 1;
    cancelled_ = true;
    pendingRows_ = 0;
    // Its next report ends the wait, or its give-up when the driver's call does not return.
    retrieval_->cancel();
    if (!draining_) retrieval_->reportAgain();
    return 1;
}

long DataGrid::RowCount() const { return static_cast<long>(model_->rows().rowCount()); }

const RowBuffer& DataGrid::rows() const { return model_->rows(); }

std::size_t DataGrid::bytesHeld() const { return model_->rows().store().bytesHeld(); }

void DataGrid::setCurrent(long row, bool scroll) {
    currentRow_ = row;
    if (!view_ || row < 1 || row > model_->shown()) return;
    // A row the filter hides stays current for the numbered calls; the view keeps its own.
    const QModelIndex index = filter_->mapFromSource(
        model_->index(static_cast<int>(row - 1), definition()->style == StyleType::Form ? 0 : currentColumn_ - 1));
    if (!index.isValid()) return;
    if (view_->currentIndex() != index) view_->setCurrentIndex(index);
    if (scroll) view_->scrollTo(index);
    view_->viewport()->update();
}

int DataGrid::SetRow(long row) {
    if (!validRow(row)) return -1;
    setCurrent(row, false);
    return 1;
}

int DataGrid::SetColumn(int column) {
    if (!validColumn(column)) return -1;
    currentColumn_ = column;
    if (currentRow_ > 0) setCurrent(currentRow_, false);
    return 1;
}

long DataGrid::ScrollToRow(long row) {
    if (RowCount() == 0) return -1;
    row = std::clamp<long>(row, 1, RowCount());
    syncModel();
    setCurrent(row, true);
    return row;
}

long DataGrid::ScrollNextRow() { return ScrollToRow(currentRow_ + 1); }

long DataGrid::ScrollPriorRow() { return ScrollToRow(currentRow_ - 1); }

bool DataGrid::refuseWithoutDefinition() {
    if (definition()) return false;
    errorText_ = QStringLiteral("The grid has no definition: Create it first.");
    return true;
}

bool DataGrid::refuseReadOnly() {
    // A row that could never be saved is not offered, as its cells are not offered for typing.
    if (definition()->updatable()) return false;
    errorText_ = readOnlyReason();
    tellReadOnly();
    return true;
}

long DataGrid::InsertRow(long row) {
    if (refuseWhileRetrieving("InsertRow")) return -1;
    if (refuseWithoutDefinition()) return -1;
    if (row < 0 || row > RowCount()) {
        errorText_ = QStringLiteral("There is no row %1.").arg(row);
        return -1;
    }
    if (refuseReadOnly()) return -1;
    AcceptText();
    syncModel();
    const long at = row == 0 ? RowCount() + 1 : row;
    model_->insertRow(at);
    if (currentRow_ >= at) ++currentRow_;
    if (currentRow_ == 0) setCurrent(at, false);
    return at;
}

int DataGrid::DeleteRow(long row) {
    if (refuseWhileRetrieving("DeleteRow")) return -1;
    if (row == 0) row = currentRow_;
    if (!validRow(row)) {
        errorText_ = QStringLiteral("There is no row %1.").arg(row);
        return -1;
    }
    if (refuseReadOnly()) return -1;
    AcceptText();
    syncModel();
    model_->deleteRow(row);
    if (currentRow_ > RowCount()) currentRow_ = RowCount();
    if (currentRow_ > 0) setCurrent(currentRow_, false);
    return 1;
}

long DataGrid::DeletedCount() const { return static_cast<long>(rows().deleted().size()); }

long DataGrid::ModifiedCount() const {
    long n = 0;
    for (RowBuffer::RowId id : rows().order()) {
        const RowStatus s = rows().status(id);
        n += s == RowStatus::DataModified || s == RowStatus::NewModified;
    }
    return n;
}

int DataGrid::AcceptText() {
    if (auto* table = dynamic_cast<GridView*>(view_)) table->commitEditor();
    if (auto* form = dynamic_cast<FormView*>(view_)) form->commitEditor();
    return 1;
}

int DataGrid::Update(bool resetFlags) {
    if (refuseWhileRetrieving("Update")) return -1;
    if (refuseWithoutDefinition()) return -1;
    AcceptText();
    if (!rows().hasChanges()) return 1;
    if (!definition()->updatable()) {
        reportDatabaseError(QStringLiteral("Update Error"),
                            EngineError::plain(QStringLiteral("These rows cannot be saved: they do not come from one "
                                                              "table whose rows can be told apart.")));
        return -1;
    }
    if (!transaction_) {
        errorText_ = QStringLiteral("The grid has no transaction object: call SetTransObject first.");
        return -1;
    }
    const QString keptNote = QStringLiteral("\n\nNo change was lost: they are all still in the grid and the next save "
                                            "sends them again.");
    foundHeld_.clear();
    // Found gone by an earlier call: connected again before anything is sent.
    if (transaction_->connectionLost() && !transaction_->busy() && transaction_->Reconnect() != 0) {
        const QString message =
            QStringLiteral("The connection to the server was lost, and connecting again failed:\n%1").arg(transaction_->SQLErrText);
        reportDatabaseError(QStringLiteral("Update Error"), EngineError::plain(message + keptNote));
        errorText_ = message;
        return -1;
    }
    pendingSaved_.clear();
    if (outcomeUnknown_ && !resolveHeld()) return -1;
    UpdateOutcome outcome;
    if (!writeKept(outcome)) return -1;
    if (!outcome.ok && outcome.connectionLost) {
        // The server ended the session and took back its open transaction with it, so all is sent
        // again, once. In auto-commit each statement that ran was committed on its own: those rows
        // are asked about first.
        if (transaction_->AutoCommit && outcome.statements > 0) {
            outcomeUnknown_ = true;
            lastSent_ = std::move(outcome.saved);
        }
        transaction_->Rollback();
        if (transaction_->Reconnect() != 0) {
            const EngineError error = outcome.error.withMessage(
                outcome.error.message +
                QStringLiteral("\n\nConnecting to the server again failed:\n%1").arg(transaction_->SQLErrText));
            reportDatabaseError(QStringLiteral("Update Error"), error.withMessage(error.message + keptNote));
            errorText_ = error.boxText();
            return -1;
        }
        if (outcomeUnknown_ && !resolveHeld()) return -1;
        if (!writeKept(outcome)) return -1;
    }
    if (!outcome.ok) {
        if (outcome.statementFailed)
            transaction_->report(outcome.error, outcome.connectionLost);
        else
            transaction_->fail(QString(), outcome.error.message);
        reportDatabaseError(QStringLiteral("Update Error"), outcome.error.withMessage(outcome.error.message + keptNote));
        errorText_ = outcome.error.boxText();
        return -1;
    }
    pendingSaved_ = std::move(outcome.saved);
    if (resetFlags) ResetUpdate();
    transaction_->succeed();
    errorText_.clear();
    return 1;
}

bool DataGrid::writeKept(UpdateOutcome& outcome) {
    // Asked for before the loan, and anew each time: a reconnect drops what was learnt of the last
    // connection.
    const odbc::IdentifierRules& rules = transaction_->identifierRules();
    const DriverTraits traits = transaction_->traits();
    ConnectionLoan loan(*transaction_, ConnectionLoan::Use::Write);
    if (!loan) {
        reportDatabaseError(QStringLiteral("Update Error"), EngineError::plain(loan.whyNot()));
        return false;
    }
    outcome = writeChanges(loan.connection(), rules, traits, *definition(), rows(),
                           static_cast<unsigned>(std::max(0, transaction_->UpdateTimeout)));
    loan.end();
    if (outcome.statements > 0) transaction_->noteChanges();
    return true;
}

bool DataGrid::resolveHeld() {
    const QString keptNote = QStringLiteral("\n\nNo change was lost: they are all still in the grid and the next save "
                                            "sends them again.");
    const odbc::IdentifierRules& rules = transaction_->identifierRules();
    const DriverTraits traits = transaction_->traits();
    ConnectionLoan loan(*transaction_, ConnectionLoan::Use::Write);
    if (!loan) {
        reportDatabaseError(QStringLiteral("Update Error"), EngineError::plain(loan.whyNot()));
        return false;
    }
    const HeldOutcome held = findHeld(loan.connection(), rules, traits, *definition(), rows(), lastSent_,
                                      static_cast<unsigned>(std::max(0, transaction_->UpdateTimeout)));
    loan.end();
    if (!held.ok) {
        if (held.statementFailed)
            transaction_->report(held.error, held.connectionLost);
        else
            transaction_->fail(QString(), held.error.message);
        reportDatabaseError(QStringLiteral("Update Error"), held.error.withMessage(held.error.message + keptNote));
        errorText_ = held.error.boxText();
        return false;
    }
    std::size_t counted = held.held.size();
    if (!held.unknowable.empty()) {
        const int answer = dialogs_.messageBox(
            {QStringLiteral("Update"),
             QStringLiteral("The last save's commit lost its connection, and whether it went through cannot be told "
                            "for %1 of its changes: the table has neither a key nor a rowid, so a row cannot be told "
                            "from another holding the same values.\n\nYes sends them again (the table may then hold "
                            "them twice), No counts them as saved and does not send them, Cancel saves nothing now.")
                 .arg(held.unknowable.size()),
             runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel, 3});
        if (answer != 1 && answer != 2) {
            errorText_ = QStringLiteral("Nothing was saved: whether the last save went through could not be told.");
            return false;
        }
        if (answer == 2) {
            for (RowBuffer::RowId id : held.unknowable) {
                if (std::find(rows().deleted().begin(), rows().deleted().end(), id) != rows().deleted().end()) {
                    model_->acceptHeldDelete(id);
                    continue;
                }
                std::vector<Value> values(rows().columnCount());
                for (std::size_t c = 0; c < values.size(); ++c) values[c] = rows().current(id, c);
                model_->acceptHeld(id, values, std::nullopt);
            }
            counted += held.unknowable.size();
        }
    }
    for (const HeldOutcome::Held& h : held.held) {
        if (h.deleted)
            model_->acceptHeldDelete(h.id);
        else
            model_->acceptHeld(h.id, h.values, h.rowId);
    }
    foundHeld_ = heldText(counted, held.kept);
    outcomeUnknown_ = false;
    lastSent_.clear();
    return true;
}

void DataGrid::setOutcomeUnknown() {
    outcomeUnknown_ = true;
    lastSent_ = std::move(pendingSaved_);
    pendingSaved_.clear();
}

int DataGrid::ResetUpdate() {
    if (refuseWhileRetrieving("ResetUpdate")) return -1;
    model_->acceptSaved(&pendingSaved_);
    pendingSaved_.clear();
    outcomeUnknown_ = false;
    lastSent_.clear();
    return 1;
}

int DataGrid::SetSort(const std::optional<QString>& criteria) {
    if (refuseWithoutDefinition()) return -1;
    if (!criteria) {
        SortDialog dialog(*definition(), sortKeys_, this);
        if (dialogs_.runModal(dialog) != QDialog::Accepted) return -1;
        sortKeys_ = dialog.keys();
        return 1;
    }
    QString why;
    const auto keys = parseSortCriteria(*criteria, *definition(), why);
    if (!keys) {
        errorText_ = why;
        return -1;
    }
    sortKeys_ = *keys;
    return 1;
}

QString DataGrid::sortCriteria() const { return definition() ? sortCriteriaText(sortKeys_, *definition()) : QString(); }

int DataGrid::Sort() {
    if (refuseWhileRetrieving("Sort")) return -1;
    if (!definition()) return -1;
    AcceptText();
    syncModel();
    const RowBuffer::RowId current = currentRow_ > 0 ? rows().idAt(static_cast<std::size_t>(currentRow_ - 1)) : 0;
    model_->sort(sortKeys_);
    sorted_ = true;
    showSortIndicator();
    if (currentRow_ > 0) {
        const auto& order = rows().order();
        const auto at = std::find(order.begin(), order.end(), current);
        setCurrent(static_cast<long>(at - order.begin()) + 1, true);
    }
    return 1;
}

int DataGrid::SortByHeader(int column) {
    if (refuseWhileRetrieving("Sort")) return -1;
    if (!validColumn(column)) {
        errorText_ = QStringLiteral("There is no column %1.").arg(column);
        return -1;
    }
    const SortKey ascending{column - 1, true};
    const bool again = sorted_ && sortKeys_ == std::vector<SortKey>{ascending};
    const QString criteria = sortCriteriaText({SortKey{column - 1, !again}}, *definition());
    if (SetSort(criteria) != 1) return -1;
    return Sort();
}

void DataGrid::showSortIndicator() {
    auto* table = dynamic_cast<GridView*>(view_);
    if (!table) return;
    QHeaderView* header = table->horizontalHeader();
    if (!sorted_ || sortKeys_.empty())
        header->setSortIndicator(-1, Qt::AscendingOrder);
    else
        header->setSortIndicator(sortKeys_.front().column, sortKeys_.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int DataGrid::nullTarget() const {
    // In the form style the cell is the field the user is in.
    if (auto* form = dynamic_cast<FormView*>(view_))
        if (const int field = form->lastField(); field > 0) return field;
    return currentColumn_;
}

bool DataGrid::canSetToNull() const {
    const GridDefinition* d = definition();
    const int column = nullTarget();
    if (!d || !d->updatable() || retrieving_ || !rowShown(currentRow_) || !validColumn(column)) return false;
    return d->columns[static_cast<std::size_t>(column - 1)].nullable != 0;  // SQL_NO_NULLS
}

int DataGrid::SetToNull() {
    if (refuseWhileRetrieving("Set to NULL")) return -1;
    if (!canSetToNull()) {
        errorText_ = QStringLiteral("The current cell cannot be set to NULL.");
        return -1;
    }
    // The text being typed into the cell is what NULL replaces; the form's other fields are kept.
    const long row = currentRow_;
    const int column = nullTarget();
    if (auto* table = dynamic_cast<GridView*>(view_)) table->discardEditor();
    if (auto* form = dynamic_cast<FormView*>(view_)) {
        form->dropTyped(column);
        form->commitEditor();
    }
    model_->setUserNull(row, column);
    if (auto* form = dynamic_cast<FormView*>(view_)) form->reloadEditor();
    return 1;
}

bool DataGrid::canUndo() const { return definition() && !retrieving_ && model_->canUndo(); }

int DataGrid::Undo() {
    if (refuseWhileRetrieving("Undo")) return -1;
    if (refuseWithoutDefinition()) return -1;
    // What is being typed is the latest change, and so the first taken back.
    AcceptText();
    if (!model_->canUndo()) {
        errorText_ = QStringLiteral("There is nothing to undo.");
        return -1;
    }
    undone(model_->undo());
    return 1;
}

bool DataGrid::canRevertRow() const {
    if (!definition() || retrieving_ || !rowShown(currentRow_)) return false;
    return GetRowStatus(currentRow_) != RowStatus::NotModified;
}

int DataGrid::RevertRow() {
    if (refuseWhileRetrieving("Revert row")) return -1;
    if (refuseWithoutDefinition()) return -1;
    AcceptText();
    // A row the filter hides is not the one the user means.
    if (!rowShown(currentRow_)) {
        errorText_ = QStringLiteral("There is no row %1.").arg(currentRow_);
        return -1;
    }
    const long row = currentRow_;
    const RowBuffer::RowId id = rows().idAt(static_cast<std::size_t>(row - 1));
    // One step, so that Undo brings the whole row's changes back.
    model_->beginStep();
    const RowStatus status = GetRowStatus(row);
    if (status == RowStatus::New || status == RowStatus::NewModified) {
        model_->deleteRow(row);
    } else {
        for (int c = 1; c <= static_cast<int>(definition()->columns.size()); ++c)
            if (rows().modified(id, static_cast<std::size_t>(c - 1)))
                model_->setValue(row, c, rows().original(id, static_cast<std::size_t>(c - 1)));
    }
    model_->endStep();
    undone(row);
    return 1;
}

int DataGrid::RevertAll() {
    if (refuseWhileRetrieving("Revert all")) return -1;
    if (refuseWithoutDefinition()) return -1;
    AcceptText();
    const long row = currentRow_;
    model_->undoAll();
    undone(row);
    return 1;
}

void DataGrid::undone(long row) {
    if (row < 1) row = currentRow_;
    currentRow_ = std::min(row, RowCount());
    if (currentRow_ > 0) setCurrent(currentRow_, true);
    if (auto* form = dynamic_cast<FormView*>(view_)) form->reloadEditor();
    emit changesundone();
}

QString DataGrid::displayValue(long row, int column) const { return model_->displayText(row, column); }

QString DataGrid::editValue(long row, int column) const { return model_->editText(row, column); }

std::optional<QString> DataGrid::GetItem(long row, int column) const { return model_->item(row, column); }

QString DataGrid::GetItemString(long row, int column) const { return model_->editText(row, column); }

int DataGrid::SetItem(long row, int column, const std::optional<QString>& value) {
    if (!validRow(row) || !validColumn(column)) {
        errorText_ = QStringLiteral("There is no row %1, column %2.").arg(row).arg(column);
        return -1;
    }
    Value v;
    if (value) {
        CheckedEntry entry = checkEntry(definition()->columns[static_cast<std::size_t>(column - 1)], *value);
        if (!entry.accepted()) {
            errorText_ = entry.refusal;
            return -1;
        }
        v = std::move(entry.value);
    }
    model_->setValue(row, column, v);
    return 1;
}

bool DataGrid::acceptUserText(long row, int column, const QString& text) { return model_->acceptUserText(row, column, text); }

void DataGrid::refuseEntry(int column, const QString& why) {
    errorText_ = why;
    dialogs_.messageBox({QStringLiteral("Data Entry Error"),
                         why + QStringLiteral("\n\nThe value was not kept; column %1 still holds what it held.")
                                   .arg(definition()->columns[static_cast<std::size_t>(column - 1)].name),
                         runtime::MessageIcon::Exclamation, runtime::MessageButtons::Ok});
}

RowStatus DataGrid::GetRowStatus(long row) const {
    if (!validRow(row)) return RowStatus::NotModified;
    return rows().status(rows().idAt(static_cast<std::size_t>(row - 1)));
}

bool DataGrid::GetItemModified(long row, int column) const {
    if (!validRow(row) || !validColumn(column)) return false;
    return rows().modified(rows().idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1));
}

void DataGrid::Resize(int unitWidth, int unitHeight) {
    units_.setSize(unitWidth, unitHeight);
    resize(runtime::unitsToPixelsX(unitWidth), runtime::unitsToPixelsY(unitHeight));
}

int DataGrid::unitWidth() const { return units_.width(width()); }
int DataGrid::unitHeight() const { return units_.height(height()); }

}  // namespace grid
