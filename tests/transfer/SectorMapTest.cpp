// SPDX-License-Identifier: MIT
// The sector map: its blocks, its mapfile text as ddrescue's own ddrescuelog reads it, and
// reading back what this program or ddrescue's tools wrote.
#include "transfer/SectorMap.h"

#include "common/MapCheck.h"
#include "common/ScratchFolder.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>

namespace {

// Checks the sector map through its sector statuses, the mapfile text it formats and the text it
// parses back. Maps are built from a string with one status character per sector and turned back
// into one, so a whole map can be compared at a glance. Formatted text is also saved in a scratch
// folder and given by path to the MapCheck helpers, so it is not judged by Parse alone. Sector
// numbers and offsets count from the start of the map, not of the track.
QString SaveText(const TScratchFolder &folder, const std::string &name, const std::string &text)
{
    const std::string path = folder.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return QString::fromStdString(path);
}

// Blocks are spread out into sectors, so this shows the statuses but not where one block ends; the
// tests on the formatted text cover the merging.
std::string Statuses(const TSectorMap &map)
{
    std::string text;
    for (std::int64_t i = 0; i < map.Sectors(); ++i)
        text += map.Status(i);
    return text;
}

// Sets the sectors singly from the first to the last, so the blocks come from merging neighbours
// and not from a ready-made list.
TSectorMap FromStatuses(const std::string &statuses, TMapLayout layout = {})
{
    TSectorMap map(layout, static_cast<std::int64_t>(statuses.size()));
    for (std::size_t i = 0; i < statuses.size(); ++i)
        map.Set(static_cast<std::int64_t>(i), statuses[i]);
    return map;
}

} // namespace

TEST(SectorMap, TextIsDdrescuesMapfileWithMergedBlocks)
{
    const TSectorMap map = FromStatuses("++-?+?", {0x1F4, 1, 5});
    const std::string text = map.Format("01_01F4.trk");
    // Two good sectors merge into one block of 0x400 bytes. The status line points at 0x600, which
    // is index 3 times 512, the first untried sector. The first sector 5 appears in the layout
    // line but does not shift the offsets.
    EXPECT_EQ(text, "# Mapfile. Created by Korvane\n"
                    "# Track file: 01_01F4.trk\n"
                    "# Holds track 0x001F4 head 0x1 from sector 0x005 at offset 0, 512 bytes a sector\n"
                    "# current_pos  current_status  current_pass\n"
                    "0x00000600     ?               1\n"
                    "#      pos        size  status\n"
                    "0x00000000  0x00000400  +\n"
                    "0x00000400  0x00000200  -\n"
                    "0x00000600  0x00000200  ?\n"
                    "0x00000800  0x00000200  +\n"
                    "0x00000A00  0x00000200  ?\n");
    const TScratchFolder folder;
    // The first list holds the bad sectors and the second the untried ones, as indexes into the
    // map: the bad one is 2, not track sector 7.
    ExpectMap(SaveText(folder, "mixed.map", text), {2}, {3, 5});

    // Once every sector was tried the read is finished, whatever came out bad.
    const QString done = SaveText(folder, "done.map", FromStatuses("+-++").Format("00_0000.trk"));
    ExpectMap(done, {1}, {});
    EXPECT_EQ(MapSectors(done, "+"), (std::vector<long long>{0, 2, 3}));
}

TEST(SectorMap, SectorsSetInAnyOrderMergeIntoTheSameBlocks)
{
    std::vector<int> order(40);
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed gives the same order on every run with the same library, so a failure can be
    // repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    TSectorMap map({}, 40);
    for (int i : order) {
        // Every sector goes bad first and then gets its final status, so blocks must split and
        // merge again. For sectors 3, 13, 23 and 33 the second call repeats the status and must
        // change nothing.
        map.Set(i, TSectorMap::kBad);
        map.Set(i, i % 10 == 3 ? TSectorMap::kBad : TSectorMap::kGood);
    }
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += i % 10 == 3 ? '-' : '+';
    EXPECT_EQ(Statuses(map), expected);
    EXPECT_EQ(map.Count(TSectorMap::kGood, 0, 40), 36);
    // Asking over 50 sectors of a map of 40 counts the 10 that lie past its end.
    EXPECT_EQ(map.Count(TSectorMap::kUntried, 0, 50), 10) << "beyond the map a sector is untried";
    // Sectors 4 to 12 are good, so the search stops at the bad 13. From 34 on there are only good
    // ones, and the map's size, 40, is the answer for none found.
    EXPECT_EQ(map.NextNotGood(4), 13);
    EXPECT_EQ(map.NextNotGood(34), 40);
    const TScratchFolder folder;
    ExpectMap(SaveText(folder, "order.map", map.Format("00_0000.trk")), {3, 13, 23, 33}, {});

    // Sectors 25 to 32 and 34 to 39 become untried, 33 stays bad, and nothing before 25 changes.
    map.UntryGoodFrom(25);
    EXPECT_EQ(Statuses(map).substr(20), "+++-+" + std::string(8, '?') + "-" + std::string(6, '?')) << "bad ones stay bad";
    // Growing the map adds sectors 40 and 41 at its end as untried.
    map.Extend(42);
    EXPECT_EQ(map.Sectors(), 42);
    EXPECT_EQ(map.Status(41), TSectorMap::kUntried);
}

TEST(SectorMap, PositionsBeyond32BitsStayExact)
{
    // A track of 2^31 sectors reaches offset 2^40.
    TSectorMap map({0x7FFFFFFF, 0xF, 1}, std::int64_t{1} << 31);
    map.Set((std::int64_t{1} << 31) - 1, TSectorMap::kGood);
    const std::string text = map.Format("0F_7FFFFFFF.trk");
    // The last sector starts at (2^31 - 1) * 512, or FFFFFFFE00, which is also the size of the
    // untried block before it. The eight digits are a minimum width, so longer numbers must come
    // out uncut.
    EXPECT_NE(text.find("\n0x00000000  0xFFFFFFFE00  ?\n0xFFFFFFFE00  0x00000200  +\n"), std::string::npos) << text;
    const TScratchFolder folder;
    const QString path = SaveText(folder, "huge.map", text);
    ExpectMapAccepted(path);
    EXPECT_EQ(MapSectors(path, "+"), (std::vector<long long>{(1LL << 31) - 1}));

    const TSectorMap back = TSectorMap::Parse(text);
    EXPECT_EQ(back.Layout(), (TMapLayout{0x7FFFFFFF, 0xF, 1}));
    EXPECT_EQ(back.Sectors(), std::int64_t{1} << 31);
    EXPECT_EQ(back.NextNotGood(0), 0);
    // The last sector is good, so the answer is the map's size, 2^31, which a signed 32-bit number
    // could not hold.
    EXPECT_EQ(back.NextNotGood((std::int64_t{1} << 31) - 1), std::int64_t{1} << 31);
}

TEST(SectorMap, ReadsBackWhatItWroteAndWhatDdrescuesToolsMayWrite)
{
    const TSectorMap map = FromStatuses("+-??+", {3, 0, 0});
    const TSectorMap back = TSectorMap::Parse(map.Format("00_0003.trk"));
    EXPECT_EQ(back.Layout(), map.Layout());
    EXPECT_EQ(Statuses(back), "+-??+");

    // Decimal and octal numbers, the failed kinds ddrescue tells apart, comments after
    // whitespace, CR LF line ends, and a status line of an old version without its pass.
    const std::string edited = "# Mapfile. Created by GNU ddrescuelog version 1.27\r\n"
                               "# Holds track 0x00003 head 0x0 from sector 0x000 at offset 0, 512 bytes a sector\r\n"
                               "1024 -\r\n"
                               "0 1024 +   # the first two\r\n"
                               "\r\n"
                               "02000 512 *\r\n"
                               "0x600 0x200 /\r\n"
                               "2048 512 ?\r\n";
    // The first line without a comment sign is the status line, here 1024 and its status with no
    // pass. The blocks then join up: 0 to 1024, octal 02000 which is 1024, hexadecimal 600 which
    // is 1536, and 2048. Read as decimal, 02000 would leave a gap.
    const TSectorMap other = TSectorMap::Parse(edited);
    EXPECT_EQ(Statuses(other), "++*/?");
    // The layout comes from the Holds line, which starts with a comment sign but is still read.
    EXPECT_EQ(other.Layout(), (TMapLayout{3, 0, 0}));
}

// The phases of a skipping read: the status line names the phase a read goes on in, at the
// first sector that phase reads, as ddrescue does; its tools list each kind apart.
TEST(SectorMap, StatusLineNamesThePhaseLeft)
{
    // An untried sector decides the status line before any other kind, then '*', then '/'. In the
    // first case '*' stands at sector 1, yet the line points at the first '?', sector 2 or 0x400.
    // With none of these left the status is '+' and the position is the end of the map, 5 * 512 or
    // 0xA00, even though bad sectors remain.
    struct Case {
        const char *statuses, *statusLine;
        std::vector<long long> nonTrimmed, nonScraped, bad;
    } cases[] = {
        {"+*??+", "0x00000400     ?", {1}, {}, {}},
        {"+*-/+", "0x00000200     *", {1}, {3}, {2}},
        {"+-//-", "0x00000400     /", {}, {2, 3}, {1, 4}},
        {"+-+-+", "0x00000A00     +", {}, {}, {1, 3}},
    };
    const TScratchFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statuses);
        const std::string text = FromStatuses(c.statuses).Format("00_0000.trk");
        // The newline in front and the pass behind tie the match to the whole status line, so a
        // block line with the same position cannot satisfy it.
        EXPECT_NE(text.find(std::string("\n") + c.statusLine + "               1\n"), std::string::npos) << text;
        EXPECT_EQ(Statuses(TSectorMap::Parse(text)), c.statuses);
        // The cases share one file name; opening the stream empties the file, so no text of the
        // case before is left.
        const QString path = SaveText(folder, "phase.map", text);
        ExpectMapAccepted(path);
        EXPECT_EQ(MapSectors(path, "*"), c.nonTrimmed);
        EXPECT_EQ(MapSectors(path, "/"), c.nonScraped);
        EXPECT_EQ(MapSectors(path, "-"), c.bad);
    }
}

TEST(SectorMap, RefusesWhatDoesNotGiveWholeContiguousSectors)
{
    const std::string head = "# Holds track 0x00001 head 0x0 from sector 0x000 at offset 0, 512 bytes a sector\n";
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    // Each block must start where the one before it ended: after 0 to 512 a start at 1024 leaves a
    // gap, and after 0 to 1024 a start at 512 overlaps. An empty block is refused as well,
    // although 0 is a multiple of 512. A missing status or layout line has no line to point at, so
    // those messages carry no number.
    const Case cases[] = {
        {"a gap", head + "0 ? 1\n0 512 +\n1024 512 ?\n", "line 4: the blocks are not contiguous from offset 0"},
        {"an overlap", head + "0 ? 1\n0 1024 +\n512 512 ?\n", "line 4: the blocks are not contiguous from offset 0"},
        {"not from offset 0", head + "0 ? 1\n512 512 +\n", "line 3: the blocks are not contiguous from offset 0"},
        {"part of a sector", head + "0 ? 1\n0 700 +\n", "line 3: the block is not a whole number of 512-byte sectors"},
        {"an empty block", head + "0 ? 1\n0 0 +\n", "line 3: the block is not a whole number of 512-byte sectors"},
        {"an unknown status", head + "0 ? 1\n0 512 x\n", "line 3: unknown status 'x'"},
        {"a negative size", head + "0 ? 1\n0 -512 +\n", "line 3: not a block line"},
        {"a number with a tail", head + "0 ? 1\n0 512k +\n", "line 3: not a block line"},
        {"a pass that is not decimal", head + "0 ? 0x1\n0 512 +\n", "line 2: not a status line"},
        {"no status line", head, "no status line"},
        {"no layout line", "0 ? 1\n0 512 +\n", "no line naming the track, head and first sector"},
        {"a layout line cut short", "# Holds track 0x1 head\n0 ? 1\n", "line 1: the layout line cannot be read"},
    };
    for (const Case &c : cases) {
        try {
            // The result is dropped because only the exception matters; returning at all is the
            // failure.
            TSectorMap::Parse(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EMapError &e) {
            // The full text is compared, so the line number and the wording are both part of what
            // Parse must keep.
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}
