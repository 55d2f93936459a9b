#pragma once

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "layout_units.h"
#include "user_event.h"

#include <QMdiSubWindow>

namespace runtime {

class FrameWindow;

// What the sheet's frame offers the user.
struct SheetStyle {
    bool controlMenu = true;  // the close box and system menu
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool resizable = true;
};

// A window of the program: its steps (open, activate, resize, timer, closequery, close) are virtual,
// its named user events live in a table so TriggerEvent can tell whether it has one. Geometry is in
// layout units. The same class serves as an MDI sheet (hosted by the frame) or a top-level window.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // Runs the named event at once; 1 when the window has that event and ran it, -1 otherwise.
    // The standard steps answer to their names too ("open", "activate", ...).
    int TriggerEvent(const QString& name);
    int TriggerEvent(const QString& name, int word, const QString& value);

    // Layout-unit geometry of the window (of its sheet frame when it is a sheet).
    int unitX() const;
    int unitY() const;
    int unitWidth() const;
    int unitHeight() const;
    void Move(int unitX, int unitY);
    void Resize(int unitWidth, int unitHeight);

    // The window's timer: fires the timer step every interval; 0 stops it.
    void Timer(double seconds);
    bool timerRunning() const { return timer_.isActive(); }

    void setSheetStyle(const SheetStyle& style) { style_ = style; }
    const SheetStyle& sheetStyle() const { return style_; }

    QString title() const { return windowTitle(); }
    void setTitle(const QString& title) { setWindowTitle(title); }

    // Closes through closequery and close; false when the window refused.
    bool Close();
    // Called from closequery when the window refuses only until it is idle again, and then closes
    // itself: whoever asked may wait for that close.
    void deferClose() { closeDeferred_ = true; }
    bool isSheet() const { return sheetFrame_ != nullptr; }
    QMdiSubWindow* sheetFrame() const { return sheetFrame_; }
    FrameWindow* frame() const { return frame_; }

    // Steps, overridden by the program's windows.
    virtual void openStep() {}
    virtual void activateStep() {}
    virtual void resizeStep(int sizetype, int newWidth, int newHeight) {}
    virtual void timerStep() {}
    // Returns 1 to keep the window open.
    virtual int closeQueryStep() { return 0; }
    virtual void closeStep() {}

signals:
    // After the close step, once the window is certain to close.
    void windowClosed();
    // Closequery kept the window open; deferred when it will close by itself once idle.
    void closeRefused(bool deferred);

protected:
    void addUserEvent(const QString& name, UserEventHandler handler);
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class FrameWindow;
    int dispatch(const QString& name, const EventArgs& args);
    QWidget* geometryWidget() const;

    QHash<QString, UserEventHandler> userEvents_;
    UnitGeometry units_;
    SheetStyle style_;
    QTimer timer_;
    QPointer<QMdiSubWindow> sheetFrame_;
    FrameWindow* frame_ = nullptr;
    bool closing_ = false;
    bool closeDeferred_ = false;
    bool closed_ = false;
};

}  // namespace runtime
