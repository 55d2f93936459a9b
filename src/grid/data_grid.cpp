#include "data_grid.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "grid/cell_look.h"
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
#include "runtime/dialogs.h"
#include "runtime/fonts.h"
#include "runtime/screen_frame.h"

namespace grid {

namespace {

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
    engine_ = new GridEngine(this);
    model_ = &engine_->model();
    look_ = std::make_unique<CellLook>(this);
    model_->setLook(look_.get());
    engine_->setShowInterval([this] { return runtime::frameInterval(this); });
    connect(engine_, &GridEngine::retrieveStarted, this, &DataGrid::retrieveStarted);
    connect(engine_, &GridEngine::rowRetrieved, this, &DataGrid::rowRetrieved);
    connect(engine_, &GridEngine::retrieveEnded, this, [this] {
        if (loop_) loop_->quit();
    });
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
    contextMenu_ = new GridContextMenu(*this, *this);
}

DataGrid::~DataGrid() {
    *alive_ = false;
    model_->closeEntry();
    if (loop_) loop_->quit();
    // The view goes while this object is whole: closing it can commit an open editor.
    delete view_;
    view_ = nullptr;
    model_->setLook(nullptr);
}

bool DataGrid::refuseWhileRetrieving(const char* what) {
    if (!isRetrieving()) return false;
    errorText_ = GridEngine::whileRetrievingText(what);
    return true;
}

bool DataGrid::refused(const char* what) {
    const std::optional<EngineError> why = engine_->refusal(what);
    if (why) errorText_ = why->message;
    return why.has_value();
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
        rowsView_ = nullptr;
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
        connect(form, &FormView::editRefused, this, &DataGrid::tellReadOnly);
        view_ = form;
        rowsView_ = form;
    } else {
        auto* table = new GridView(this);
        table->setModel(filter_);
        look_->setHeaderFont(labels);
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
        connect(table, &GridView::editRefused, this, &DataGrid::tellReadOnly);
        view_ = table;
        rowsView_ = table;
    }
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
    const EngineResult made = engine_->create(syntax);
    if (!made) {
        errorText_ = made.error().message;
        error = errorText_;
        if (made.error().kind == EngineError::Kind::Refused) return -1;
        currentRow_ = 0;
        showError(QStringLiteral("The grid could not be created.\n\n") + errorText_);
        return -1;
    }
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
    engine_->setTransaction(transaction);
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
    if (refused("Retrieve")) return -1;
    if (!engine_->transaction()) {
        errorText_ = QStringLiteral("The grid has no transaction object: call SetTransObject first.");
        showError(errorText_);
        return -1;
    }
    AcceptText();
    const std::shared_ptr<bool> alive = alive_;
    const EngineResult started = engine_->retrieve();
    if (!*alive) return -1;
    if (!started) {
        errorText_ = started.error().message;
        return -1;
    }
    // The call blocks until the rows are in, the user's input handled meanwhile.
    if (engine_->retrieving()) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        if (!*alive) return -1;
        loop_ = nullptr;
    }
    const GridEngine::Retrieved retrieved = engine_->retrieved();
    if (retrieved.givenUp) {
        errorText_ = QStringLiteral("The server has not answered the cancel; its connection is busy until it does.");
    } else if (retrieved.error) {
        reportDatabaseError(QStringLiteral("Retrieve Error"), *retrieved.error);
        if (!*alive) return -1;
    } else {
        errorText_.clear();
    }
    if (retrieved.stoppedAtLimit > 0) {
        errorText_ = memoryLimitMessage(retrieved.rows, retrieved.stoppedAtLimit);
        dialogs_.messageBox({QStringLiteral("Retrieve"), errorText_, runtime::MessageIcon::Exclamation, runtime::MessageButtons::Ok});
        if (!*alive) return -1;
    }
    if (currentRow_ > 0) setCurrent(currentRow_, true);
    emit retrieveend(retrieved.rows);
    return retrieved.error ? -1 : retrieved.rows;
}

void DataGrid::retrieveStarted() {
    // The rows come in the SELECT's order: no arrow claims otherwise.
    sorted_ = false;
    showSortIndicator();
    currentRow_ = 0;
    showRows();
    emit retrievestart();
}

void DataGrid::rowRetrieved(long row) {
    if (row == 1) currentRow_ = 1;
    emit retrieverow(row);
}

void DataGrid::syncModel() { engine_->showAllRows(); }

int DataGrid::DBCancel() {
    engine_->cancelRetrieve();
    return 1;
}

long DataGrid::RowCount() const { return engine_->rowCount(); }

const RowBuffer& DataGrid::rows() const { return model_->rows(); }

std::size_t DataGrid::bytesHeld() const { return engine_->bytesHeld(); }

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
    errorText_ = GridEngine::noDefinitionText();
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

long DataGrid::DeletedCount() const { return model_->deletedCount(); }

long DataGrid::ModifiedCount() const { return model_->modifiedCount(); }

int DataGrid::AcceptText() {
    if (rowsView_) rowsView_->commitEditor();
    return 1;
}

int DataGrid::Update(bool resetFlags) {
    if (refused("Update")) return -1;
    AcceptText();
    const bool any = hasChanges();
    const EngineResult written = engine_->write(resetFlags, askUnknowable());
    if (!written) {
        reportSaveError(written.error());
        return -1;
    }
    if (any) errorText_.clear();
    return 1;
}

AskUnknowable DataGrid::askUnknowable() {
    return [this](std::size_t changes) {
        const int answer = dialogs_.messageBox(
            {QStringLiteral("Update"),
             QStringLiteral("The last save's commit lost its connection, and whether it went through cannot be told "
                            "for %1 of its changes: the table has neither a key nor a rowid, so a row cannot be told "
                            "from another holding the same values.\n\nYes sends them again (the table may then hold "
                            "them twice), No counts them as saved and does not send them, Cancel saves nothing now.")
                 .arg(changes),
             runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel, 3});
        return answer == 1 ? Unknowable::SendAgain : answer == 2 ? Unknowable::CountAsSaved : Unknowable::SaveNothing;
    };
}

void DataGrid::reportSaveError(const EngineError& error) {
    errorText_ = error.text();
    if (error.kind == EngineError::Kind::Failed)
        dialogs_.messageBox({QStringLiteral("Update Error"), error.boxText(), runtime::MessageIcon::StopSign, runtime::MessageButtons::Ok});
    else if (error.kind == EngineError::Kind::CommitFailed)
        dialogs_.messageBox({QStringLiteral("Commit Error"), error.reason(), runtime::MessageIcon::StopSign});
}

int DataGrid::ResetUpdate() {
    if (refuseWhileRetrieving("ResetUpdate")) return -1;
    engine_->resetUpdate();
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
    if (!rowsView_) return;
    if (!sorted_ || sortKeys_.empty())
        rowsView_->showSortOrder(0, true);
    else
        rowsView_->showSortOrder(sortKeys_.front().column + 1, sortKeys_.front().ascending);
}

int DataGrid::nullTarget() const {
    // In the form style the cell is the field the user is in.
    if (rowsView_)
        if (const int field = rowsView_->lastField(); field > 0) return field;
    return currentColumn_;
}

bool DataGrid::canSetToNull() const {
    const GridDefinition* d = definition();
    const int column = nullTarget();
    if (!d || !d->updatable() || isRetrieving() || !rowShown(currentRow_) || !validColumn(column)) return false;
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
    if (rowsView_) rowsView_->dropTypingInto(column);
    model_->setUserNull(row, column);
    if (rowsView_) rowsView_->reloadEditor();
    return 1;
}

bool DataGrid::canUndo() const { return definition() && !isRetrieving() && model_->canUndo(); }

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
    if (!definition() || isRetrieving() || !rowShown(currentRow_)) return false;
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
    model_->revertRow(row);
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
    if (rowsView_) rowsView_->reloadEditor();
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

RowStatus DataGrid::GetRowStatus(long row) const { return model_->status(row); }

bool DataGrid::GetItemModified(long row, int column) const { return model_->modified(row, column); }

void DataGrid::Resize(int unitWidth, int unitHeight) {
    units_.setSize(unitWidth, unitHeight);
    resize(runtime::unitsToPixelsX(unitWidth), runtime::unitsToPixelsY(unitHeight));
}

int DataGrid::unitWidth() const { return units_.width(width()); }
int DataGrid::unitHeight() const { return units_.height(height()); }

}  // namespace grid
