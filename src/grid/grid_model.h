#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <vector>

#include "grid/definition.h"
#include "grid/row_buffer.h"
#include "grid/sort.h"

namespace grid {

// The rows of a grid (store, edit overlay, order), the definition they are shown by, and the one
// place they change: each insert, delete, value set and sort is announced around itself, so any view
// or proxy over the model stays whole. Values become QStrings only here, for the rows on screen.
// rowCount() lags the retrieved rows during a retrieval and catches up once per slice of rows
// (growTo). Rows and columns in the calls below are numbered from 1.
//
// The model answers with text, NULL and the change marks; how a cell looks on a screen (colours,
// fonts, tooltips) it leaves to a Look its views set, so the model needs nothing of a screen.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The roles a view draws with beyond text and marks: Qt::BackgroundRole, ForegroundRole, FontRole,
    // ToolTipRole and any other this model does not answer itself, of a cell and of a column's header.
    class Look {
    public:
        virtual ~Look() = default;
        virtual QVariant cell(const GridModel& model, long row, int column, int role) const = 0;
        virtual QVariant header(int section, int role) const = 0;
    };

    explicit GridModel(QObject* parent = nullptr);
    // The look stays the caller's; nullptr answers none of its roles.
    void setLook(const Look* look) { look_ = look; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // A new definition (none: nullopt) empties the rows.
    void setDefinition(std::optional<GridDefinition> definition);
    const GridDefinition* definition() const { return definition_ ? &*definition_ : nullptr; }
    bool validRow(long row) const { return row >= 1 && row <= static_cast<long>(rows_.rowCount()); }
    bool validColumn(int column) const {
        return definition_ && column >= 1 && column <= static_cast<int>(definition_->columns.size());
    }

    // A NULL cell's data(): NullRole true, shown as kNullText (in grey italic, by the look); the
    // screen reader reads kNullText too, and an empty text as empty.
    static constexpr int NullRole = Qt::UserRole + 1;
    // True for a column whose values may hold line breaks (text), so its editor keeps them.
    static constexpr int LineBreaksRole = Qt::UserRole + 40;
    // True when what the cell shows is not its whole value, however wide the cell: binary, a text
    // with a line break, or one cut for length. Qt::ToolTipRole gives the value as a tooltip shows it.
    static constexpr int ShownCutRole = Qt::UserRole + 41;
    // A text cell that reads as the NULL marker ("NULL", "null") is described as text to the screen
    // reader, so it never sounds like a NULL cell.
    static const QString kNullLookalikeText;
    static const QString kNullText;

    // What sets a cell apart from the rows as retrieved or last saved: a value changed since, or a
    // row not yet in the table. Shown as a background (by the look) and said to the screen reader
    // (AccessibleDescriptionRole, markText); MarkRole gives the CellMark as an int.
    enum class CellMark { None, Changed, New };
    static constexpr int MarkRole = Qt::UserRole + 2;
    CellMark mark(long row, int column) const;
    static QString markText(CellMark mark);

    // What a cell shows; "" outside the rows and for NULL.
    QString displayText(long row, int column) const;
    // What a cell says to the screen reader beside its text: the lookalike note and the change marks.
    QString accessibleDescription(long row, int column) const;
    // A cell of a row there is that holds NULL.
    bool isNull(long row, int column) const;
    // The row's state against the table, and whether a value of it waits for a save.
    RowStatus status(long row) const;
    bool modified(long row, int column) const;
    // Rows with a changed value that waits for a save, new ones included; rows deleted and not saved.
    long modifiedCount() const;
    long deletedCount() const { return static_cast<long>(rows_.deleted().size()); }
    // The value as an editor starts from it; nullopt for NULL and outside the rows.
    std::optional<QString> item(long row, int column) const;
    QString editText(long row, int column) const { return item(row, column).value_or(QString()); }
    // What the user typed into a field, when leaving it: checked against the column and kept, with
    // entryKept when it changed the value, or refused with entryRefused (before this returns, so the
    // owner can say why while the field still holds the text). True when kept (or unchanged).
    bool acceptUserText(long row, int column, const QString& text);
    // The two halves of acceptUserText, for text that comes in many cells at once (a paste): every
    // cell is checked before any is kept. unchanged: the text is what the cell holds already.
    struct UserEntry {
        bool accepted = false;
        bool unchanged = false;
        Value value;
        QString refusal;
    };
    UserEntry checkUserText(long row, int column, const QString& text) const;
    // A cell's exact value as the program's own clipboard carries it: nullopt is NULL (refused in a
    // column that may not hold it), an empty text the empty string where the column holds text.
    UserEntry checkExactValue(long row, int column, const std::optional<QString>& value) const;
    // Keeps a checked entry and announces it with entryKept, as typed text is; true when it changed
    // the value.
    bool keepUserEntry(long row, int column, const UserEntry& entry, const QString& text);
    // The user's "Set to NULL": an edit as typed text is, announced with entryKept (text ""). True
    // when the cell changed.
    bool setUserNull(long row, int column);
    // No typed text is taken any more: the owner is going, and an editor closing with it must not
    // change the rows or ask anything.
    void closeEntry() { entryOpen_ = false; }

    // Read access for the engine, the save and the printer; changes go through the calls below.
    const RowBuffer& rows() const { return rows_; }
    // The retrieval's hand-over: blocks appended, rows shown up to a count, then growTo.
    RowStore& store() { return rows_.store(); }
    void showRetrieved(std::size_t count) { rows_.showRetrieved(count); }
    // Empties the rows, for a definition of columns columns.
    void resetRows(std::size_t columns);
    void growTo(long rows);
    // insertRow puts an empty row before row (rowCount()+1 appends).
    void insertRow(long row);
    void deleteRow(long row);
    // Deletes the rows (numbers from 1, ascending, no repeats) as one undo step. A run of adjacent rows
    // goes in one removal; past a few dozen runs the views are reset instead, as every single removal
    // costs the views a walk over all their rows.
    void deleteRows(const std::vector<long>& rows);
    // True when the value differs from the one it replaces.
    bool setValue(long row, int column, const Value& value);
    void sort(const std::vector<SortKey>& keys);
    // Undo: the changes between beginStep and endStep are taken back as one.
    void beginStep() { rows_.beginStep(); }
    void endStep() { rows_.endStep(); }
    bool canUndo() const { return rows_.canUndo(); }
    // Takes the last step back, each row announced as it comes back, goes or changes; the row
    // (from 1) of the step's first change as it stands now, 0 when it is not shown.
    long undo();
    // Takes every step back, announced as a reset.
    void undoAll();
    // The row back to its values as retrieved or last saved, as one step that Undo takes back; a new
    // row goes. False when the row held no change.
    bool revertRow(long row);
    // Not hiding Qt's sort(column, order), which a proxy or a view may call.
    using QAbstractTableModel::sort;
    // Cuts the retrieved rows to count, after a retrieval that ended early.
    void truncateRetrieved(std::size_t count) { rows_.store().truncate(count); }
    // After a successful save: the values written become the originals.
    void acceptSaved(SaveRecord* readBack = nullptr);
    // What a save whose commit lost its answer was found to have written (see RowBuffer).
    void acceptHeld(RowBuffer::RowId id, const std::vector<Value>& values, const Value& rowId, bool typedSince);
    void acceptHeldDelete(RowBuffer::RowId id);
    long shown() const { return shown_; }

signals:
    // Typed text that changed a value (text as typed).
    void entryKept(long row, int column, const QString& text);
    // Typed text the column does not take, and why; the value stays as it was.
    void entryRefused(long row, int column, const QString& why);

private:
    void rowChanged(long row);
    // One action taken back; the row it leaves changed (from 1), 0 for none.
    long undoAction(RowBuffer::UndoAction& action);

    std::optional<GridDefinition> definition_;
    RowBuffer rows_;
    long shown_ = 0;
    const Look* look_ = nullptr;
    bool entryOpen_ = true;
};

}  // namespace grid
