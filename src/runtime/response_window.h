#pragma once

#include <QDialog>

#include "layout_units.h"

namespace runtime {

// A modal response window: the frame and its menu take no input while it is open. Geometry in
// layout units; the open step runs once, just before the window is first shown.
class ResponseWindow : public QDialog {
    Q_OBJECT
public:
    explicit ResponseWindow(QWidget* parent = nullptr);

    int unitX() const;
    int unitY() const;
    int unitWidth() const;
    int unitHeight() const;
    void Move(int unitX, int unitY);
    void Resize(int unitWidth, int unitHeight);

    // Places a control at a designed position and size, in layout units.
    static void placeUnits(QWidget* control, int x, int y, int width, int height);

    virtual void openStep() {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool opened_ = false;
    UnitGeometry units_;
};

}  // namespace runtime
