// The order of a read job's file writes, made visible by writes that fail: a sector map never
// gets ahead of its track file, and no track file is emptied before its new map is in place.
#include "transfer/HexCodec.h"
#include "transfer/JobSetup.h"
#include "transfer/ReadSequence.h"
#include "transfer/TrackOutput.h"

#include "common/MapCheck.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Host : TJobHost {
    std::string log;
    void SendCommand(const std::string &) override {}
    void SendRaw(const std::string &) override {}
    void AppendLog(const std::string &text) override { log += text; }
    void AppendLogLine(const std::string &text) override { log += text + "\r\n"; }
    void ShowPosition(const std::string &, const std::string &) override {}
    std::string BytesText() override { return "512"; }
    void ShowMessage(const std::string &) override {}
};

// The drive's answer to the buffer display for a sector of these bytes.
std::string Dump(const std::string &sector)
{
    std::string text = "B0,0\r\nBuffer0,0\r\nOffs   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n";
    for (int line = 0; line < 32; ++line) {
        text += HexText(line * 16, 5) + ":";
        for (int i = 0; i < 16; ++i)
            text += " " + HexText(static_cast<unsigned char>(sector[line * 16 + i]), 2);
        text += "\r\n";
    }
    return text + "2>";
}

std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrackOutput : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        dir_ = fs::path(testing::TempDir()) / ("output-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    // The prompts of one sector up to its display, then the dump that stores it.
    void ReadSector(const std::string &bytes)
    {
        while (job_.JobStep != 4)
            ReadStep(job_, reply_, host_);
        reply_ = Dump(bytes);
        ReadStep(job_, reply_, host_);
    }

    fs::path previous_, dir_;
    TJobState job_;
    std::string reply_;
    Host host_;
};

} // namespace

TEST_F(TrackOutput, TrackFileIsNotEmptiedWhenItsNewMapCannotBeWritten)
{
    std::ofstream("00_0000.trk", std::ios::binary) << std::string(1024, 'k');
    fs::create_directory("00_0000.trk.map.tmp"); // where the new map would be written first
    try {
        StartRead(job_, PlanRead({"0", "0", "0", "0", "3", "512", "0"}));
        ADD_FAILURE() << "armed without a map";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("00_0000.trk.map.tmp"), std::string::npos) << e.what();
    }
    EXPECT_EQ(job_.JobMode, 0);
    EXPECT_EQ(Contents("00_0000.trk"), std::string(1024, 'k'));
}

#ifndef _WIN32
TEST_F(TrackOutput, MapNeverClaimsASectorWhoseBytesDidNotReachTheFile)
{
    StartRead(job_, PlanRead({"0", "0", "0", "0", "3", "512", "0"}));
    const std::string a(512, 'a'), b(512, 'b'), c(512, 'c');
    ReadSector(a);
    ReadSector(b);

    // Files of this process may grow to two sectors, no more: the third sector's bytes fail.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(ReadSector(c), std::runtime_error);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(Contents("00_0000.trk"), a + b);
    ExpectMap(QString::fromStdString((dir_ / "00_0000.trk.map").string()), {}, {2, 3});
    EXPECT_EQ(job_.SectorsLeft, 2) << "the sector is still due";
    EXPECT_EQ(job_.JobStep, 4);

    ReadStep(job_, reply_, host_); // the next prompt stores it after all
    EXPECT_EQ(Contents("00_0000.trk"), a + b + c);
    ExpectMap(QString::fromStdString((dir_ / "00_0000.trk.map").string()), {}, {3});
    EXPECT_EQ(job_.SectorsLeft, 1);
    int ok = 0;
    for (std::size_t at = host_.log.find("Ok\r\n"); at != std::string::npos; at = host_.log.find("Ok\r\n", at + 1))
        ++ok;
    EXPECT_EQ(ok, 3) << "logged once stored, not before";
}
#endif
