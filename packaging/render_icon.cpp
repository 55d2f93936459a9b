// Writes the program's icon as PNG files for the desktop's icon theme:
//   marvolent_render_icon OUTPUT_DIR SIZE...   ->  OUTPUT_DIR/SIZE.png
// Drawn by the same code the running program uses, so the menu entry and the title bar agree.
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "app/app_icon.h"

int main(int argc, char** argv) {
    // Painting into an image needs no display, nor even an application object.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    const QDir out(args[1]);
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    const QIcon icon = applicationIcon();
    for (const QString& arg : args.mid(2)) {
        bool ok = false;
        const int side = arg.toInt(&ok);
        if (!ok || side <= 0) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(arg));
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            icon.paint(&p, QRect(0, 0, side, side));
        }
        const QString file = out.filePath(arg + QStringLiteral(".png"));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
