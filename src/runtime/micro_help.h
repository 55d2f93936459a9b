#pragma once

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>

namespace runtime {

// The frame's status line, as the frame's status bar: what it shows is its accessible name, so a
// screen reader reads the current text whenever it asks. Setting the text only stores it and asks
// for a paint, so a caller may set it once per retrieved row; a listening screen reader hears of a
// change at once, and of a run of changes at most every announceInterval().
class MicroHelp : public QStatusBar {
    Q_OBJECT
public:
    explicit MicroHelp(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

    // Whether changes are announced to a listening screen reader (on by default).
    void setAnnouncing(bool on) { announcing_ = on; }
    bool announcing() const { return announcing_; }
    static constexpr int announceInterval() { return 250; }
    // A change is waiting for the end of the interval to be announced.
    bool announcementPending() const { return pending_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void announce();

    QString text_;
    bool announcing_ = true;
    QElapsedTimer sinceAnnounced_;
    QTimer pending_;
};

}  // namespace runtime
