#include "window.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include <utility>

#include "layout_units.h"

namespace runtime {

Window::Window(QWidget* parent) : QWidget(parent) {
    // A half-second timer means half a second, not "about".
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { timerStep(); });
}

Window::~Window() = default;

void Window::addUserEvent(const QString& name, UserEventHandler handler) {
    userEvents_.insert(name.toLower(), std::move(handler));
}

int Window::dispatch(const QString& name, const EventArgs& args) {
    const QString key = name.toLower();
    if (auto it = userEvents_.constFind(key); it != userEvents_.constEnd()) {
        // A copy: the handler may close the window and so clear the table.
        const UserEventHandler handler = *it;
        handler(args);
        return 1;
    }
    if (key == "open") openStep();
    else if (key == "activate") activateStep();
    else if (key == "resize") resizeStep(0, unitWidth(), unitHeight());
    else if (key == "timer") timerStep();
    else if (key == "closequery") closeQueryStep();
    else if (key == "close") closeStep();
    else return -1;
    return 1;
}

int Window::TriggerEvent(const QString& name) { return dispatch(name, {}); }

int Window::TriggerEvent(const QString& name, int word, const QString& value) {
    return dispatch(name, EventArgs{word, value});
}

QWidget* Window::geometryWidget() const {
    return sheetFrame_ ? static_cast<QWidget*>(sheetFrame_.data()) : const_cast<Window*>(this);
}

int Window::unitX() const { return units_.x(geometryWidget()->x()); }
int Window::unitY() const { return units_.y(geometryWidget()->y()); }
int Window::unitWidth() const { return units_.width(geometryWidget()->width()); }
int Window::unitHeight() const { return units_.height(geometryWidget()->height()); }

void Window::Move(int x, int y) {
    units_.setPosition(x, y);
    geometryWidget()->move(unitsToPixelsX(x), unitsToPixelsY(y));
}

void Window::Resize(int width, int height) {
    units_.setSize(width, height);
    geometryWidget()->resize(unitsToPixelsX(width), unitsToPixelsY(height));
}

void Window::Timer(double seconds) {
    if (seconds <= 0) {
        timer_.stop();
        return;
    }
    timer_.start(static_cast<int>(seconds * 1000));
}

bool Window::Close() {
    if (closed_)
        return true;
    return sheetFrame_ ? sheetFrame_->close() : close();
}

void Window::closeEvent(QCloseEvent* event) {
    // A step that closes the window again while it is closing (a save answered from closequery, say)
    // must not run the close steps twice.
    if (closed_ || closing_) {
        event->setAccepted(closed_);
        return;
    }
    closing_ = true;
    const int keep = closeQueryStep();
    closing_ = false;
    if (keep == 1) {
        const bool deferred = std::exchange(closeDeferred_, false);
        event->ignore();
        emit closeRefused(deferred);
        return;
    }
    timer_.stop();
    closeStep();
    closed_ = true;
    event->accept();
    emit windowClosed();
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resizeStep(0, unitWidth(), unitHeight());
}

}  // namespace runtime
