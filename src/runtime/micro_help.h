#pragma once

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>

namespace runtime {

// The frame's status line, as the frame's status bar: what it shows is its accessible name, so a
// screen reader reads the current text whenever it asks. Setting the text only stores it, so a
// caller may set it once per retrieved row: the line is painted at most once per screen frame,
// with the text as it is then; a listening screen reader hears of a change at once, and of a run
// of changes at most every announceInterval().
class MicroHelp : public QStatusBar {
    Q_OBJECT
public:
    explicit MicroHelp(QWidget* parent = nullptr);

    void setText(const QString& text);
    // The same as setText(lead + number): a running count stores its number alone, and the text
    // is made when it is read.
    void setText(const QString& lead, qint64 number);
    QString text() const { return counted_ ? text_ + QString::number(count_) : text_; }
    QSize sizeHint() const override;

    // Whether changes are announced to a listening screen reader (on by default).
    void setAnnouncing(bool on) { announcing_ = on; }
    bool announcing() const { return announcing_; }
    static constexpr int announceInterval() { return 250; }
    // A change is waiting for the end of the interval to be announced.
    bool announcementPending() const { return pending_.isActive(); }
    // A change is waiting to be painted.
    bool paintPending() const { return paintDue_; }
    // The shortest time between two paints of a change: one frame of the line's screen.
    int frameInterval() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void announce();
    void changed();
    void schedulePaint();

    QString text_;  // the text, or a count's lead
    bool counted_ = false;
    qint64 count_ = 0;
    bool announcing_ = true;
    QElapsedTimer sinceAnnounced_;
    QTimer pending_;
    // Set from the first change after a paint until the next paint: the changes between ask for none.
    bool paintDue_ = false;
    QElapsedTimer sincePainted_;
    QTimer paintLater_;
};

}  // namespace runtime
