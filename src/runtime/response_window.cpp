#include "response_window.h"

#include "layout_units.h"

namespace runtime {

ResponseWindow::ResponseWindow(QWidget* parent) : QDialog(parent) { setModal(true); }

int ResponseWindow::unitX() const { return units_.x(x()); }
int ResponseWindow::unitY() const { return units_.y(y()); }
int ResponseWindow::unitWidth() const { return units_.width(width()); }
int ResponseWindow::unitHeight() const { return units_.height(height()); }

void ResponseWindow::Move(int x, int y) {
    units_.setPosition(x, y);
    move(unitsToPixelsX(x), unitsToPixelsY(y));
}

void ResponseWindow::Resize(int w, int h) {
    units_.setSize(w, h);
    setFixedSize(unitsToPixelsX(w), unitsToPixelsY(h));
}

void ResponseWindow::placeUnits(QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(unitsToPixelsX(x), unitsToPixelsY(y), unitsToPixelsX(width), unitsToPixelsY(height));
}

void ResponseWindow::showEvent(QShowEvent* event) {
    if (!opened_) {
        opened_ = true;
        openStep();
    }
    QDialog::showEvent(event);
}

}  // namespace runtime
