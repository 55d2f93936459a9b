#include "w_utama.h"

#include "app/app_icon.h"
#include "app/app_state.h"
#include "app/m_utama.h"
#include "app/program.h"
#include "runtime/layout_units.h"

WUtama::WUtama(Program& program) : program_(program), m_utama_(new MUtama(program)) {
    setObjectName(QStringLiteral("w_utama"));
    setWindowTitle(QStringLiteral("Marvolent"));
    setAccessibleName(QStringLiteral("Marvolent"));
    setWindowIcon(applicationIcon());
    m_utama_->setParent(this);
    setMenu(*m_utama_);
    Move(247, 289);
    Resize(kDesignedWidth, kDesignedHeight);
}

WUtama::~WUtama() = default;

void WUtama::openStep() {
    const AppState& state = program_.state();
    const QSize screen(state.GetSystemMetrics(0), state.GetSystemMetrics(1));
    const QPoint at = runtime::centredPosition(screen, {unitWidth(), unitHeight()});
    Move(at.x(), at.y());
}
