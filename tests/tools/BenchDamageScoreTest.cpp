// SPDX-License-Identifier: MIT
// The damaged reads' oracle: the sectors a read job logs, as the log tap hands its text over in
// pieces, and the failed reads counted until every good sector, and 90 % of them, are held.
#include "tools/bench/DamagePatterns.h"
#include "tools/bench/SectorTimeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using bench::TSectorEvent;

std::string LogOf(int track, int sector)
{
    return "Read track:" + bench::Hex(track, 5) + " head:" + bench::Hex(bench::kHead) + " sector:" + bench::Hex(sector, 3);
}

TEST(BenchSectorTimeline, TakesEachSectorsVerdictFromThePieceItCameIn)
{
    bench::TSectorTimeline timeline(std::chrono::steady_clock::now());
    timeline.Add(LogOf(1, 0x2A));
    timeline.Add(".");
    timeline.Add(".");
    timeline.Add("Bad Error 04\r\n");
    timeline.Add("Skipping ahead\r\n");
    timeline.Add(LogOf(1, 0x2B) + "Ok\r\n" + LogOf(2, 0));
    timeline.Add("O");
    timeline.Add("k\r\n");
    const std::vector<TSectorEvent> events = timeline.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].track, 1);
    EXPECT_EQ(events[0].head, bench::kHead);
    EXPECT_EQ(events[0].sector, 0x2A);
    EXPECT_FALSE(events[0].ok);
    EXPECT_EQ(events[1].sector, 0x2B);
    EXPECT_TRUE(events[1].ok);
    EXPECT_EQ(events[2].track, 2);
    EXPECT_EQ(events[2].sector, 0);
    EXPECT_TRUE(events[2].ok);
    // Each verdict is timed by the piece its first letter came in, in the log's order.
    EXPECT_LE(events[0].seconds, events[1].seconds);
    EXPECT_LE(events[1].seconds, events[2].seconds);
}

// The engine logs a line of its own while a read waits ("No good sector for 60 s"): the line
// the sector's header began ends there, and its verdict comes on a line after it.
TEST(BenchSectorTimeline, FindsAVerdictALineLoggedMeanwhilePushedToALineOfItsOwn)
{
    bench::TSectorTimeline timeline(std::chrono::steady_clock::now());
    timeline.Add(LogOf(1, 0x27) + ".");
    timeline.Add("\r\nNo good sector for 60 s\r\n");
    timeline.Add(".");
    timeline.Add("Bad Error: disk I/O\r\n");
    timeline.Add(LogOf(1, 0x28) + "..");
    timeline.Add("\r\nNo good sector for 62 s, Ok\r\n");
    timeline.Add("Ok\r\n");
    const std::vector<TSectorEvent> events = timeline.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sector, 0x27);
    EXPECT_FALSE(events[0].ok);
    EXPECT_EQ(events[1].sector, 0x28);
    EXPECT_TRUE(events[1].ok);
}

TEST(BenchSectorTimeline, ASectorStillWaitingForItsVerdictIsNotOne)
{
    bench::TSectorTimeline timeline(std::chrono::steady_clock::now());
    timeline.Add(LogOf(0, 5) + "..");
    EXPECT_TRUE(timeline.Events().empty());
    timeline.Add("O");
    EXPECT_TRUE(timeline.Events().empty());
}

// A job over the dead track (track 2) that reads tracks 0 and 1, fails twice on track 2, then
// reads tracks 3 and 4, then fails once more.
std::vector<TSectorEvent> DeadTrackJob()
{
    std::vector<TSectorEvent> events;
    double t = 0;
    auto add = [&](int track, int sector, bool ok) { events.push_back({t += 1, track, bench::kHead, sector, ok}); };
    for (int track : {0, 1})
        for (int sector = 0; sector < bench::kDamageSectorsPerTrack; ++sector)
            add(track, sector, true);
    add(2, 0, false);
    add(2, 1, false);
    for (int track : {3, 4})
        for (int sector = 0; sector < bench::kDamageSectorsPerTrack; ++sector)
            add(track, sector, true);
    add(2, 49, false);
    return events;
}

TEST(BenchDamageScore, CountsTheFailedReadsBeforeEveryAndNinetyPercentOfTheGoodSectorsAreHeld)
{
    const bench::TDamagePattern dead = bench::DamagePatterns().at(2);
    ASSERT_EQ(dead.damaged.size(), 50u);
    const bench::TJobRange range = bench::RangeOf(bench::kDamageSectors, bench::kDamageSectorsPerTrack);
    const bench::TDamageScore score = bench::ScoreDamage(dead, range, DeadTrackJob());
    EXPECT_EQ(score.error, "");
    EXPECT_EQ(score.good, 200);
    EXPECT_EQ(score.held, 200);
    EXPECT_EQ(score.failedAll, 2);
    EXPECT_EQ(score.secondsAll, 202);
    // 180 good sectors: the 80th of tracks 3 and 4, after both failed reads.
    EXPECT_EQ(score.failed90, 2);
    EXPECT_EQ(score.seconds90, 182);
    EXPECT_EQ(score.failedTotal, 3);
    EXPECT_EQ(score.goodFailed, 0);
}

TEST(BenchDamageScore, AGoodSectorReadTwiceIsHeldOnceAndOneReadBadIsAFailedRead)
{
    const bench::TDamagePattern dead = bench::DamagePatterns().at(2);
    const bench::TJobRange range = bench::RangeOf(bench::kDamageSectors, bench::kDamageSectorsPerTrack);
    std::vector<TSectorEvent> events = DeadTrackJob();
    events.insert(events.begin(), {{0.5, 4, bench::kHead, 49, false}, {0.6, 0, bench::kHead, 0, true}});
    const bench::TDamageScore score = bench::ScoreDamage(dead, range, events);
    EXPECT_EQ(score.error, "");
    EXPECT_EQ(score.failedAll, 3);
    EXPECT_EQ(score.goodFailed, 1);
}

TEST(BenchDamageScore, AJobThatMissesAGoodSectorOrReadsADamagedOneOkSaysSo)
{
    const bench::TDamagePattern stretch = bench::DamagePatterns().at(0);
    const bench::TJobRange range = bench::RangeOf(bench::kDamageSectors, bench::kDamageSectorsPerTrack);
    const bench::TDamageScore missing = bench::ScoreDamage(stretch, range, {{1, 0, bench::kHead, 0, true}});
    EXPECT_NE(missing.error.find("holding 1 of 220"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.failedAll, -1);
    // Track 1, sector 10 is the stretch's first.
    const bench::TDamageScore wrong = bench::ScoreDamage(stretch, range, {{1, 1, bench::kHead, 10, true}});
    EXPECT_NE(wrong.error.find("read Ok"), std::string::npos) << wrong.error;
}

} // namespace
