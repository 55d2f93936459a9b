#pragma once

#include <QWidget>

namespace runtime {

// The frame's status line. Setting the text only stores it and asks for a paint, so a caller may set
// it once per retrieved row: the line repaints when the frame next draws, not on every call.
class MicroHelp : public QWidget {
    Q_OBJECT
public:
    explicit MicroHelp(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace runtime
