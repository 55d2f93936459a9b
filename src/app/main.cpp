#include <QApplication>

#include "app/kolvantis.h"
#include "runtime/dialogs.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Marvolent"));
    QApplication::setApplicationVersion(QStringLiteral(MARVOLENT_VERSION));
    runtime::QtDialogs dialogs;
    Kolvantis app(dialogs);
    app.create();
    app.open(QApplication::arguments().mid(1).join(' '));
    const int rc = QApplication::exec();
    app.destroy();
    return rc;
}
