#include "w_about.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/app_state.h"
#include "app/program.h"
#include "runtime/dialogs.h"
#include "runtime/frame_window.h"
#include "runtime/layout_units.h"

#include <algorithm>

// The picture lives in a static library's resources, which the linker keeps only when referenced.
static void loadAboutResources() { Q_INIT_RESOURCE(about); }

namespace {

QFont timesFont(int points) {
    QFont font(QStringLiteral("Times New Roman"), points, QFont::Normal);
    font.setStyleHint(QFont::Times, QFont::PreferDefault);
    return font;
}

QLabel* staticText(QWidget* parent, const char* name, const QString& text, int points) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(timesFont(points));
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

}  // namespace

using runtime::unitsToPixelsX;

WAbout::WAbout(Program& program, QWidget* parent)
    : ResponseWindow(parent), state_(program.state()) {
    loadAboutResources();
    setObjectName(QStringLiteral("w_about"));
    setWindowTitle(QStringLiteral("About Marvolent"));
    setAccessibleName(windowTitle());
    // Title bar only: no control menu, no minimise or maximise box, fixed border.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    grey.setColor(QPalette::WindowText, Qt::black);
    setPalette(grey);
    setAutoFillBackground(true);

    // Declaration order is creation order.
    st_8 = staticText(this, "st_8", QStringLiteral("marvolent@example.org"), 10);
    st_7 = staticText(this, "st_7", QStringLiteral("application please send e-mail to the following address :"), 10);
    st_6 = staticText(this, "st_6", QStringLiteral("Any comments, questions or want to build a Client-Server"), 10);
    st_5 = staticText(this, "st_5", QStringLiteral("Marvolent is freeware: use it and pass it on freely."), 10);
    p_1 = new QLabel(this);
    p_1->setObjectName(QStringLiteral("p_1"));
    // The same drawing at twice the pixels for a screen scaled past 100 %, so it stays sharp there.
    if (devicePixelRatioF() > 1.0) {
        QPixmap sharp(QStringLiteral(":/about/marvolent@2x.bmp"));
        sharp.setDevicePixelRatio(2.0);
        p_1->setPixmap(sharp);
    } else {
        p_1->setPixmap(QPixmap(QStringLiteral(":/about/marvolent.bmp")));
    }
    p_1->setScaledContents(true);
    p_1->setFocusPolicy(Qt::NoFocus);
    p_1->setAccessibleName(QStringLiteral("Marvolent"));
    st_4 = staticText(this, "st_4", QStringLiteral("for Linux"), 10);
    st_3 = staticText(this, "st_3", QStringLiteral("An ODBC database browser"), 10);
    st_2 = staticText(this, "st_2", QStringLiteral("Version 1.01"), 10);
    st_1 = staticText(this, "st_1", QStringLiteral("Marvolent"), 11);
    cb_1 = new QPushButton(QStringLiteral("OK"), this);
    cb_1->setObjectName(QStringLiteral("cb_1"));
    cb_1->setFont(timesFont(10));
    cb_1->setAccessibleName(QStringLiteral("OK"));
    cb_1->setDefault(true);
    gb_1 = new QGroupBox(this);
    gb_1->setObjectName(QStringLiteral("gb_1"));
    gb_1->setAccessibleName(QString());
    gb_1->setFocusPolicy(Qt::NoFocus);

    placeUnits(st_8, 156, 725, 430, 77);
    placeUnits(st_7, 156, 649, 1367, 77);
    placeUnits(st_6, 156, 573, 1418, 77);
    placeUnits(st_5, 156, 497, 1418, 77);
    placeUnits(p_1, 55, 81, 641, 273);
    placeUnits(st_4, 755, 309, 499, 77);
    placeUnits(st_3, 755, 229, 860, 77);
    placeUnits(st_2, 755, 149, 357, 77);
    placeUnits(st_1, 755, 69, 311, 77);
    placeUnits(cb_1, 705, 929, 275, 101);
    placeUnits(gb_1, 87, 421, 1537, 425);
    gb_1->lower();  // the frame stays behind the four lines it frames
    // A substitute face may be wider than the designed one: a line grows rather than being cut.
    const int right = unitsToPixelsX(kDesignedWidth) - 12;
    for (QLabel* label : {st_8, st_7, st_6, st_5, st_4, st_3, st_2, st_1})
        if (label->sizeHint().width() > label->width())
            label->resize(std::min(label->sizeHint().width(), right - label->x()), label->height());

    connect(cb_1, &QPushButton::clicked, this, [this] {
        okPressed_ = true;
        accept();
    });
    Move(833, 361);
    Resize(kDesignedWidth, kDesignedHeight);
    cb_1->setFocus();
}

WAbout::~WAbout() {
    if (state_.w_about == this)
        state_.w_about = nullptr;
}

void WAbout::open(Program& program) {
    WAbout box(program, program.frame());
    AppState& state = program.state();
    state.w_about = &box;
    state.dialogs.runModal(box);
}

void WAbout::openStep() {
    const QSize screen(state_.GetSystemMetrics(0), state_.GetSystemMetrics(1));
    const QPoint at = runtime::centredPosition(screen, {unitWidth(), unitHeight()});
    Move(at.x(), at.y());
}

void WAbout::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the box: only OK does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ResponseWindow::keyPressEvent(event);
}

void WAbout::closeEvent(QCloseEvent* event) {
    if (!okPressed_) {
        event->ignore();
        return;
    }
    ResponseWindow::closeEvent(event);
}
