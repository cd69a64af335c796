#include <QApplication>

#include <gtest/gtest.h>

// GoogleTest with a widget application. The window's tests run on the
// offscreen platform, also when CTest lists them without its environment.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
