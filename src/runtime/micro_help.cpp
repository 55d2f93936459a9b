#include "micro_help.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "runtime/screen_frame.h"

namespace runtime {

namespace {

// Qt's own status bar interface names it by a temporary message only; ours is the stored text.
class MicroHelpAccessible : public QAccessibleWidget {
public:
    explicit MicroHelpAccessible(MicroHelp* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const MicroHelp*>(object())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* microHelpFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("runtime::MicroHelp"))
        if (auto* line = qobject_cast<MicroHelp*>(object))
            return new MicroHelpAccessible(line);
    return nullptr;
}

}  // namespace

MicroHelp::MicroHelp(QWidget* parent) : QStatusBar(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(microHelpFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("microhelp"));
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &MicroHelp::announce);
    paintLater_.setSingleShot(true);
    paintLater_.setTimerType(Qt::PreciseTimer);
    connect(&paintLater_, &QTimer::timeout, this, [this] { update(); });
}

int MicroHelp::frameInterval() const { return runtime::frameInterval(this); }

void MicroHelp::setText(const QString& text) {
    if (counted_ ? text == this->text() : text == text_) {
        // The same text, now held whole: nothing to show or tell.
        text_ = text;
        counted_ = false;
        return;
    }
    text_ = text;
    counted_ = false;
    changed();
}

void MicroHelp::setText(const QString& lead, qint64 number) {
    // A count's lead is usually the same literal every time: its data is compared by address first.
    const bool sameLead = (lead.constData() == text_.constData() && lead.size() == text_.size()) || lead == text_;
    if (counted_ && sameLead && number == count_)
        return;
    if (!counted_ && text_.size() > lead.size() && text_.startsWith(lead) && text_ == lead + QString::number(number)) {
        text_ = lead;
        counted_ = true;
        count_ = number;
        return;
    }
    if (!sameLead) text_ = lead;
    counted_ = true;
    count_ = number;
    changed();
}

void MicroHelp::changed() {
    schedulePaint();
    // Without a listener the announcement goes nowhere; the interval alone keeps it cheap.
    if (!announcing_ || pending_.isActive())
        return;
    // The first change of a run is heard at once; those that follow within the interval are heard
    // together at its end, with the text as it is then.
    if (!sinceAnnounced_.isValid() || sinceAnnounced_.elapsed() >= announceInterval())
        announce();
    else
        pending_.start(static_cast<int>(announceInterval() - sinceAnnounced_.elapsed()));
}

void MicroHelp::schedulePaint() {
    // Painting lays the text out and composes the window: a run of changes (one per retrieved
    // row) is painted once a frame, the paint reading the text as it is by then.
    if (paintDue_) return;
    paintDue_ = true;
    const qint64 frame = frameInterval();
    const qint64 since = sincePainted_.isValid() ? sincePainted_.elapsed() : frame;
    if (since >= frame)
        update();
    else
        paintLater_.start(static_cast<int>(frame - since));
}

void MicroHelp::announce() {
    sinceAnnounced_.start();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QSize MicroHelp::sizeHint() const {
    const QSize bar = QStatusBar::sizeHint();
    const QFontMetrics fm(font());
    return {std::max(bar.width(), fm.horizontalAdvance(text()) + 8), std::max(bar.height(), fm.height() + 6)};
}

void MicroHelp::paintEvent(QPaintEvent* event) {
    // Any paint shows the text as it is now, whatever asked for it.
    paintDue_ = false;
    paintLater_.stop();
    sincePainted_.start();
    QStatusBar::paintEvent(event);
    QPainter painter(this);
    int right = width() - 4;
    if (isSizeGripEnabled())
        right -= style()->pixelMetric(QStyle::PM_SizeGripSize, nullptr, this);
    const QRect area(4, 0, std::max(0, right - 4), height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace runtime
