#pragma once

#include "runtime/response_window.h"

class QGroupBox;
class QLabel;
class QPushButton;
class Program;
struct AppState;

// The about box: name, version, picture and the maker's notices; OK is its only way out.
class WAbout : public runtime::ResponseWindow {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 1765;
    static constexpr int kDesignedHeight = 1189;

    explicit WAbout(Program& program, QWidget* parent = nullptr);
    ~WAbout() override;

    // Opens the box modally over the frame; returns when it is closed.
    static void open(Program& program);

    void openStep() override;

    QLabel* st_8;
    QLabel* st_7;
    QLabel* st_6;
    QLabel* st_5;
    QLabel* p_1;
    QLabel* st_4;
    QLabel* st_3;
    QLabel* st_2;
    QLabel* st_1;
    QPushButton* cb_1;
    QGroupBox* gb_1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppState& state_;
    bool okPressed_ = false;
};
