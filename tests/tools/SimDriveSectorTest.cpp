// SPDX-License-Identifier: MIT
// Sector reads and writes against the disk image, the buffer display's exact
// layout in both line-end modes, and the display faults.
#include "DriveFixture.h"
#include "DumpReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives the bytes as unsigned values, so that 0xFF compares as 255 with what `ReadDump` returns.
// `mid` cuts at the end of the data, so an address past the image yields fewer than 512 bytes.
std::vector<std::uint8_t> SectorOf(const QByteArray &image, int track, int head, int sector)
{
    const QByteArray bytes = image.mid(TestImage::offsetOf(track, head, sector), 512);
    return {bytes.begin(), bytes.end()};
}

class SectorRead : public ::testing::TestWithParam<bool> {};

TEST_P(SectorRead, DumpShowsTheImageBytesInTheDriveLayout)
{
    const bool crOnly = GetParam();
    const std::string eol = Eol(crOnly);
    TestImage image;
    QStringList args = image.args(7);
    if (crOnly)
        args << QStringLiteral("--cr-only");
    DriveUnderTest drive(args);

    // Hex addresses above 9, with the leading zeros the program sends.
    EXPECT_EQ(drive.ask("/2\r"), "/2" + eol + "2>");
    // The arguments are hex: 00011 is track 17, and 00A in the next command is sector 10. The read
    // fills the drive's buffer, and B0,0 then displays that buffer.
    EXPECT_EQ(drive.ask("s00011,2\r"), "s00011,2" + eol + "2>");
    EXPECT_EQ(drive.ask("r,00A,1\r"), "r,00A,1" + eol + "2>");
    const std::string dump = drive.ask("B0,0\r");

    const DumpReading reading = ReadDump(dump, crOnly);
    ASSERT_EQ(reading.problem, "") << ::testing::PrintToString(dump);
    const auto expected = SectorOf(ReadFile(image.path()), 0x11, 2, 0xA);
    EXPECT_EQ(reading.bytes, expected);
    // 4 bytes of command echo, the line end, then the 9 bytes of the title, checked here byte for
    // byte.
    EXPECT_EQ(dump.substr(0, 4 + eol.size() + 9), "B0,0" + eol + "Buffer0,0");

    // The bytes a transfer trips over are in every created sector.
    for (int special : {0, 10, 13, 26, int('>')})
        EXPECT_NE(std::find(expected.begin(), expected.end(), std::uint8_t(special)), expected.end()) << special;
}

INSTANTIATE_TEST_SUITE_P(SimDrive, SectorRead, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "CrOnly" : "CrLf"; });

// The seek comes before the data is entered, so the drive must keep its position through the
// change to level 1, data mode and the return to level 2.
TEST(SimDriveSectorWrite, WriteJobChangesExactlyThatSector)
{
    TestImage image;
    DriveUnderTest drive(image.args(3));
    const QByteArray before = ReadFile(image.path());
    const QByteArray data = MakeRandomBytes(512, 99);

    std::string sent;
    // Records each item as it is sent, so that `sent` can be compared with the simulator's own log
    // at the end.
    auto expectAnswer = [&](const std::string &item, const std::string &answer) {
        sent += item;
        EXPECT_EQ(drive.ask(item), answer) << ::testing::PrintToString(item);
    };
    expectAnswer("/2\r", "/2\r\n2>");
    expectAnswer("s0000A,1\r", "s0000A,1\r\n2>");
    expectAnswer("/1\r", "/1\r\n1>");
    expectAnswer("U0\r", "U0\r\n1>");
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The line feed goes between bytes, not before the first one; in data mode it is answered
        // by the prompt alone.
        if (i > 0)
            expectAnswer("\n", "1>");
        const auto byte = std::uint8_t(data[i]);
        // High digit first and in upper case, as data mode refuses lower case: 0x3E is sent as
        // "3E".
        const std::string pair {kHex[byte >> 4], kHex[byte & 0xF]};
        expectAnswer(pair + "\r", pair + "\r\n1>");
        // After one wrong answer the rest would probably be wrong too; stopping avoids up to a
        // thousand follow-on failures.
        if (HasFailure())
            return;
    }
    expectAnswer("\r", "\r\n1>");
    expectAnswer("/2\r", "/2\r\n2>");
    expectAnswer("w,00B,1\r", "w,00B,1\r\n2>");

    // The whole image is compared, so a byte changed in any other sector fails as well. The file
    // is read while the drive still runs, so the data must have reached it by the time the prompt
    // came.
    QByteArray expected = before;
    expected.replace(TestImage::offsetOf(0xA, 1, 0xB), 512, data);
    EXPECT_TRUE(ReadFile(image.path()) == expected) << "the image differs from the one expected";
    // The log is written before an item is handled, so it is complete here.
    EXPECT_EQ(drive.sim.received().toStdString(), sent);
}

// A write after a data mode that ended short would store new bytes over the old buffer's rest:
// the drive refuses it, and writes again once a read has filled the buffer.
TEST(SimDriveSectorWrite, WriteAfterAShortDataStreamIsRefused)
{
    TestImage image;
    DriveUnderTest drive(image.args(3));
    const QByteArray before = ReadFile(image.path());
    // Two bytes, 12 and 34, then the empty line that ends data mode: 2 of 512. The seek to track
    // 1, head 0 follows, so the write below has a position and can be refused only for the short
    // buffer.
    for (const char *item : {"/1\r", "U0\r", "12\r", "\n", "34\r", "\r", "/2\r", "s00001,0\r"})
        drive.ask(item);
    EXPECT_EQ(drive.ask("w,002,1\r"), "w,002,1\r\nError: data mode ended after 2 of 512 bytes\r\n2>");
    EXPECT_TRUE(ReadFile(image.path()) == before);

    // The read replaces the whole buffer with sector 3, so the write that follows copies sector 3
    // onto sector 2. The earlier seek still holds after the refusal.
    EXPECT_EQ(drive.ask("r,003,1\r"), "r,003,1\r\n2>");
    EXPECT_EQ(drive.ask("w,002,1\r"), "w,002,1\r\n2>");
    QByteArray expected = before;
    expected.replace(TestImage::offsetOf(1, 0, 2), 512, before.mid(TestImage::offsetOf(1, 0, 3), 512));
    EXPECT_TRUE(ReadFile(image.path()) == expected);
}

// A failing write stores nothing for as many writes as asked, then writes as any other; the
// buffer is filled by a read here.
TEST(SimDriveSectorWrite, FailingWriteStoresNothingUntilItsFailuresAreUsedUp)
{
    TestImage image;
    QStringList args = image.args(3);
    // Track 1, head 0, sector 2, and two failures: the same sector that the writes below address.
    args << QStringLiteral("--failing-write") << QStringLiteral("1,0,2,2");
    DriveUnderTest drive(args);
    const QByteArray before = ReadFile(image.path());
    for (const char *item : {"/2\r", "s00001,0\r", "r,003,1\r"})
        drive.ask(item);
    for (int failure = 0; failure < 2; ++failure)
        EXPECT_EQ(drive.ask("w,002,1\r"), "w,002,1\r\nError: disk I/O\r\n2>");
    EXPECT_TRUE(ReadFile(image.path()) == before);

    // No new seek or read comes before this third write, so the failures must have left both the
    // position and the buffer intact.
    EXPECT_EQ(drive.ask("w,002,1\r"), "w,002,1\r\n2>");
    QByteArray expected = before;
    expected.replace(TestImage::offsetOf(1, 0, 2), 512, before.mid(TestImage::offsetOf(1, 0, 3), 512));
    EXPECT_TRUE(ReadFile(image.path()) == expected);
}

struct DumpFaultCase {
    const char *name;
    QStringList args;
    std::vector<int> faulty; // which of three displays (1-based)
    bool isShort;            // else one corrupted digit
};

void PrintTo(const DumpFaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class DumpFault : public ::testing::TestWithParam<DumpFaultCase> {};

TEST_P(DumpFault, OnlyTheChosenDisplaysAreFaulty)
{
    const DumpFaultCase &c = GetParam();
    TestImage image;
    DriveUnderTest drive(image.args(11) + c.args);
    drive.ask("/2\r");
    drive.ask("s3,0\r");
    drive.ask("r,5,1\r");
    const auto expected = SectorOf(ReadFile(image.path()), 3, 0, 5);

    // All three displays show one buffer with no read between them, so any difference comes from
    // the display and not from the data.
    std::vector<std::string> dumps;
    for (int i = 0; i < 3; ++i)
        dumps.push_back(drive.ask("B0,0\r"));
    // An undamaged display to compare with. The loop keeps the last one it finds: display 3 when
    // only 2 is faulty, display 2 when 1 and 3 are.
    const std::string *clean = nullptr;
    for (int n = 1; n <= 3; ++n)
        if (std::find(c.faulty.begin(), c.faulty.end(), n) == c.faulty.end())
            clean = &dumps[std::size_t(n - 1)];
    // A case that names all three displays would leave nothing to compare with.
    ASSERT_NE(clean, nullptr);

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("display " + std::to_string(n));
        const std::string &dump = dumps[std::size_t(n - 1)];
        const bool faulty = std::find(c.faulty.begin(), c.faulty.end(), n) != c.faulty.end();
        if (!faulty) {
            const DumpReading reading = ReadDump(dump, false);
            EXPECT_EQ(reading.problem, "");
            EXPECT_EQ(reading.bytes, expected);
        } else if (c.isShort) {
            // The short display stops after the first half of the sector: 16 lines of 16 bytes,
            // 256 in all.
            const DumpReading reading = ReadDump(dump, false, 16);
            EXPECT_EQ(reading.problem, "");
            EXPECT_EQ(reading.bytes, std::vector<std::uint8_t>(expected.begin(), expected.begin() + 256));
        } else {
            // Equal length first, as the loop below indexes both texts by the same position.
            ASSERT_EQ(dump.size(), clean->size());
            std::vector<std::size_t> differ;
            for (std::size_t i = 0; i < dump.size(); ++i)
                if (dump[i] != (*clean)[i])
                    differ.push_back(i);
            ASSERT_EQ(differ.size(), 1u);
            EXPECT_EQ(dump[differ[0]], 'x');
            // 'x' is no hex digit, so the reader must report the damage and not return a wrong
            // byte.
            EXPECT_NE(ReadDump(dump, false).problem, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimDrive, DumpFault,
    ::testing::Values(DumpFaultCase {"CorruptSecond", {"--corrupt-dump", "2"}, {2}, false},
                      DumpFaultCase {"CorruptList", {"--corrupt-dump", "1,3"}, {1, 3}, false},
                      DumpFaultCase {"ShortFirst", {"--short-dump", "1"}, {1}, true}),
    [](const auto &info) { return std::string(info.param.name); });

class CharColumn : public ::testing::TestWithParam<bool> {};

// The column shows a '>' byte as '>' (so the display holds a '>' before its prompt) and CR as '.'.
TEST_P(CharColumn, LastDataLineShowsItsBytesAsCharacters)
{
    const bool crOnly = GetParam();
    const std::string eol = Eol(crOnly);
    TestImage image;
    // The offset of the first track past the last one is the size of the whole image.
    QByteArray disk = MakeRandomBytes(TestImage::offsetOf(TestImage::kTracks, 0, 0), 8);
    // The length is given because the bytes include 0x00, where a plain C string would end.
    const QByteArray lastLine("\x41\x3E\x0D\x0A\x00\x7E\x7F\x20\x80\xFF\x1A\x3E\x7A\x31\x2E\x09", 16);
    // 496 is 0x1F0, the start of the last of the 32 lines of 16 bytes in a 512-byte sector.
    disk.replace(TestImage::offsetOf(2, 1, 5) + 496, 16, lastLine);
    WriteFile(image.path(), disk);
    QStringList args = {QStringLiteral("--image"), image.path(), QStringLiteral("--geometry"),
                        QStringLiteral("%1,%2,%3").arg(TestImage::kTracks).arg(TestImage::kHeads).arg(TestImage::kSectors),
                        QStringLiteral("--char-column")};
    if (crOnly)
        args << QStringLiteral("--cr-only");
    DriveUnderTest drive(args);
    drive.ask("/2\r");
    drive.ask("s2,1\r");
    drive.ask("r,5,1\r");

    // Two blanks, then one character per byte: 41 gives 'A', 20 a blank, 7E '~', while 7F, 80 and
    // FF give '.'. The byte 2E is a real '.' and looks the same.
    const std::string column = "  A>...~. ...>z1..";
    // Both starts are 7 bytes long: with CR LF the line feed stands where the CR-only form has its
    // first zero.
    const std::string last = std::string(crOnly ? "0001F0:" : "\n001F0:")
                             + " 41 3E 0D 0A 00 7E 7F 20 80 FF 1A 3E 7A 31 2E 09" + column + eol + "2>";
    // The column holds '>' bytes, so waiting for a prompt could stop in the middle of the line;
    // the full last line is unambiguous.
    std::string dump = drive.askUntil("B0,0\r", last);
    ASSERT_TRUE(dump.ends_with(last));

    // Without the column it is the plain display: every other line as before.
    dump.erase(dump.size() - eol.size() - 2 - column.size(), column.size());
    // The erase above counts back from the end: with CR LF that is 2 for the line end, 2 for the
    // prompt and 18 for the column.
    const DumpReading reading = ReadDump(dump, crOnly);
    ASSERT_EQ(reading.problem, "") << ::testing::PrintToString(dump);
    EXPECT_EQ(reading.bytes, SectorOf(disk, 2, 1, 5));
}

INSTANTIATE_TEST_SUITE_P(SimDrive, CharColumn, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "CrOnly" : "CrLf"; });

TEST(SimDriveDumpFault, BlankDumpPutsAnEmptyLineBeforeTheTitle)
{
    // No image and no level change: the buffer can be displayed without either.
    DriveUnderTest drive({QStringLiteral("--blank-dump"), QStringLiteral("2")});
    const std::string first = drive.ask("B0,0\r");
    const std::string second = drive.ask("B0,0\r");
    const std::string third = drive.ask("B0,0\r");
    ASSERT_EQ(ReadDump(first, false).problem, "");
    // The third display equals the first, so the fault touches the chosen display only.
    EXPECT_EQ(third, first);
    std::string expected = first;
    // The empty line goes in after the 6 bytes of echo, ahead of the title; all other bytes must
    // match the first display.
    expected.insert(std::string("B0,0\r\n").size(), "\r\n");
    EXPECT_EQ(second, expected);
}

} // namespace
