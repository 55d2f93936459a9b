#include "scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

ScriptedDialogs::~ScriptedDialogs() = default;

void ScriptedDialogs::answerMessageBoxes(std::initializer_list<int> answers) {
    messageAnswers_.insert(messageAnswers_.end(), answers);
}

void ScriptedDialogs::answerSaveFile(const QString& path) { saveAnswers_.push_back(path); }
void ScriptedDialogs::answerOpenFile(const QString& path) { openAnswers_.push_back(path); }
void ScriptedDialogs::answerPrinterSetup(int result) {
    printerAnswers_.push_back([result](QPrinter&) { return result; });
}
void ScriptedDialogs::answerPrinterSetup(std::function<int(QPrinter&)> choose) {
    printerAnswers_.push_back(std::move(choose));
}
void ScriptedDialogs::cancelProgressAt(int value) { progressCancels_.push_back(value); }
void ScriptedDialogs::whenModal(std::function<int(QDialog&)> drive) { modalDrivers_.push_back(std::move(drive)); }

namespace {

// Shows the real box and presses the button the answer stands for once it is up.
int showAndAnswer(const runtime::MessageBoxRequest& request, int answer) {
    using B = QMessageBox::StandardButton;
    QList<B> order;
    switch (request.buttons) {
    case runtime::MessageButtons::Ok: order = {B::Ok}; break;
    case runtime::MessageButtons::OkCancel: order = {B::Ok, B::Cancel}; break;
    case runtime::MessageButtons::YesNo: order = {B::Yes, B::No}; break;
    case runtime::MessageButtons::YesNoCancel: order = {B::Yes, B::No, B::Cancel}; break;
    }
    const B press = order.value(answer - 1, order.back());
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [press, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (answer == ScriptedDialogs::kPressEnter) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (QAbstractButton* button = box->button(press)) {
            button->click();
        }
    });
    timer->start();
    runtime::QtDialogs real;
    return real.messageBox(request);
}

}  // namespace

int ScriptedDialogs::messageBox(const runtime::MessageBoxRequest& request) {
    shown_.push_back({Shown::Kind::MessageBox, request, request.title, {}});
    int answer = 1;
    if (messageAnswers_.empty()) {
        if (request.buttons != runtime::MessageButtons::Ok)
            ADD_FAILURE() << "unexpected question: " << request.title.toStdString() << " / "
                          << request.text.toStdString();
    } else {
        answer = messageAnswers_.front();
        messageAnswers_.pop_front();
    }
    if (realBoxes_)
        return showAndAnswer(request, answer);
    return answer == kPressEnter ? request.defaultButton : answer;
}

int ScriptedDialogs::saveFile(const runtime::SaveFileRequest& request, QString& path, QString& file) {
    Shown entry{Shown::Kind::SaveFile, {}, request.title, {}};
    entry.message.text = request.filter;
    shown_.push_back(entry);
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unexpected save-file dialog: " << request.title.toStdString();
        return 0;
    }
    const QString answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    if (answer.isEmpty())
        return 0;
    path = answer;
    file = QFileInfo(answer).fileName();
    return 1;
}

int ScriptedDialogs::openFile(const runtime::OpenFileRequest& request, QString& path, QString& file) {
    Shown entry{Shown::Kind::OpenFile, {}, request.title, {}};
    entry.message.text = request.filter;
    entry.mayCreate = request.mayCreate;
    shown_.push_back(entry);
    if (openAnswers_.empty()) {
        ADD_FAILURE() << "unexpected open-file dialog: " << request.title.toStdString();
        return 0;
    }
    const QString answer = openAnswers_.front();
    openAnswers_.pop_front();
    if (answer.isEmpty())
        return 0;
    path = answer;
    file = QFileInfo(answer).fileName();
    return 1;
}

int ScriptedDialogs::printerSetup(QPrinter& printer) {
    shown_.push_back({Shown::Kind::PrinterSetup, {}, QStringLiteral("Printer Setup"), {}});
    if (printerAnswers_.empty()) {
        ADD_FAILURE() << "unexpected printer setup";
        return 0;
    }
    const auto choose = std::move(printerAnswers_.front());
    printerAnswers_.pop_front();
    return choose(printer);
}

namespace {

class ScriptedProgress : public runtime::Progress {
public:
    ScriptedProgress(std::vector<int>& values, int cancelAt) : values_(values), cancelAt_(cancelAt) {}
    void setValue(int value) override {
        values_.push_back(value);
        if (cancelAt_ >= 0 && value >= cancelAt_)
            cancelled_ = true;
    }
    bool wasCancelled() const override { return cancelled_; }

private:
    std::vector<int>& values_;
    int cancelAt_;
    bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<runtime::Progress> ScriptedDialogs::progress(const runtime::ProgressRequest& request) {
    shown_.push_back({Shown::Kind::Progress, {}, request.title, {}});
    progressValues_.emplace_back();
    int cancelAt = -1;
    if (!progressCancels_.empty()) {
        cancelAt = progressCancels_.front();
        progressCancels_.pop_front();
    }
    return std::make_unique<ScriptedProgress>(progressValues_.back(), cancelAt);
}

int ScriptedDialogs::runModal(QDialog& dialog) {
    shown_.push_back({Shown::Kind::Modal, {}, dialog.windowTitle(), dialog.objectName()});
    if (modalDrivers_.empty()) {
        ADD_FAILURE() << "unexpected modal window: " << dialog.objectName().toStdString();
        return 0;
    }
    auto drive = modalDrivers_.front();
    modalDrivers_.pop_front();
    // The window is shown modally as in the program; the script runs inside its event loop.
    int scripted = 0;
    QTimer::singleShot(0, &dialog, [&] {
        scripted = drive(dialog);
        if (dialog.isVisible())
            dialog.done(scripted);
    });
    const int result = dialog.exec();
    return result;
}

std::vector<runtime::MessageBoxRequest> ScriptedDialogs::messageBoxes() const {
    std::vector<runtime::MessageBoxRequest> boxes;
    for (const Shown& entry : shown_)
        if (entry.kind == Shown::Kind::MessageBox)
            boxes.push_back(entry.message);
    return boxes;
}

void ScriptedDialogs::clear() { shown_.clear(); }

void ScriptedDialogs::expectAllUsed() const {
    EXPECT_TRUE(messageAnswers_.empty()) << messageAnswers_.size() << " message-box answers unused";
    EXPECT_TRUE(saveAnswers_.empty()) << "save-file answers unused";
    EXPECT_TRUE(openAnswers_.empty()) << "open-file answers unused";
    EXPECT_TRUE(printerAnswers_.empty()) << "printer-setup answers unused";
    EXPECT_TRUE(modalDrivers_.empty()) << "modal scripts unused";
    EXPECT_TRUE(progressCancels_.empty()) << "progress cancels unused";
}
