// SPDX-License-Identifier: MIT
#include "transfer/JobFiles.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Checks the helpers that name, write, replace and load a job's files. The name tests are plain
// calls. The others work on real files in a scratch folder and read the result back here through a
// separate binary stream, so they see what the file holds and not what the writer believes it
// wrote. Binary mode keeps carriage returns, line feeds and 1A bytes as they are on Windows. A
// file that cannot be opened reads as empty text.
std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(JobFiles, TrackFileNamesPadHeadAndTrack)
{
    // The widths are minimums: 1F4 is padded to four digits, while 12345 keeps its five.
    EXPECT_EQ(TrackFileName(0, 0), "00_0000.trk");
    EXPECT_EQ(TrackFileName(1, 0x1F4), "01_01F4.trk");
    EXPECT_EQ(TrackFileName(0, 0x12345), "00_12345.trk");
    // A negative number is written as its unsigned 32-bit pattern, so -1 takes eight digits in
    // place of two.
    EXPECT_EQ(TrackFileName(-1, 0), "FFFFFFFF_0000.trk");
}

// A name read back gives the head and track it was made from; a number past 7FFFFFFF, which no
// job has, names no track file (it read as head -1).
TEST(JobFiles, TrackFileNamesReadBackOnlyAsAJobsNumbers)
{
    // Letter case does not matter when reading, but the padding does: 1_01F4.trk is refused
    // although its digits would give head 1.
    const struct {
        const char *name;
        bool read;
        std::int32_t head, track;
    } cases[] = {
        {"01_01F4.trk", true, 1, 0x1F4},
        {"01_01f4.TRK", true, 1, 0x1F4},
        {"7FFFFFFF_7FFFFFFF.trk", true, 0x7FFFFFFF, 0x7FFFFFFF},
        {"FFFFFFFF_0000.trk", false, 0, 0},
        {"00_80000000.trk", false, 0, 0},
        {"1_01F4.trk", false, 0, 0},
    };
    for (const auto &c : cases) {
        std::int32_t head = 0, track = 0;
        EXPECT_EQ(TrackOfFileName(c.name, head, track), c.read) << c.name;
        // The numbers are compared for accepted names alone; what a refused name leaves in them is
        // not fixed here.
        if (c.read) {
            EXPECT_EQ(std::make_pair(head, track), std::make_pair(c.head, c.track)) << c.name;
        }
    }
}

TEST(JobFiles, WrittenBytesReachTheFileUnchangedAtTheirOffsetAtOnce)
{
    const TScratchFolder folder;
    const std::string path = folder.File("write.trk");
    // The length 6 is given because the literal starts with a NUL, which would otherwise end it at
    // once. With 506 more bytes it makes one sector of 512.
    const std::string sector = std::string("\0\r\n\x1A>\xFF", 6) + std::string(506, 'A');
    TTrackFile file;
    file.Create(path);
    file.WriteAt(0, sector);
    // The file is still open for writing here, so this holds only if the bytes have already left
    // the writer's buffer.
    EXPECT_EQ(Contents(path), sector) << "flushed before WriteAt returns";
    // Offset 1024 skips bytes 512 to 1023, which nothing has written yet.
    file.WriteAt(2 * 512, sector);
    EXPECT_EQ(Contents(path), sector + std::string(512, '\0') + sector) << "a gap reads as zero bytes";
    file.WriteAt(0, sector);
    EXPECT_EQ(Contents(path).size(), 3 * 512u) << "writing again at an offset neither doubles nor shifts";
    file.Close();

    file.OpenExisting(path);
    // Fills the gap left above; the sectors on both sides must survive the reopening.
    file.WriteAt(512, std::string(512, 'B'));
    file.Close();
    EXPECT_EQ(Contents(path), sector + std::string(512, 'B') + sector) << "opening keeps the content";
    file.Create(path);
    EXPECT_EQ(Contents(path), "") << "creating empties an existing file";
}

TEST(JobFiles, ReplacedFileHoldsTheNewTextWholeAndNoTemporaryIsLeft)
{
    const TScratchFolder folder;
    const std::string path = folder.File("replace.map"), link = path + ".old";
    ReplaceFile(path, "old text\n");
    // create_hard_link throws if the name is taken, while remove accepts a missing file.
    std::filesystem::remove(link);
    // Both names now lead to the same file, so a rewrite in place would show through the link,
    // while a rename over path leaves the link on the old data.
    std::filesystem::create_hard_link(path, link);
    ReplaceFile(path, "new\n");
    EXPECT_EQ(Contents(path), "new\n");
    // Written in place, the old file would have been half old, half new while it was written.
    EXPECT_EQ(Contents(link), "old text\n") << "the new text is a file of its own, renamed over the old one";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove(link);
    try {
        ReplaceFile(testing::TempDir() + "no/such/dir/00_0000.trk.map", "x");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("00_0000.trk.map"), std::string::npos) << e.what();
    }
}

TEST(JobFiles, ErrorsNameTheFile)
{
    TTrackFile file;
    // Nothing has been opened yet, so the write must throw and not drop the bytes silently.
    EXPECT_THROW(file.WriteAt(0, "x"), std::runtime_error);
    try {
        file.Create(testing::TempDir() + "no/such/dir/00_0000.trk");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create track file"), std::string::npos) << e.what();
    }
    try {
        file.OpenExisting(testing::TempDir() + "missing.trk");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open track file"), std::string::npos) << e.what();
    }
    try {
        LoadSourceFile(testing::TempDir() + "missing.bin");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open source file"), std::string::npos) << e.what();
    }
}

TEST(JobFiles, SourceFileLoadsEveryByte)
{
    const TScratchFolder folder;
    const std::string path = folder.File("source.bin");
    std::string bytes;
    // 7 has no factor in common with 256, so 256 steps in a row give every byte value once and
    // 1024 give each four times.
    for (int i = 0; i < 1024; ++i)
        bytes += static_cast<char>(i * 7);
    // The temporary stream ends with this statement, which flushes and closes the file before it
    // is loaded.
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(LoadSourceFile(path), bytes);
}

// The file dialog hands any name the system has; on Windows a wide path reaches the file.
TEST(JobFiles, SourceFileWithANameBeyondAsciiLoads)
{
    const TScratchFolder folder;
    const std::filesystem::path dir = folder.Path() / u"Прошивка ü";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / u"сектор ✓.bin";
    const std::string bytes(600, '\x5A');
    std::ofstream(path, std::ios::binary) << bytes;
    // The path object itself is passed: on Windows path.string() would go through the narrow code
    // page, which may lack these characters.
    EXPECT_EQ(LoadSourceFile(path), bytes);
    std::filesystem::remove_all(dir);
}
