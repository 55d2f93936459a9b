#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

#include "pointer.h"

namespace runtime {

int buttonCount(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return 1;
    case MessageButtons::OkCancel: return 2;
    case MessageButtons::YesNo: return 2;
    case MessageButtons::YesNoCancel: return 3;
    }
    return 1;
}

int titleBarWidth(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.25);
    const QFontMetrics fm(font);
    // The icon, three buttons about two lines of the title's font wide each, and the margins.
    const int wanted = fm.horizontalAdvance(title) + 8 * fm.height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::min(wanted, screen->availableGeometry().width()) : wanted;
}

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::StopSign: return QMessageBox::Critical;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

int QtDialogs::messageBox(const MessageBoxRequest& request) {
    PointerPause arrow;  // a busy pointer over a question would say the program is not listening
    QMessageBox box(qtIcon(request.icon), request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QList<QPushButton*> order;
    switch (request.buttons) {
    case MessageButtons::Ok:
        order = {box.addButton(QMessageBox::Ok)};
        break;
    case MessageButtons::OkCancel:
        order = {box.addButton(QMessageBox::Ok), box.addButton(QMessageBox::Cancel)};
        break;
    case MessageButtons::YesNo:
        order = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No)};
        break;
    case MessageButtons::YesNoCancel:
        order = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No),
                 box.addButton(QMessageBox::Cancel)};
        break;
    }
    // A screen reader announces the box by these; its text label alone is found only by walking it.
    box.setAccessibleName(request.title);
    box.setAccessibleDescription(request.text);
    // The box sizes itself to its text and buttons, and sets that size fixed as it shows: only its
    // layout's minimum width makes it wide enough for the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(request.title), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.setDefaultButton(order.value(request.defaultButton - 1, order.front()));
    if (order.size() > 1)
        box.setEscapeButton(order.back());
    box.exec();
    const int index = static_cast<int>(order.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    // Closing the box without a button counts as its last (escape) button.
    return index >= 0 ? index + 1 : static_cast<int>(order.size());
}

int QtDialogs::saveFile(const SaveFileRequest& request, QString& path, QString& file) {
    PointerPause arrow;
    const int comma = static_cast<int>(request.filter.indexOf(','));
    const QString description = comma >= 0 ? request.filter.left(comma) : request.filter;
    QFileDialog dialog(QApplication::activeWindow(), request.title, path);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(description);
    dialog.setDefaultSuffix(request.defaultExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    path = dialog.selectedFiles().front();
    file = QFileInfo(path).fileName();
    return 1;
}

int QtDialogs::openFile(const OpenFileRequest& request, QString& path, QString& file) {
    PointerPause arrow;
    const int comma = static_cast<int>(request.filter.indexOf(','));
    QFileDialog dialog(QApplication::activeWindow(), request.title, path);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mayCreate ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(comma >= 0 ? request.filter.left(comma) : request.filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    path = dialog.selectedFiles().front();
    file = QFileInfo(path).fileName();
    return 1;
}

int QtDialogs::printerSetup(QPrinter& printer) {
    PointerPause arrow;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QObject::tr("Printer Setup"));
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int QtDialogs::runModal(QDialog& dialog) {
    PointerPause arrow;
    return dialog.exec();
}

namespace {

class QtProgress : public Progress {
public:
    explicit QtProgress(const ProgressRequest& request)
        : dialog_(request.text, QStringLiteral("Cancel"), 0, request.maximum, QApplication::activeWindow()) {
        dialog_.setWindowTitle(request.title);
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    void setValue(int value) override { dialog_.setValue(value); }
    bool wasCancelled() const override { return dialog_.wasCanceled(); }

private:
    PointerPause arrow_;
    QProgressDialog dialog_;
};

}  // namespace

std::unique_ptr<Progress> QtDialogs::progress(const ProgressRequest& request) {
    return std::make_unique<QtProgress>(request);
}

}  // namespace runtime
