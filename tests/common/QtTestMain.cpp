// Test entry point: one QApplication on the offscreen platform for every test binary.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program names itself: no display name, which X11 and Wayland would append to titles.
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
