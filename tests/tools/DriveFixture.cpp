// SPDX-License-Identifier: MIT
#include "DriveFixture.h"

#include <gtest/gtest.h>

// Turns a disk geometry and a seed into simulator options, and a console exchange into an answer
// string or a recorded test failure. A failure does not stop the test, so the caller still gets
// empty or partial text back.
TestImage::TestImage()
{
    EXPECT_TRUE(m_dir.isValid());
}

QStringList TestImage::args(quint32 seed) const
{
    return {QStringLiteral("--image"), path(), QStringLiteral("--geometry"),
            QStringLiteral("%1,%2,%3").arg(kTracks).arg(kHeads).arg(kSectors), QStringLiteral("--create"),
            QString::number(seed)};
}

qsizetype TestImage::offsetOf(int track, int head, int sector)
{
    // Sectors lie in track, head, sector order, all counted from 0: track 0, head 1, sector 3 is
    // sector 15 of the image, at byte 7680.
    return ((qsizetype(track) * kHeads + head) * kSectors + sector) * 512;
}

// sim is declared before client, so the port path can be asked for when client opens it.
DriveUnderTest::DriveUnderTest(const QStringList &args) : sim(args), client(sim.portPath().toStdString())
{
}

std::string DriveUnderTest::ask(std::string_view item)
{
    const auto answer = client.transact(item);
    if (!answer) {
        ADD_FAILURE() << "no prompt after " << ::testing::PrintToString(std::string(item))
                      << "; got: " << ::testing::PrintToString(client.partial());
        return {};
    }
    return *answer;
}

std::string DriveUnderTest::askUntil(std::string_view item, std::string_view end)
{
    std::string answer;
    if (!client.send(item)) {
        ADD_FAILURE() << "cannot send " << ::testing::PrintToString(std::string(item));
        return answer;
    }
    while (!answer.ends_with(end)) {
        // Each piece ends at a '>', so end must too, or the loop runs until a read fails.
        const auto piece = client.readUntilPrompt();
        if (!piece) {
            ADD_FAILURE() << "no answer ending in " << ::testing::PrintToString(std::string(end)) << " after "
                          << ::testing::PrintToString(std::string(item))
                          << "; got: " << ::testing::PrintToString(answer + client.partial());
            return answer + client.partial();
        }
        answer += *piece;
    }
    return answer;
}
