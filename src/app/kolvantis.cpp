#include "kolvantis.h"

#include "app/w_utama.h"
#include "query/open_query.h"

Kolvantis::Kolvantis(runtime::Dialogs& dialogs) : state_(dialogs) {}

Kolvantis::~Kolvantis() { destroy(); }

void Kolvantis::create() { appname_ = QStringLiteral("kolvantis"); }

void Kolvantis::open(const QString&) {
    toolbarusercontrol_ = false;
    microhelpdefault_ = QStringLiteral("Marvolent");
    frame_ = std::make_unique<WUtama>(state_);
    state_.w_utama = frame_.get();
    query::newQueryAction(state_);
    frame_->SetMicroHelp(microhelpdefault_);
    frame_->openStep();
    frame_->show();
}

void Kolvantis::destroy() {
    frame_.reset();
}
