// The main of every test binary: the offscreen platform, a private home folder, then GoogleTest.
#include "TestSupport.h"

#include <QtGlobal>
#ifdef SV_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef SV_TEST_GUI
    // A screen large enough for a 640 x 1136 window at scale 2 (the default offscreen screen
    // is 800 x 800, where widget lookups and gestures fail).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SV_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    sv::test::installTestHome();
    return RUN_ALL_TESTS();
}
