#pragma once

#include <QDialog>

#include <vector>

#include "grid/definition.h"
#include "grid/sort.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace grid {

// The engine's "Specify Sort Columns" dialog: one line per criterion, each a column and whether it
// sorts ascending; lines are added and removed with the buttons. Child names (column_1, ascending_1,
// add, remove, ok, cancel) let tests drive it.
class SortDialog : public QDialog {
    Q_OBJECT
public:
    SortDialog(const GridDefinition& definition, const std::vector<SortKey>& keys, QWidget* parent = nullptr);
    std::vector<SortKey> keys() const;
    void addCriterion(const SortKey& key);
    void removeCriterion();
    int criteria() const { return static_cast<int>(lines_.size()); }

private:
    struct Line {
        QWidget* row;
        QComboBox* column;
        QCheckBox* ascending;
    };
    const GridDefinition& definition_;
    QVBoxLayout* list_;
    std::vector<Line> lines_;
};

}  // namespace grid
