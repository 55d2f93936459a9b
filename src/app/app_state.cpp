#include "app_state.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>

AppState::AppState(runtime::Dialogs& dialogs_) : dialogs(dialogs_) {
    screenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize();
    };
}

AppState::~AppState() = default;

int AppState::GetSystemMetrics(int index) const {
    const QSize size = screenSize ? screenSize() : QSize();
    switch (index) {
    case 0: return static_cast<std::int16_t>(size.width());
    case 1: return static_cast<std::int16_t>(size.height());
    default: return 0;
    }
}
