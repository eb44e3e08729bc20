// SPDX-License-Identifier: MIT
// The track files' locks within one program: a second hold on a held file is refused naming this
// process, and a released one can be held again.
#include "console/TrackFileLock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(TrackFileLock, AHeldFileIsRefusedNamingTheHolderUntilItIsReleased)
{
    const QTemporaryDir folder;
    const std::string name = folder.filePath("00_0001.trk").toStdString();
    auto hold = HoldTrackFile(name);
    try {
        HoldTrackFile(name);
        ADD_FAILURE() << "held twice";
    } catch (const std::runtime_error &e) {
        const std::string says = "The track file 00_0001.trk is being written by another job: process "
                                 + std::to_string(QCoreApplication::applicationPid());
        EXPECT_EQ(std::string(e.what()).rfind(says, 0), 0u) << e.what();
    }
    hold.reset();
    EXPECT_NO_THROW(hold = HoldTrackFile(name));
}
