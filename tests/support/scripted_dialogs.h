#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include "runtime/dialogs.h"

// The dialogs seam for tests: every dialog is recorded, answers come from a script, and a dialog the
// test did not expect fails the test.
class ScriptedDialogs : public runtime::Dialogs {
public:
    struct Shown {
        enum class Kind { MessageBox, SaveFile, OpenFile, PrinterSetup, Modal, Progress } kind;
        runtime::MessageBoxRequest message;  // for message boxes
        QString title;                       // for every kind
        QString objectName;                  // of a modal window
        bool mayCreate = false;              // an open-file dialog that takes a new file's name
    };

    ~ScriptedDialogs() override;

    // An answer that presses Enter on a real box (showRealMessageBoxes), so the box's default button
    // decides; without real boxes it answers with the request's default button.
    static constexpr int kPressEnter = 0;

    // Answers for the next message boxes, in order (button numbers counted from 1, or kPressEnter).
    void answerMessageBoxes(std::initializer_list<int> answers);
    // The next save-file dialog returns this path (empty: cancelled).
    void answerSaveFile(const QString& path);
    // The next open-file dialog returns this path (empty: cancelled).
    void answerOpenFile(const QString& path);
    void answerPrinterSetup(int result);
    // The next printer setup runs this on the printer (to choose another queue, say) and returns its result.
    void answerPrinterSetup(std::function<int(QPrinter&)> choose);
    // The next progress report is cancelled once its value reaches this (default: never).
    void cancelProgressAt(int value);
    // Message boxes are shown as the program shows them (Qt's own box, modal over the frame) and
    // closed with the scripted button, so the focus moves as it does for the user.
    void showRealMessageBoxes(bool on) { realBoxes_ = on; }
    // The next modal window is handed to this function while it is open; the function must end it.
    void whenModal(std::function<int(QDialog&)> drive);

    int messageBox(const runtime::MessageBoxRequest& request) override;
    int saveFile(const runtime::SaveFileRequest& request, QString& path, QString& file) override;
    int openFile(const runtime::OpenFileRequest& request, QString& path, QString& file) override;
    int printerSetup(QPrinter& printer) override;
    int runModal(QDialog& dialog) override;
    std::unique_ptr<runtime::Progress> progress(const runtime::ProgressRequest& request) override;

    const std::vector<Shown>& shown() const { return shown_; }
    // The values each progress report was given, in order, one list per report.
    const std::vector<std::vector<int>>& progressValues() const { return progressValues_; }
    std::vector<runtime::MessageBoxRequest> messageBoxes() const;
    void clear();
    // Fails the test when scripted answers were left unused.
    void expectAllUsed() const;

private:
    std::vector<Shown> shown_;
    std::deque<int> messageAnswers_;
    std::deque<QString> saveAnswers_;
    std::deque<QString> openAnswers_;
    std::deque<std::function<int(QPrinter&)>> printerAnswers_;
    std::deque<int> progressCancels_;
    std::vector<std::vector<int>> progressValues_;
    std::deque<std::function<int(QDialog&)>> modalDrivers_;
    bool realBoxes_ = false;
};
