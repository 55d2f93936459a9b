#include "pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace runtime {

namespace {
// Mirrors the top of Qt's override-cursor stack, which is process-wide by nature.
Pointer current = Pointer::Arrow;

Qt::CursorShape shape(Pointer pointer) {
    return pointer == Pointer::HourGlass ? Qt::WaitCursor : Qt::ArrowCursor;
}
}  // namespace

SetPointer::SetPointer(Pointer pointer) : previous_(current) {
    current = pointer;
    QGuiApplication::setOverrideCursor(QCursor(shape(pointer)));
}

SetPointer::~SetPointer() {
    QGuiApplication::restoreOverrideCursor();
    current = previous_;
}

Pointer currentPointer() { return current; }

PointerPause::PointerPause() : previous_(current) {
    current = Pointer::Arrow;
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

PointerPause::~PointerPause() {
    QGuiApplication::restoreOverrideCursor();
    current = previous_;
}

}  // namespace runtime
