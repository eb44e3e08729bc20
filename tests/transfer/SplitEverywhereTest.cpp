// SPDX-License-Identifier: MIT
// The drive's answer to a buffer display split in two at every possible point, through the
// receive rules and the read step: the stored sector is the same every time.
#include "console/ReceiveRules.h"
#include "transfer/Dispatcher.h"
#include "transfer/HexCodec.h"
#include "transfer/JobSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

struct Host : TJobHost, TReceiveTarget {
    TJobState job;
    std::string reply;
    std::string log;
    void SendCommand(const std::string &) override {}
    void SendRaw(const std::string &) override {}
    void AppendLog(const std::string &text) override { log += text; }
    void AppendLogLine(const std::string &text) override { log += text + "\r\n"; }
    void ShowPosition(const std::string &, const std::string &) override {}
    std::string BytesText() override { return "512"; }
    void ShowMessage(const std::string &) override {}
    int JobMode() const override { return job.JobMode; }
    bool AwaitsDump() const override { return job.AwaitsDump(); }
    TDriveAnswer &Answer() override { return job.Answer; }
    void Raspred() override { ::Raspred(job, reply, *this); }
    void StrayPrompt() override { ++strays; }
    int strays = 0;
    void ShowReceived(std::string_view) override {}
};

std::string Dump(const std::string &sector, const std::string &eol)
{
    std::string text = "B0,0" + eol + "Buffer0,0" + eol + "Offs   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F" + eol;
    for (int line = 0; line < 32; ++line) {
        std::string prefix = HexText(line * 16, eol.size() == 2 ? 5 : 6) + ":";
        text += prefix;
        for (int i = 0; i < 16; ++i)
            text += " " + HexText(static_cast<unsigned char>(sector[line * 16 + i]), 2);
        text += eol;
    }
    return text + "2>";
}

// CTest runs each case in a process of its own, side by side, and other builds of the suite may
// run the same case at the same time: each works in a folder of its own, gone afterwards.
class TCaseFolder {
public:
    TCaseFolder()
        : previous_(std::filesystem::current_path()),
          dir_(std::filesystem::path(testing::TempDir())
               / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-"
                  + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~TCaseFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    std::filesystem::path previous_, dir_;
};

std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SplitEverywhere, EverySplitOfTheAnswerStoresTheSameSector)
{
    const TCaseFolder folder;
    std::string sector;
    for (int i = 0; i < 512; ++i)
        sector += static_cast<char>((i * 151 + 7) & 0xFF); // 0, CR, LF, 26 and '>' among them
    const TJobPlan plan = PlanRead({"0", "0", "0", "0", "1", "512", "0"});

    for (const std::string eol : {"\r\n", "\r"}) {
        const std::string answer = Dump(sector, eol);
        for (std::size_t split = 0; split <= answer.size(); ++split) {
            Host host;
            StartRead(host.job, plan);
            // The read of sector 0 and the display command have just gone out.
            host.job.CurSector = 1;
            host.job.JobStep = 4;
            host.job.Answer.Expect("B0,0");
            TReceiveRules rules;
            rules.Receive(answer.substr(0, split), true, host.reply, host);
            rules.Receive(answer.substr(split), true, host.reply, host);
            ASSERT_EQ(host.job.SectorsLeft, 1) << "split " << split << ": one prompt, one store";
            ASSERT_EQ(host.log.substr(0, 4), "Ok\r\n") << "split " << split;
            EndJob(host.job); // the files are final once the writer is done
            ASSERT_EQ(FileBytes("00_0000.trk"), sector) << "split " << split << (eol.size() == 1 ? " CR only" : "");
            std::remove("00_0000.trk");
            std::remove("00_0000.trk.map");
        }
    }
}

// The read refused, then the display of the buffer's stale contents, wherever the chunks end.
TEST(SplitEverywhere, AnErrorLineMakesTheSectorBadWhereverTheAnswerIsSplit)
{
    const TCaseFolder folder;
    const std::string sector(512, 'A');
    const TJobPlan plan = PlanRead({"0", "0", "0", "0", "1", "512", "0"});
    const std::string answer = "r,000,1\r\nError: no seek\r\n2>" + Dump(sector, "\r\n");
    for (std::size_t split = 0; split <= answer.size(); ++split) {
        Host host;
        StartRead(host.job, plan);
        host.job.CurSector = 0;
        host.job.JobStep = 2;
        host.job.Answer.Expect("s00000,0");
        host.Raspred(); // the seek answered: the read goes out
        TReceiveRules rules;
        host.log.clear();
        rules.Receive(answer.substr(0, split), true, host.reply, host);
        rules.Receive(answer.substr(split), true, host.reply, host);
        ASSERT_EQ(host.log.substr(0, 21), ".Bad Error: no seek\r\n") << "split " << split;
        ASSERT_EQ(host.strays, 0);
        ASSERT_EQ(host.job.BadSectors, 1);
        EndJob(host.job); // the files are final once the writer is done
        ASSERT_EQ(FileBytes("00_0000.trk"), std::string(512, '\0')) << "split " << split;
        std::remove("00_0000.trk");
        std::remove("00_0000.trk.map");
    }
}
