// Test entry point: one QApplication on the offscreen platform for every test binary.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Every case starts from no settings at all, as on a machine that never ran Korvane; the
// tests never touch the user's own. Whatever the program keeps there goes with the folder.
class TFreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit TFreshSettings(QString folder) : folder_(std::move(folder)) {}

private:
    void OnTestStart(const ::testing::TestInfo &) override { QDir(folder_).removeRecursively(); }
    QString folder_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program names itself: no display name, which X11 and Wayland would append to titles.
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QTemporaryDir temporary;
    const QString settings = temporary.filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings(settings));
    return RUN_ALL_TESTS();
}
