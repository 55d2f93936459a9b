#include <QApplication>
#include <gtest/gtest.h>

#include "odbc_test_env.h"

int main(int argc, char** argv) {
    // Private ODBC ini files before the first ODBC call, so no test reads or writes the machine's own.
    testenv::installPrivateOdbcIni();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
