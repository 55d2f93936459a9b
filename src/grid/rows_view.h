#pragma once

class QItemSelectionModel;

namespace grid {

// What the data grid asks of a view of its rows, the grid style's and the form style's alike.
// Columns are numbered from 1.
class RowsView {
public:
    virtual ~RowsView() = default;

    // Commits and closes an open editor, as leaving the field does.
    virtual void commitEditor() = 0;
    // What is being typed into column is dropped, for a value set by a command; what other open
    // fields hold is kept.
    virtual void dropTypingInto(int column) = 0;
    // Open fields show the row's values again, after a change made elsewhere.
    virtual void reloadEditor() = 0;
    // The column the user was last in while it is not the current one (a field of the form); 0 otherwise.
    virtual int lastField() const = 0;
    // The cells the user selected, where the view selects cells; null where it does not.
    virtual QItemSelectionModel* cellSelection() const = 0;
    // The header's sort arrow on column, ascending or descending; column 0 shows none.
    virtual void showSortOrder(int column, bool ascending) = 0;
};

}  // namespace grid
