#include <QApplication>

#include <clocale>
#include <cstring>
#include <langinfo.h>

#include "app/application_setup.h"
#include "main/kolvantis.h"
#include "runtime/dialogs.h"

int main(int argc, char** argv) {
    // Drivers without Unicode entry points get their text through the locale's encoding: without a
    // UTF-8 one every non-ASCII name would be cut to a byte.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    QApplication qapp(argc, argv);
    setUpApplication();
    runtime::QtDialogs dialogs;
    Kolvantis app(dialogs);
    app.create();
    app.open(QApplication::arguments().mid(1).join(' '));
    const int rc = QApplication::exec();
    app.destroy();
    return rc;
}
