// The main() of every test binary: a Qt application (offscreen unless told otherwise) around
// GoogleTest. Test discovery runs the binaries without the test environment, so the defaults
// are set here too.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
