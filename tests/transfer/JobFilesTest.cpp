#include "transfer/JobFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(JobFiles, TrackFileNamesPadHeadAndTrack)
{
    EXPECT_EQ(TrackFileName(0, 0), "00_0000.trk");
    EXPECT_EQ(TrackFileName(1, 0x1F4), "01_01F4.trk");
    EXPECT_EQ(TrackFileName(0, 0x12345), "00_12345.trk");
    EXPECT_EQ(TrackFileName(-1, 0), "FFFFFFFF_0000.trk");
}

TEST(JobFiles, AppendedBytesReachTheFileUnchangedAtOnce)
{
    const std::string path = testing::TempDir() + "append.trk";
    const std::string sector = std::string("\0\r\n\x1A>\xFF", 6) + std::string(506, 'A');
    TTrackFile file;
    file.Create(path);
    file.Append(sector);
    EXPECT_EQ(Contents(path), sector) << "flushed before Append returns";
    file.Append(sector);
    EXPECT_EQ(Contents(path), sector + sector);
    file.Close();
    file.Create(path);
    EXPECT_EQ(Contents(path), "") << "creating empties an existing file";
}

TEST(JobFiles, ErrorsNameTheFile)
{
    TTrackFile file;
    EXPECT_THROW(file.Append("x"), std::runtime_error);
    try {
        file.Create(testing::TempDir() + "no/such/dir/00_0000.trk");
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create track file"), std::string::npos) << e.what();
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
    const std::string path = testing::TempDir() + "source.bin";
    std::string bytes;
    for (int i = 0; i < 1024; ++i)
        bytes += static_cast<char>(i * 7);
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(LoadSourceFile(path), bytes);
}
