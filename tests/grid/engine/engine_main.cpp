// The engine's tests run under QCoreApplication: no screen, no widget, no QApplication.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "odbc_test_env.h"

int main(int argc, char** argv) {
    // Private ODBC ini files before the first ODBC call, so no test reads or writes the machine's own.
    testenv::installPrivateOdbcIni();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
