#include "value_viewer.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "grid/field_edit.h"
#include "grid/value_preview.h"
#include "runtime/dialogs.h"

namespace grid {

ValueViewer::ValueViewer(const Cell& cell, std::function<bool(const QString&)> keep, QWidget* parent)
    : QDialog(parent), cell_(cell), keep_(std::move(keep)) {
    setObjectName(QStringLiteral("w_value"));
    setWindowTitle(QStringLiteral("%1, row %2").arg(cell.column).arg(cell.row));
    auto* layout = new QVBoxLayout(this);
    const std::string_view bytes = cell.value ? std::string_view(*cell.value) : std::string_view();
    const bool binary = cell.kind == ValueKind::Binary;
    const bool cutHex = binary && bytes.size() > kMaxHexBytes;
    // Cut short, the hex text is not the value: saving it would lose the rest.
    cell_.editable = cell.editable && !cutHex;

    QString summary = cell.value ? valueSummary(cell.kind, bytes) : QStringLiteral("NULL: the cell holds no value");
    if (cutHex)
        summary += QStringLiteral("; the first %1 are shown, Save value to file writes them all")
                       .arg(countText(static_cast<qint64>(kMaxHexBytes)));
    auto* summaryLabel = new QLabel(summary, this);
    summaryLabel->setObjectName(QStringLiteral("value_summary"));
    summaryLabel->setWordWrap(true);
    layout->addWidget(summaryLabel);

    edit_ = new MultiLineEdit(this);
    edit_->setObjectName(binary ? QStringLiteral("value_hex") : QStringLiteral("value_text"));
    edit_->setAccessibleName(cell.column);
    edit_->setAccessibleDescription(summary);
    // Tab leaves the text for the buttons, as in the form's fields.
    edit_->setTabChangesFocus(true);
    edit_->setReadOnly(!cell_.editable);
    if (binary) {
        edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit_->setValue(hexLines(bytes, kMaxHexBytes));
    } else {
        edit_->setValue(cell.value ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) : QString());
    }
    if (!cell.value) edit_->setPlaceholderText(QStringLiteral("NULL"));
    loaded_ = typed();
    connect(edit_, &MultiLineEdit::entered, this, &ValueViewer::keep);

    const ImageFormat format = binary ? imageFormatOf(bytes) : ImageFormat::None;
    QImage picture;
    if (format != ImageFormat::None)
        picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)),
                                   imageFormatName(format).toLatin1().constData());
    if (!picture.isNull()) {
        auto* pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("value_pages"));
        auto* scroll = new QScrollArea(pages);
        scroll->setAlignment(Qt::AlignCenter);
        image_ = new QLabel(scroll);
        image_->setObjectName(QStringLiteral("value_image"));
        image_->setAlignment(Qt::AlignCenter);
        image_->setPixmap(QPixmap::fromImage(picture));
        image_->setAccessibleName(summary);
        scroll->setWidget(image_);
        scroll->setWidgetResizable(true);
        pages->addTab(scroll, QStringLiteral("Image"));
        pages->addTab(edit_, QStringLiteral("Hex"));
        layout->addWidget(pages, 1);
    } else {
        if (format != ImageFormat::None)
            summaryLabel->setText(summary + QStringLiteral("; its picture could not be read"));
        layout->addWidget(edit_, 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    if (cell_.editable) {
        buttons->addButton(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
        buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    } else {
        buttons->addButton(QDialogButtonBox::Close)->setObjectName(QStringLiteral("close"));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &ValueViewer::keep);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    resize(640, 420);
    setMinimumWidth(runtime::titleBarWidth(windowTitle()));
    edit_->setFocus();
}

QString ValueViewer::typed() const {
    if (cell_.kind != ValueKind::Binary) return edit_->value();
    // The hex text's lines are one value: the cell's editor takes its pairs on one line.
    return edit_->value().simplified();
}

bool ValueViewer::changed() const { return typed() != loaded_; }

void ValueViewer::keep() {
    if (!cell_.editable || !changed()) {
        accept();
        return;
    }
    if (keep_ && keep_(typed())) accept();
}

}  // namespace grid
