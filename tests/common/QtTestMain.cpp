// SPDX-License-Identifier: MIT
// Test entry point: one QApplication on the offscreen platform for every test binary.
#include "common/ThreadSanitizerQt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    // The run's settings and Qt's runtime folder, for this process and the programs it starts:
    // all of it goes with the folder.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/korvane-tests-XXXXXX"));
    // Without a session (CI) Qt would make <tmp>/runtime-<user> and leave it there.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temporary.filePath(QStringLiteral("runtime"))));
    QApplication app(argc, argv);
    // As the program names itself: no display name, which X11 and Wayland would append to titles.
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    const QString settings = temporary.filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings(settings));
    return RUN_ALL_TESTS();
}
