#pragma once

#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace grid {

// The strip above a sheet's rows for finding and filtering: a text to find (Next, Previous, Match
// case) and a filter text with its column and the count of rows it shows. Hidden until asked for,
// so a sheet nobody filters looks as it always did. It only holds what the user typed; the grid
// does the finding and filtering.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QString findText() const;
    bool matchCase() const;
    QString filterText() const;
    // 0: every column; otherwise the column from 1.
    int filterColumn() const;
    void setColumns(const QStringList& names);
    void setFindResult(const QString& text);
    void setCount(const QString& text);
    // Why the filter text is no filter, shown where the count is.
    void setProblem(const QString& text);
    int filterMaxLength() const;
    void focusFind();
    void focusFilter();
    // Empties the filter text without asking for it to be applied.
    void clearFilter();
    // Shows a filter set by a call, without applying it again.
    void showFilter(const QString& text, bool matchCase, int column);

signals:
    void findRequested(bool forward);
    // The filter text, its column or Match case changed; the typing has paused.
    void filterRequested();
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QBoxLayout* line_ = nullptr;
    QWidget* findPart_ = nullptr;
    QWidget* filterPart_ = nullptr;
    QLineEdit* find_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QLabel* result_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QComboBox* column_ = nullptr;
    QLabel* count_ = nullptr;
    // Filtering a million rows on every key would hold up the typing.
    QTimer pause_;
};

}  // namespace grid
