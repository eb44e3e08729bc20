// SPDX-License-Identifier: MIT
#pragma once
// A drive image of random bytes in a temporary working directory, where the track files of a
// read job land, and the simulated drive's arguments to serve it. Every sector map left there
// is checked by ddrescuelog at the end. A job runner started meanwhile keeps its settings in a
// folder of the fixture's (KORVANE_RUNNER_TEMP), so a runner the test kills leaves nothing behind.

#include "common/SimDrive.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class TDiskFixture : public testing::Test {
protected:
    TDiskFixture(int tracks, int heads, int sectors, quint32 seed);
    void SetUp() override;
    void TearDown() override;

    QStringList DriveArgs(const QStringList &extra = {}) const;
    // count sectors of one track and head, from first on, as the image holds them.
    QByteArray Sectors(int track, int head, int first, int count) const;
    // The track files and maps in the working directory, checked first: a job run again on a
    // clean directory asks nothing.
    void RemoveTrackFiles();
    // A folder of that name in the working directory, made if need be.
    QString Folder(const QString &name) const;

    const int tracks_, heads_, sectors_;
    const quint32 seed_;
    QTemporaryDir work_, runnerTemp_;
    QString previous_, imagePath_;
    QByteArray image_;
};
