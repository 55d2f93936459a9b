#include "runtime/stock_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <algorithm>
#include <cmath>

#include "app/app_icon.h"

namespace {

const QStringList kToolbarNames = {
    "Database!", "Print!",   "Exit!",     "Insert5!",  "DeleteRow!", "Preview!", "Save!",    "Retrieve5!",
    "RetrieveCancel!", "Sort!", "VCRFirst!", "VCRPrior!", "VCRNext!", "VCRLast!", "NotFound!",
};

QImage imageOf(const QIcon& icon, int side, qreal ratio, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(side, side), ratio, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

struct Look {
    int opaqueColours = 0;  // distinct colours among fully opaque pixels
    QRect inkBox;           // bounds of everything not transparent
    double coverage = 0;    // share of pixels not transparent
};

Look lookAt(const QImage& image) {
    Look look;
    QSet<QRgb> colours;
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0) continue;
            ++covered;
            look.inkBox |= QRect(x, y, 1, 1);
            if (qAlpha(c) == 255) colours.insert(c);
        }
    look.opaqueColours = colours.size();
    look.coverage = image.isNull() ? 0 : double(covered) / (image.width() * image.height());
    return look;
}

// Pixels that differ plainly, not by a step of antialiasing.
int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                          std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
            if (d > 96) ++n;
        }
    return n;
}

bool hasColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) > 0 && (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))) return true;
        }
    return false;
}

TEST(StockPicture, NamesAreTheToolbarPictures) {
    EXPECT_EQ(runtime::stockPictureNames(), kToolbarNames);
    for (const QString& name : kToolbarNames) EXPECT_FALSE(runtime::stockPicture(name).isNull()) << name.toStdString();
}

TEST(StockPicture, UnknownNamesGiveNullIcons) {
    for (const char* name : {"", "Save", "Bogus!", "!", "VCRNext!!", " Save!"}) {
        SCOPED_TRACE(name);
        const QIcon icon = runtime::stockPicture(QString::fromLatin1(name));
        EXPECT_TRUE(icon.isNull());
        EXPECT_TRUE(icon.pixmap(16, 16).isNull());
    }
}

TEST(StockPicture, RendersAtEverySizeAndScale) {
    for (const QString& name : kToolbarNames) {
        const QIcon icon = runtime::stockPicture(name);
        for (const int side : {16, 24, 32, 48}) {
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 x %3").arg(name).arg(side).arg(ratio).toStdString());
                const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
                const int device = qRound(side * ratio);
                ASSERT_EQ(pixmap.size(), QSize(device, device));
                EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
                const Look look = lookAt(pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
                EXPECT_GE(look.opaqueColours, 2);
                // Drawn to the size asked: the picture spans most of the square, whatever the scale.
                EXPECT_GE(std::max(look.inkBox.width(), look.inkBox.height()), device * 3 / 4);
                EXPECT_GE(std::min(look.inkBox.width(), look.inkBox.height()), device / 3);
                EXPECT_GT(look.coverage, 0.12);
            }
        }
    }
}

TEST(StockPicture, PicturesDifferPairwiseAtSixteenPixels) {
    QList<QImage> images;
    for (const QString& name : kToolbarNames) images << imageOf(runtime::stockPicture(name), 16, 1);
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            EXPECT_GE(differingPixels(images[i], images[j]), 12)
                << kToolbarNames[i].toStdString() << " vs " << kToolbarNames[j].toStdString();
}

TEST(StockPicture, DisabledIsGreyedCopy) {
    for (const QString& name : kToolbarNames) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = runtime::stockPicture(name);
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage normal = imageOf(icon, 16, ratio);
            const QImage disabled = imageOf(icon, 16, ratio, QIcon::Disabled);
            ASSERT_EQ(disabled.size(), normal.size());
            EXPECT_TRUE(hasColour(normal));
            EXPECT_FALSE(hasColour(disabled));
            EXPECT_GT(differingPixels(normal, disabled), 10);
            // The same shape, only paler.
            EXPECT_EQ(lookAt(disabled).inkBox, lookAt(normal).inkBox);
        }
    }
}

TEST(StockPicture, PaintDrawsAtTheDeviceResolution) {
    for (const QString& name : {QStringLiteral("Save!"), QStringLiteral("Sort!"), QStringLiteral("VCRLast!")}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            SCOPED_TRACE(QStringLiteral("%1 mode %2").arg(name).arg(int(mode)).toStdString());
            const QIcon icon = runtime::stockPicture(name);
            QImage target(48, 48, QImage::Format_ARGB32);
            target.setDevicePixelRatio(2);
            target.fill(Qt::transparent);
            {
                QPainter p(&target);
                icon.paint(&p, QRect(0, 0, 24, 24), Qt::AlignCenter, mode);
            }
            target.setDevicePixelRatio(1);
            EXPECT_LE(differingPixels(target, imageOf(icon, 24, 2, mode)), 4);
        }
    }
}

TEST(StockPicture, OblongSizesKeepThePictureSquareAndCentred) {
    const QIcon icon = runtime::stockPicture("VCRNext!");
    const QImage wide = icon.pixmap(QSize(48, 16), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(wide.size(), QSize(48, 16));
    const QRect box = lookAt(wide).inkBox;
    EXPECT_LE(box.width(), 16);
    EXPECT_NEAR(box.center().x(), 24, 2);
}

TEST(StockPicture, ApplicationIconRendersFromSixteenToTwoFiftySix) {
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const QPixmap pixmap = icon.pixmap(side, side);
        ASSERT_EQ(pixmap.size(), QSize(side, side));
        const Look look = lookAt(pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
        EXPECT_GE(look.opaqueColours, 3);
        // A solid tile: a strong silhouette at every size.
        EXPECT_GT(look.coverage, 0.8);
        EXPECT_GE(look.inkBox.width(), side * 9 / 10);
    }
    EXPECT_EQ(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

}  // namespace
