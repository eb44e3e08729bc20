// SPDX-License-Identifier: MIT
// The track writer: what a commit puts on disk, a map that never names a sector its file does not
// hold while sectors stream in, files final whenever a wait returns, and failures on the writer's
// thread ending the job through the prompt or the wait that meets them, naming the file.
#include "ReadDriver.h"

#include "common/BusyFile.h"

#include "console/TrackFileLock.h"

#include "transfer/JobSetup.h"
#include "transfer/TrackOutput.h"
#include "transfer/TrackWriter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

using TrackWriter = TOwnFolder;

// The map file as the job wrote it; a map that cannot be read fails the test.
TSectorMap MapOnDisk(const std::string &trackFile)
{
    try {
        return TSectorMap::Parse(Contents(MapFileName(trackFile)));
    } catch (const EMapError &e) {
        ADD_FAILURE() << MapFileName(trackFile) << ": " << e.what();
        return {};
    }
}

std::string Statuses(const TSectorMap &map)
{
    std::string text;
    for (std::int64_t i = 0; i < map.Sectors(); ++i)
        text += map.Status(i);
    return text;
}

// Read with the program's own parser, not ddrescue's tools: a child process started by
// QProcess leaves ThreadSanitizer seeing races in every thread started after it.
void ExpectMapOf(const std::string &trackFile, const std::string &statuses)
{
    EXPECT_EQ(Statuses(MapOnDisk(trackFile)), statuses) << trackFile;
}

} // namespace

TEST_F(TrackWriter, CommitPutsEveryStoredSectorInFileAndMapAndFinishClosesTheTrack)
{
    TTrackWriter writer;
    writer.OpenTrack("00_0005.trk", TSectorMap({5, 0, 2}, 6), false);
    ASSERT_TRUE(writer.WaitCommitted());
    EXPECT_EQ(Contents("00_0005.trk"), "") << "a fresh track's file is there, empty, once set up";
    ExpectMapOf("00_0005.trk", "??????");

    writer.StoreSector(0, SectorBytes(0), TSectorMap::kGood);
    writer.StoreSector(1, std::string(512, '\0'), TSectorMap::kBad);
    writer.StoreSector(3, SectorBytes(3), TSectorMap::kGood); // sector 2 left for later
    ASSERT_TRUE(writer.WaitSectorStored());
    EXPECT_EQ(Contents("00_0005.trk").substr(3 * 512), SectorBytes(3)) << "in the file once the wait returns";
    ASSERT_TRUE(writer.WaitCommitted());
    EXPECT_EQ(Contents("00_0005.trk"), SectorBytes(0) + std::string(512, '\0') + std::string(512, '\0') + SectorBytes(3))
        << "each sector at its own offset, a gap as zero bytes";
    ExpectMapOf("00_0005.trk", "+-?+??");
    EXPECT_EQ(MapOnDisk("00_0005.trk").Layout(), (TMapLayout{5, 0, 2}));

    // The next track: the one before is committed and closed first.
    writer.StoreSector(2, SectorBytes(2), TSectorMap::kGood);
    writer.OpenTrack("00_0006.trk", TSectorMap({6, 0, 0}, 2), false);
    writer.StoreSector(1, SectorBytes(61), TSectorMap::kGood);
    EXPECT_EQ(writer.FileName(), "00_0006.trk");
    EXPECT_TRUE(writer.IsOpen());
    const TTrackWriter::TOutcome outcome = writer.Finish();
    EXPECT_EQ(outcome.Failure, "");
    EXPECT_EQ(outcome.Lost, 0);
    EXPECT_FALSE(writer.IsOpen());
    ExpectMapOf("00_0005.trk", "+-++??");
    EXPECT_EQ(Contents("00_0005.trk").substr(2 * 512, 512), SectorBytes(2));
    ExpectMapOf("00_0006.trk", "?+");
    EXPECT_EQ(Contents("00_0006.trk"), std::string(512, '\0') + SectorBytes(61));

    // A resumed track keeps its bytes and goes on with the map it was given.
    TSectorMap resumed({5, 0, 2}, 6);
    resumed.Set(0, TSectorMap::kGood);
    resumed.Set(1, TSectorMap::kBad);
    resumed.Set(3, TSectorMap::kGood);
    resumed.Extend(8);
    writer.OpenTrack("00_0005.trk", resumed, true);
    writer.StoreSector(7, SectorBytes(7), TSectorMap::kGood);
    EXPECT_EQ(writer.Finish().Failure, "");
    ExpectMapOf("00_0005.trk", "+-?+???+");
    EXPECT_EQ(Contents("00_0005.trk"), SectorBytes(0) + std::string(512, '\0') + SectorBytes(2) + SectorBytes(3)
                                           + std::string(3 * 512, '\0') + SectorBytes(7));
    EXPECT_EQ(writer.Finish().Lost, 0) << "nothing queued since: nothing to wait for";
}

// Whenever the map on disk is read while sectors stream in, every sector it names as good is in
// the file already: the map is read first, the file after it.
TEST_F(TrackWriter, MapOnDiskNeverNamesASectorItsFileDoesNotHold)
{
#ifdef _WIN32
    GTEST_SKIP() << "a reader holding the map open makes Windows refuse or split its replace; reading it "
                    "while it is replaced needs the replace retried there";
#endif
    constexpr int kSectors = 400;
    TTrackWriter writer;
    writer.OpenTrack("00_0000.trk", TSectorMap({0, 0, 0}, kSectors), false);
    ASSERT_TRUE(writer.WaitCommitted());

    std::atomic<bool> done{false};
    std::atomic<int> looks{0}, midway{0};
    std::string problem;
    std::thread reader([&] {
        while (!done.load() && problem.empty()) {
            const std::string text = Contents("00_0000.trk.map");
            const std::string file = Contents("00_0000.trk");
            TSectorMap map;
            try {
                map = TSectorMap::Parse(text);
            } catch (const EMapError &e) {
                problem = std::string("a map read whole cannot be parsed: ") + e.what();
                break;
            }
            const std::int64_t good = map.Count(TSectorMap::kGood, 0, kSectors);
            for (std::int64_t s = 0; s < kSectors && problem.empty(); ++s)
                if (map.Status(s) == TSectorMap::kGood
                    && file.compare(static_cast<std::size_t>(s) * 512, 512, SectorBytes(static_cast<int>(s))) != 0)
                    problem = "the map names sector " + std::to_string(s) + " before the file holds it";
            ++looks;
            if (good > 0 && good < kSectors)
                ++midway;
        }
    });
    for (int s = 0; s < kSectors; ++s) {
        writer.StoreSector(s, SectorBytes(s), TSectorMap::kGood);
        if (s % 16 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // some batches small, some large
    }
    const TTrackWriter::TOutcome outcome = writer.Finish();
    done = true;
    reader.join();

    EXPECT_EQ(problem, "");
    EXPECT_GT(looks.load(), 0);
    RecordProperty("looks_mid_stream", midway.load());
    EXPECT_EQ(outcome.Failure, "");
    EXPECT_EQ(Statuses(MapOnDisk("00_0000.trk")), std::string(kSectors, '+'));
    EXPECT_EQ(Contents("00_0000.trk").size(), std::size_t{kSectors} * 512);
}

// However a read job ends, the files are final when the call that ends it returns.
TEST_F(TrackWriter, EveryEndOfAReadLeavesFinalFiles)
{
    struct Case {
        const char *name;
        int sectorsBefore; // read before the end
        std::function<void(TJobState &, std::string &, TReadHost &)> end;
        int stored;
    };
    const Case cases[] = {
        {"last sector", 3,
         [](TJobState &job, std::string &reply, TReadHost &host) {
             while (job.JobStep != 4)
                 Raspred(job, reply, host);
             reply = Dump(SectorBytes(3));
             Raspred(job, reply, host);
         },
         4},
        {"stop requested", 2,
         [](TJobState &job, std::string &reply, TReadHost &host) {
             RequestStop(job, host);
             Raspred(job, reply, host);
         },
         2},
        {"stop now", 2, [](TJobState &job, std::string &, TReadHost &host) { StopJobNow(job, host); }, 2},
        {"end job", 2, [](TJobState &job, std::string &, TReadHost &) { EndJob(job); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        job_ = TJobState();
        host_ = TReadHost();
        StartRead(job_, PlanRead({"0", "0", "0", "0", "3", "512", "0"}));
        for (int s = 0; s < c.sectorsBefore; ++s)
            ReadSector(SectorBytes(s));
        c.end(job_, reply_, host_);

        EXPECT_EQ(job_.JobMode, 0);
        EXPECT_FALSE(job_.TrackWriter.IsOpen());
        EXPECT_EQ(job_.SectorsStored, c.stored);
        std::string expected;
        for (int s = 0; s < c.stored; ++s)
            expected += SectorBytes(s);
        EXPECT_EQ(Contents("00_0000.trk"), expected);
        ExpectMapOf("00_0000.trk", std::string(c.stored, '+') + std::string(4 - c.stored, '?'));
        EXPECT_EQ(host_.messages, c.stored == 4 ? std::vector<std::string>{"Good read"} : std::vector<std::string>{});
    }
}

// The box that says how a read went comes only once its files are final. The writer commits
// right after the last sector's bytes, so a box shown too early would see the map a sector
// short only now and then: many short jobs.
TEST_F(TrackWriter, BoxComesOnceTheFilesAreFinal)
{
    std::vector<std::string> seen;
    host_.onMessage = [&](const std::string &text) {
        seen.push_back(text + ": " + Statuses(MapOnDisk("00_0000.trk")) + " "
                       + std::to_string(Contents("00_0000.trk").size()));
    };
    for (int job = 0; job < 30; ++job) {
        StartRead(job_, PlanRead({"0", "0", "0", "0", "0", "512", "0"}));
        ReadSector(SectorBytes(job));
        ASSERT_EQ(job_.JobMode, 0);
    }
    EXPECT_EQ(seen, std::vector<std::string>(30, "Good read: + 512"));
}

// The second track's map cannot be made: the writer fails at the track change, after the job
// has gone on. Whatever meets the failure first ends the job with it, naming the file; the first
// track's files are whole and final.
TEST_F(TrackWriter, FailureOnTheWritersThreadEndsTheJobWhereverItIsMet)
{
    struct Case {
        const char *name;
        bool waitForWriter; // the failure is there before the job's next call
        std::function<void(TJobState &, std::string &, TReadHost &)> meet;
        bool logsStop;
    };
    const Case cases[] = {
        {"next prompt", true, [](TJobState &job, std::string &reply, TReadHost &host) { Raspred(job, reply, host); },
         false},
        {"stop now", true, [](TJobState &job, std::string &, TReadHost &host) { StopJobNow(job, host); }, true},
        {"end job", true, [](TJobState &job, std::string &, TReadHost &) { EndJob(job); }, false},
        {"stop requested", true,
         [](TJobState &job, std::string &reply, TReadHost &host) {
             RequestStop(job, host);
             Raspred(job, reply, host);
         },
         false},
        // Prompts as they come: the job ends at the latest when it stores the next sector.
        {"prompts on", false,
         [](TJobState &job, std::string &reply, TReadHost &host) {
             for (int prompt = 0; prompt < 4 && job.JobMode != 0; ++prompt) {
                 if (job.JobStep == 4)
                     reply = Dump(SectorBytes(9));
                 Raspred(job, reply, host);
             }
         },
         false},
    };
    // The system's own words for a file that cannot be made where a folder stands.
    fs::create_directory("00_0001.trk.map.tmp");
    errno = 0;
    if (std::FILE *file = std::fopen("00_0001.trk.map.tmp", "wb"))
        std::fclose(file);
    const std::string expected = std::string("Cannot create 00_0001.trk.map.tmp: ") + std::strerror(errno)
                                 + "; the read job stopped with 2 sectors stored";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        job_ = TJobState();
        host_ = TReadHost();
        fs::remove_all("00_0000.trk");
        fs::create_directory("00_0001.trk.map.tmp");
        StartRead(job_, PlanRead({"0", "1", "0", "0", "1", "512", "0"}));
        ReadSector(SectorBytes(0));
        ReadSector(SectorBytes(1)); // the track change is queued, the seek of track 1 sent
        ASSERT_EQ(job_.JobMode, 1);
        if (c.waitForWriter) {
            EXPECT_FALSE(job_.TrackWriter.WaitCommitted());
        }
        const std::size_t sentBefore = host_.sent.size();
        std::string failure;
        try {
            c.meet(job_, reply_, host_);
            ADD_FAILURE() << "the failure went unreported";
        } catch (const std::runtime_error &e) {
            failure = e.what();
        }

        EXPECT_EQ(failure, expected);
        EXPECT_EQ(job_.JobMode, 0);
        if (c.waitForWriter) {
            EXPECT_EQ(host_.sent.size(), sentBefore) << "nothing goes out once the failure is known";
        }
        EXPECT_EQ(Count(host_.log, "Read stopped: 2 sectors stored\r\n"), c.logsStop ? 1 : 0) << host_.log;
        EXPECT_EQ(Contents("00_0000.trk"), SectorBytes(0) + SectorBytes(1));
        ExpectMapOf("00_0000.trk", "++");
        EXPECT_FALSE(fs::exists("00_0001.trk")) << "no file without its map";
        EXPECT_NO_THROW(EndJob(job_)) << "reported once";
        fs::remove("00_0001.trk.map.tmp");
    }
}

// Set-up waits for the writer: a first track that cannot be made raises from Start, the job
// idle; the next Start, once the way is clear, begins afresh.
TEST_F(TrackWriter, FirstTrackThatCannotBeMadeRaisesFromStart)
{
    struct Case {
        const char *blocked; // a folder where a file must go
        const char *says;    // the system's reason follows
    };
    const Case cases[] = {
        {"00_0000.trk.map.tmp", "Cannot create 00_0000.trk.map.tmp: "},
        {"00_0000.trk", "Cannot create track file 00_0000.trk: "},
    };
    const TJobPlan plan = PlanRead({"0", "0", "0", "0", "1", "512", "0"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blocked);
        fs::remove("00_0000.trk");
        fs::remove("00_0000.trk.map");
        ASSERT_TRUE(fs::create_directory(c.blocked));
        errno = 0;
        if (std::FILE *file = std::fopen(c.blocked, "wb"))
            std::fclose(file);
        const std::string reason = std::strerror(errno);
        try {
            StartRead(job_, plan);
            ADD_FAILURE() << "armed";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), c.says + reason);
        }
        EXPECT_EQ(job_.JobMode, 0);
        EXPECT_FALSE(job_.TrackWriter.IsOpen());
        fs::remove(c.blocked);

        StartRead(job_, plan);
        ASSERT_EQ(job_.JobMode, 1);
        ReadSector(SectorBytes(0));
        EndJob(job_);
        EXPECT_EQ(Contents("00_0000.trk"), SectorBytes(0));
        ExpectMapOf("00_0000.trk", "+?");
    }
}

// The track files' locks are taken on the writer's thread, the job's commands not waiting for
// them. One held by another job at a track change ends the job at its next prompt, naming the
// holder, with the track before final and the held track's files never touched; the other
// job's lock stays.
TEST_F(TrackWriter, TrackHeldByAnotherJobEndsTheReadAtTheTrackChange)
{
    job_.HoldTrackFile = HoldTrackFile;
    const std::shared_ptr<void> other = HoldTrackFile("00_0001.trk");
    StartRead(job_, PlanRead({"0", "1", "0", "0", "1", "512", "0"}));
    ASSERT_EQ(job_.JobMode, 1);
    EXPECT_TRUE(fs::exists("00_0000.trk.lock")) << "the first track's lock is there once Start returns";
    ReadSector(SectorBytes(0));
    ReadSector(SectorBytes(1)); // the track change is queued, the seek of track 1 sent
    ASSERT_EQ(job_.JobMode, 1);
    EXPECT_FALSE(job_.TrackWriter.WaitCommitted());
    std::string failure;
    try {
        Raspred(job_, reply_, host_);
        ADD_FAILURE() << "the refused lock went unreported";
    } catch (const std::runtime_error &e) {
        failure = e.what();
    }
    const std::string says = "The track file 00_0001.trk is being written by another job: process "
                             + std::to_string(QCoreApplication::applicationPid());
    EXPECT_EQ(failure.rfind(says, 0), 0u) << failure;
    EXPECT_NE(failure.find("; the read job stopped with 2 sectors stored"), std::string::npos) << failure;
    EXPECT_EQ(job_.JobMode, 0);
    EXPECT_EQ(Contents("00_0000.trk"), SectorBytes(0) + SectorBytes(1));
    ExpectMapOf("00_0000.trk", "++");
    EXPECT_FALSE(fs::exists("00_0001.trk"));
    EXPECT_FALSE(fs::exists("00_0001.trk.map"));
    EXPECT_FALSE(fs::exists("00_0000.trk.lock")) << "the job's own locks go with it";
    EXPECT_TRUE(fs::exists("00_0001.trk.lock"));
}

// A read over existing files that cannot open one for writing leaves it and its map as they
// were: the map recording its good sectors is not replaced by a fresh one first.
TEST_F(TrackWriter, TrackFileThatCannotBeOpenedKeepsItsMap)
{
    // 16 sectors; on Linux the busy file's program takes their place.
    std::FILE *file = std::fopen("00_0000.trk", "wb");
    ASSERT_NE(file, nullptr);
    const std::string sectors(16 * 512, 'K');
    ASSERT_EQ(std::fwrite(sectors.data(), 1, sectors.size(), file), sectors.size());
    std::fclose(file);
    const TBusyFile busy("00_0000.trk");
    if (!busy.Busy())
        GTEST_SKIP() << "this system lets a running program's file be written";
    const std::string bytes = Contents("00_0000.trk");
    ASSERT_GE(bytes.size(), 16u * 512);
    TSectorMap good({0, 0, 0}, 16);
    for (int i = 0; i < 16; ++i)
        good.Set(i, TSectorMap::kGood);
    ReplaceFile(MapFileName("00_0000.trk"), good.Format("00_0000.trk"));
    const std::string map = Contents("00_0000.trk.map");

    try {
        StartRead(job_, PlanRead({"0", "0", "0", "0", "F", "512", "0"}));
        ADD_FAILURE() << "armed";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create track file 00_0000.trk: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(job_.JobMode, 0);
    EXPECT_EQ(Contents("00_0000.trk.map"), map);
    EXPECT_EQ(Contents("00_0000.trk"), bytes);
    EXPECT_FALSE(fs::exists("00_0000.trk.map.tmp"));
}

// A moved job goes on writing where it was; the one moved from holds nothing.
TEST_F(TrackWriter, MovedJobGoesOnWithItsWriter)
{
    StartRead(job_, PlanRead({"0", "0", "0", "0", "3", "512", "0"}));
    ReadSector(SectorBytes(0));
    TJobState moved = std::move(job_);
    job_ = TJobState();
    EXPECT_FALSE(job_.TrackWriter.IsOpen());
    EXPECT_TRUE(moved.TrackWriter.IsOpen());
    while (moved.JobStep != 4)
        Raspred(moved, reply_, host_);
    reply_ = Dump(SectorBytes(1));
    Raspred(moved, reply_, host_);
    EndJob(moved);
    EXPECT_EQ(Contents("00_0000.trk"), SectorBytes(0) + SectorBytes(1));
    ExpectMapOf("00_0000.trk", "++??");
}

#ifdef __linux__
namespace {

int ThreadsOfThisProcess()
{
    int n = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace

// A sync that fails is a failed commit: the job ends naming the file and the reason, and no map
// claims what the sync did not cover. A file that is the null device takes every write and
// refuses every sync: the track file from the start, the temporary map once the fresh map, which
// claims nothing and waits for no disk, is there. With the syncs left out (the benchmark's
// switch) none is met at all.
TEST_F(TrackWriter, FailedSyncIsAFailedCommitAndNoneIsMadeWithTheSyncsLeftOut)
{
    struct Case {
        const char *name;
        const char *nullDevice; // the file made the null device
        bool durable;
        std::string failure;
        std::vector<std::string> messages;
        const char *map; // the map on disk afterwards
    };
    const std::string refused = std::strerror(EINVAL);
    const Case cases[] = {
        {"the track file's sync", "00_0000.trk", true,
         "Cannot sync track file 00_0000.trk: " + refused + "; the read job stopped with 0 sectors stored", {}, "?"},
        {"the temporary map's sync", "00_0000.trk.map.tmp", true,
         "Cannot sync 00_0000.trk.map.tmp: " + refused + "; the read job stopped with 0 sectors stored", {}, "?"},
        {"syncs left out", "00_0000.trk", false, "", {"Good read"}, "+"},
    };
    const TJobPlan plan = PlanRead({"0", "0", "0", "0", "0", "512", "0"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        job_ = TJobState();
        host_ = TReadHost();
        for (const char *name : {"00_0000.trk", "00_0000.trk.map", "00_0000.trk.map.tmp"})
            fs::remove(name);
        const bool trackFile = std::string(c.nullDevice) == "00_0000.trk";
        if (trackFile)
            fs::create_symlink("/dev/null", c.nullDevice);
        SetDurableCommits(c.durable);
        std::string failure;
        try {
            StartRead(job_, plan);
            if (!trackFile)
                fs::create_symlink("/dev/null", c.nullDevice);
            ReadSector(SectorBytes(0));
        } catch (const std::runtime_error &e) {
            failure = e.what();
        }
        SetDurableCommits(true);

        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(job_.JobMode, 0);
        EXPECT_EQ(host_.messages, c.messages);
        ExpectMapOf("00_0000.trk", c.map);
        EXPECT_FALSE(fs::exists(fs::symlink_status("00_0000.trk.map.tmp"))) << "no temporary map is left";
    }
}

// A job that never reads starts no thread, however many are made; a read starts one, which the
// next read reuses, and which ends with the job.
TEST_F(TrackWriter, ThreadStartsWithTheFirstTrackAndEndsWithTheJob)
{
    const int before = ThreadsOfThisProcess();
    for (int i = 0; i < 100; ++i) {
        TJobState idle;
        EndJob(idle);
        StartWrite(idle, PlanWrite({"0", "0", "0", "0", "0", "512", "0"}), std::string(512, 'w'));
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    // Counted from the read on: a sanitizer may start a thread of its own with the first one.
    int reading = 0;
    {
        TJobState job;
        StartRead(job, PlanRead({"0", "0", "0", "0", "1", "512", "0"}));
        reading = ThreadsOfThisProcess();
        EXPECT_GT(reading, before);
        EndJob(job);
        StartRead(job, PlanRead({"0", "0", "0", "0", "1", "512", "0"}));
        EXPECT_EQ(ThreadsOfThisProcess(), reading);
    }
    EXPECT_EQ(ThreadsOfThisProcess(), reading - 1);
}
#endif
