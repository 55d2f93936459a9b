#include "frame_window.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include <utility>

#include "enter_presses_button.h"
#include "layout_units.h"
#include "menu_binder.h"
#include "micro_help.h"

namespace runtime {

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    mdi_->setObjectName(QStringLiteral("mdi_1"));
    mdi_->setBackground(palette().brush(QPalette::Dark));
    mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(mdi_);
    microHelp_ = new MicroHelp(this);
    setStatusBar(microHelp_);
    microHelp_->setSizeGripEnabled(true);
    // No toolbar pop-up menu: the user cannot hide the toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &FrameWindow::activated);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    // Every window of the program lives in this frame's time.
    pressFocusedButtonsOnEnter();

    // Shortcuts of the frame's own, not of the menu: the client area's built-in switching waits for
    // Ctrl to be released and walks the activation history, which skips covered sheets.
    auto* next = new QAction(this);
    next->setObjectName(QStringLiteral("next_sheet"));
    next->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    next->setShortcutContext(Qt::WindowShortcut);
    connect(next, &QAction::triggered, this, [this] { activateNeighbourSheet(1); });
    addAction(next);
    auto* previous = new QAction(this);
    previous->setObjectName(QStringLiteral("previous_sheet"));
    previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    previous->setShortcutContext(Qt::WindowShortcut);
    connect(previous, &QAction::triggered, this, [this] { activateNeighbourSheet(-1); });
    addAction(previous);
}

FrameWindow::~FrameWindow() {
    // The sheets die with the client area after this object's members are gone: they must not call
    // back into it on the way.
    for (const OpenSheetEntry& entry : open_)
        if (entry.window)
            entry.window->disconnect(this);
    disconnect(mdi_, nullptr, this, nullptr);
    // The application's focus moves while the widgets below go, after this object is no frame.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void FrameWindow::setMenu(MenuItem& root) {
    binder_ = new MenuBinder(root, *this);
    binder_->setListProvider([this](int position) {
        QList<QAction*> entries;
        for (const OpenSheetEntry& entry : open_) {
            if (entry.menuPosition != position || !entry.window)
                continue;
            auto* action = new QAction(entry.window->windowTitle());
            action->setCheckable(true);
            action->setChecked(entry.window == GetActiveSheet());
            QPointer<Window> target = entry.window;
            connect(action, &QAction::triggered, this, [this, target] {
                if (target && target->sheetFrame())
                    mdi_->setActiveSubWindow(target->sheetFrame());
            });
            entries.append(action);
        }
        return entries;
    });
}

int FrameWindow::OpenSheet(Window* sheet, int menuPosition, Arrangement arrangement) {
    if (!sheet)
        return -1;
    // The designed size survives hosting: the sheet frame takes the window's size.
    const QSize designed = sheet->size();
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(sheet);
    sub->setWindowIcon(windowIcon());
    sheet->sheetFrame_ = sub;
    sheet->frame_ = this;
    if (!mdi_->addSubWindow(sub)) {
        sheet->sheetFrame_ = nullptr;
        sheet->frame_ = nullptr;
        delete sub;
        return -1;
    }
    open_.append({sheet, menuPosition, {}});
    connect(sheet, &Window::windowClosed, this, [this, sheet, sub] {
        // Out of the client area at once, not at its deferred deletion: the area would otherwise pick
        // a new active sheet of its own then, long after the user's choice.
        if (mdi_->subWindowList().contains(sub))
            mdi_->removeSubWindow(sub);
        forget(sheet);
    });
    connect(sheet, &Window::closeRefused, this, [this](bool deferred) {
        closeWhenSheetCloses_ = deferred && (closingSheets_ || closeWhenSheetCloses_);
        if (!closeWhenSheetCloses_)
            lastStep_ = nullptr;
    });
    connect(sheet, &QObject::destroyed, this, [this, sheet] { forget(sheet); });

    const SheetStyle& style = sheet->sheetStyle();
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style.controlMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    sub->setWindowFlags(flags);
    if (!style.controlMenu)
        sub->setSystemMenu(nullptr);
    else
        yieldMenuKeys(sub);
    sub->resize(designed);
    if (!style.resizable)
        sub->setFixedSize(designed);
    if (arrangement == Arrangement::Cascade || arrangement == Arrangement::Layer) {
        // Each new sheet a step down and to the right of the last, wrapping inside the area.
        const int step = 24;
        const int n = static_cast<int>(open_.size()) - 1;
        const QSize area = mdi_->viewport()->size();
        int x = (n * step) % std::max(step, area.width() - designed.width() / 2);
        int y = (n * step) % std::max(step, area.height() - designed.height() / 2);
        sub->move(std::max(0, x), std::max(0, y));
    }
    sheet->openStep();
    if (!sheet->sheetFrame_)  // the open step closed it again
        return -1;
    sub->show();
    mdi_->setActiveSubWindow(sub);
    // The keyboard goes to the new sheet. Left with the sheet before, the focus would hand activation
    // back to it the moment the frame next becomes the active window.
    focusSheet(sheet);
    if (lastActive_ != sheet)
        activated(sub);
    if (arrangement == Arrangement::Tile)
        tile();
    return 1;
}

void FrameWindow::activated(QMdiSubWindow* sub) {
    // Only a change of the active sheet counts as activation; the frame regaining focus after a
    // message box does not run the sheet's activate step again.
    if (!sub)
        return;
    auto* window = qobject_cast<Window*>(sub->widget());
    if (!window || window == lastActive_ || window->closed_)
        return;
    lastActive_ = window;
    window->activateStep();
}

void FrameWindow::yieldMenuKeys(QMdiSubWindow* sub) const {
    // The sheet frame's own menu closes with Ctrl+W too; the frame's menu has that key, and a key
    // that two actions claim does nothing at all.
    QList<QKeySequence> taken;
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            taken << action->shortcuts();
    if (!sub->systemMenu())
        return;
    for (QAction* action : sub->systemMenu()->actions()) {
        QList<QKeySequence> keep;
        for (const QKeySequence& key : action->shortcuts())
            if (!taken.contains(key))
                keep << key;
        if (keep.size() != action->shortcuts().size())
            action->setShortcuts(keep);
    }
}

Window* FrameWindow::sheetHolding(QWidget* widget) const {
    for (const OpenSheetEntry& entry : open_)
        if (entry.window && widget && (widget == entry.window || entry.window->isAncestorOf(widget)))
            return entry.window;
    return nullptr;
}

void FrameWindow::focusMoved(QWidget* now) {
    Window* sheet = sheetHolding(now);
    if (!sheet)
        return;
    for (OpenSheetEntry& entry : open_)
        if (entry.window == sheet)
            entry.lastFocus = now;
}

void FrameWindow::focusSheet(Window* sheet) {
    if (!sheet || !sheet->sheetFrame_)
        return;
    const auto usable = [sheet](QWidget* w) {
        return w && w != sheet && sheet->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(sheet) &&
               w->focusPolicy() != Qt::NoFocus;
    };
    QWidget* target = nullptr;
    for (const OpenSheetEntry& entry : open_)
        if (entry.window == sheet && usable(entry.lastFocus))
            target = entry.lastFocus;
    if (!target && usable(sheet->focusWidget()))
        target = sheet->focusWidget();
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        if (target)
            break;
        if (usable(child))
            target = child;
    }
    (target ? target : static_cast<QWidget*>(sheet->sheetFrame_))->setFocus(Qt::OtherFocusReason);
}

void FrameWindow::activateNeighbourSheet(int step) {
    const QList<Window*> list = sheets();
    if (list.isEmpty())
        return;
    const qsizetype at = list.indexOf(GetActiveSheet());
    const qsizetype n = list.size();
    Window* target = list[((at < 0 ? 0 : at + step) % n + n) % n];
    if (!target->sheetFrame_)
        return;
    mdi_->setActiveSubWindow(target->sheetFrame_);
    focusSheet(target);
}

void FrameWindow::keepFocusIn(Window* sheet) {
    if (!sheet || sheet->closed_ || !sheet->sheetFrame_ || !isActiveWindow())
        return;
    QWidget* now = QApplication::focusWidget();
    if (now && sheetHolding(now) == sheet)
        return;
    // Elsewhere in the frame (a toolbar, the menu) the focus is the user's own choice.
    if (now && isAncestorOf(now) && !mdi_->isAncestorOf(now))
        return;
    focusSheet(sheet);
}

bool FrameWindow::event(QEvent* event) {
    // Reached when the focused control did not claim the key itself. In a text field Ctrl+Home and
    // Ctrl+End move the cursor, as they do in every editor; elsewhere they are the menu's First and
    // Last.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        const bool field = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
        if (field && key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}

void FrameWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow())
        return;
    // While the frame was inactive a closing cell editor may have handed its focus on down the chain,
    // into a covered sheet. Qt gives the focus back right after this event, and that sheet would
    // become active: put it where it belongs first, and look again once Qt is done.
    Window* sheet = GetActiveSheet();
    if (!sheet)
        return;
    if (QWidget* held = focusWidget(); !held || sheetHolding(held) != sheet)
        focusSheet(sheet);
    QTimer::singleShot(0, this, [this] { keepFocusIn(GetActiveSheet()); });
}

void FrameWindow::forget(Window* sheet) {
    // A closed sheet may linger until its deferred deletion; it has nothing more to tell the frame.
    sheet->disconnect(this);
    for (qsizetype i = 0; i < open_.size(); ++i) {
        if (open_[i].window == sheet || !open_[i].window) {
            open_.removeAt(i);
            --i;
        }
    }
    if (lastActive_ == sheet)
        lastActive_ = nullptr;
    if (closeWhenSheetCloses_) {
        closeWhenSheetCloses_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    // The sheet that takes over is activated as soon as the closed one is gone.
    if (QMdiSubWindow* next = mdi_->currentSubWindow(); next && next->widget() != sheet)
        activated(next);
}

Window* FrameWindow::GetActiveSheet() const {
    // The current sheet stays the answer while a modal dialog of the frame has the focus.
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    auto* window = sub ? qobject_cast<Window*>(sub->widget()) : nullptr;
    if (window && !window->closed_)
        return window;
    return lastActive_ && !lastActive_->closed_ ? lastActive_.data() : nullptr;
}

QList<Window*> FrameWindow::sheets() const {
    QList<Window*> list;
    for (const OpenSheetEntry& entry : open_)
        if (entry.window)
            list.append(entry.window);
    return list;
}

Window* FrameWindow::GetFirstSheet() const {
    const QList<Window*> list = sheets();
    return list.isEmpty() ? nullptr : list.front();
}

Window* FrameWindow::GetNextSheet(const Window* sheet) const {
    const QList<Window*> list = sheets();
    const qsizetype at = list.indexOf(const_cast<Window*>(sheet));
    return at >= 0 && at + 1 < list.size() ? list[at + 1] : nullptr;
}

void FrameWindow::ArrangeSheets(Arrangement arrangement) {
    if (arrangement == Arrangement::Tile)
        tile();
    else
        mdi_->cascadeSubWindows();
}

void FrameWindow::tile() {
    // Not the client area's own tiling: it gives no sheet less than its minimum size, so without a
    // window manager (offscreen, a bare X server) the tiles grew past the frame and overlapped.
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            subs.append(sub);
    if (subs.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int n = static_cast<int>(subs.size());
    int columns = 1;
    while (columns * columns < n)
        ++columns;
    const int rows = (n + columns - 1) / columns;
    tiling_ = true;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        // The last row's sheets share its width among themselves.
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        const int column = i - row * columns;
        const int left = area.left() + area.width() * column / inRow;
        const int right = area.left() + area.width() * (column + 1) / inRow;
        const int top = area.top() + area.height() * row / rows;
        const int bottom = area.top() + area.height() * (row + 1) / rows;
        QMdiSubWindow* sub = subs[i];
        if (sub->isMaximized())
            sub->showNormal();
        sub->setGeometry(left, top, right - left, bottom - top);
    }
    tiling_ = false;
}

void FrameWindow::SetMicroHelp(const QString& text) { microHelp_->setText(text); }
void FrameWindow::SetMicroHelp(const QString& lead, qint64 number) { microHelp_->setText(lead, number); }
QString FrameWindow::microHelp() const { return microHelp_->text(); }

int FrameWindow::unitX() const { return units_.x(x()); }
int FrameWindow::unitY() const { return units_.y(y()); }
int FrameWindow::unitWidth() const { return units_.width(width()); }
int FrameWindow::unitHeight() const { return units_.height(height()); }

void FrameWindow::Move(int x, int y) {
    units_.setPosition(x, y);
    move(unitsToPixelsX(x), unitsToPixelsY(y));
}

void FrameWindow::Resize(int w, int h) {
    units_.setSize(w, h);
    resize(unitsToPixelsX(w), unitsToPixelsY(h));
}

bool FrameWindow::closeSheets() {
    // Last opened first: a table picker is opened before the tables it lists, so it is asked last and
    // never refuses because of sheets that are about to close.
    QList<Window*> list = sheets();
    closingSheets_ = true;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        QPointer<Window> sheet = *it;
        if (sheet && !sheet->Close()) {
            closingSheets_ = false;
            return false;
        }
    }
    closingSheets_ = false;
    return true;
}

bool FrameWindow::closeWith(std::function<void()> lastStep) {
    lastStep_ = std::move(lastStep);
    return close();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    if (!closeSheets()) {
        event->ignore();
        return;
    }
    if (std::function<void()> last = std::exchange(lastStep_, nullptr))
        last();
    event->accept();
}

}  // namespace runtime
