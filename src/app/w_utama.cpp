#include "w_utama.h"

#include "app/app_icon.h"
#include "app/app_state.h"
#include "app/m_utama.h"
#include "runtime/layout_units.h"

WUtama::WUtama(AppState& state) : state_(state), m_utama_(new MUtama(state)) {
    setObjectName(QStringLiteral("w_utama"));
    setWindowTitle(QStringLiteral("Marvolent"));
    setAccessibleName(QStringLiteral("Marvolent"));
    setWindowIcon(applicationIcon());
    m_utama_->setParent(this);
    setMenu(*m_utama_);
    state_.m_utama = m_utama_;
    Move(247, 289);
    Resize(kDesignedWidth, kDesignedHeight);
}

WUtama::~WUtama() {
    if (state_.m_utama == m_utama_)
        state_.m_utama = nullptr;
}

void WUtama::openStep() {
    const QSize screen(state_.GetSystemMetrics(0), state_.GetSystemMetrics(1));
    const QPoint at = runtime::centredPosition(screen, {unitWidth(), unitHeight()});
    Move(at.x(), at.y());
}
