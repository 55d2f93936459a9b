#include "pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace runtime {

// Both stack on Qt's override cursor, which puts the one before back as each goes.

SetPointer::SetPointer(Pointer) { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

SetPointer::~SetPointer() { QGuiApplication::restoreOverrideCursor(); }

PointerPause::PointerPause() { QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }

PointerPause::~PointerPause() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace runtime
