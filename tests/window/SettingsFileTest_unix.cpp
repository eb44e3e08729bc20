// SPDX-License-Identifier: MIT
// A FIFO at the settings path: QSettings would wait in its open until some program wrote to it,
// the window never shown. It is named in the log instead and stays a FIFO.
#include "WindowHarness.h"

#include "window/AppSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(SettingsFile, AFifoAtThePathIsRefusedAndLeftAlone)
{
    const QString path = SettingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    auto window = MakeWindow();
    ASSERT_TRUE(WaitUntil([&] {
        return LogText(*window).contains("The settings file " + path + " is a FIFO (a named pipe), not a file");
    }, 5000)) << LogText(*window).toStdString();
    EXPECT_TRUE(window->ReopenPort1->isChecked());

    window->ShowTimes1->trigger();
    window->ReopenPort1->trigger();
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}
