#pragma once

#include <QList>
#include <QString>

#include "runtime/response_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Program;
struct AppState;

// The print dialog: copies, collation, print file and pages for the active table sheet. It prints
// nothing itself: OK hands the sheet one settings string (ue_print) and the sheet closes the dialog
// once its grid has taken the settings.
class WPrint : public runtime::ResponseWindow {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 1633;
    static constexpr int kDesignedHeight = 1005;

    explicit WPrint(Program& program, QWidget* parent = nullptr);
    ~WPrint() override;

    // Opens the dialog modally over the frame; returns when it is closed.
    static void open(Program& program);

    void openStep() override;

    // Creation order.
    QCheckBox* cbx_collate;
    QCheckBox* cbx_file;
    QComboBox* ddlb_range;
    QLineEdit* sle_range;
    QRadioButton* rb_page;
    QRadioButton* rb_current;
    QRadioButton* rb_all;
    QPushButton* cb_1;
    QPushButton* cb_cancel;
    QPushButton* cb_ok;
    QLineEdit* em_copies;
    QLabel* st_5;
    QLabel* st_4;
    QLabel* st_3;
    QLabel* st_2;
    QLabel* st_1;
    QGroupBox* gb_1;

    // The window's controls in creation order (the stacking order differs: the group box lies
    // behind what it frames).
    const QList<QWidget*>& Control() const { return control_; }

    // Full path of the print file; empty when the output goes to the printer.
    QString is_file;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshPrinterLine();
    void fileClicked(bool checked);
    void okClicked();
    QString settings() const;

    Program& program_;
    AppState& state_;
    QList<QWidget*> control_;
};
