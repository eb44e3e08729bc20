// SPDX-License-Identifier: MIT
// A FIFO or a device where a file should be is refused without being opened: a FIFO's open
// would wait for a writer that never comes.
#include "transfer/JobFiles.h"

#include "FileKindCases.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FileKind, AFifoOrADeviceIsRefusedWithoutWaiting)
{
    const TFileKindFolder folder;
    const std::filesystem::path fifo = folder.path / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectEveryReaderRefuses(folder, fifo, "is a FIFO (a named pipe), not a file");
    EXPECT_EQ(NotAFile("/dev/null"), "is a device, not a file");
    EXPECT_EQ(RefusalOf([] { LoadSourceFile("/dev/null"); }), "The source file /dev/null is a device, not a file");
}
