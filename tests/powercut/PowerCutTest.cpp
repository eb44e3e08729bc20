// SPDX-License-Identifier: MIT
// A power cut at every point of real read jobs. The job runner (tests/window/JobRunner.cpp) reads
// several tracks from the simulated drive, with bad dumps among them, while the file call
// recorder (FileCallRecorder.cpp) preloaded into it logs every call on the job's folder; the
// record is then replayed (CrashReplay.h) with a cut after each call: whatever a cut may leave,
// every map there claims only sectors whose bytes its track file holds on the disk (the image's
// bytes for a good one, zeros for a bad one), and no map that claimed sectors on the disk is
// left unreadable. The same records put out of
// order, as a commit that syncs too late would have made them, fail at some cut: the replay
// sees the faults it is there to see.
#include "CrashReplay.h"

#include "window/DiskFixture.h"
#include "transfer/SectorMap.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <iterator>
#include <set>

namespace {

constexpr int kTracks = 4, kHeads = 2, kSectors = 32;

// Tracks 1 to 3 of head 1, from sector 5 on the first: 27 + 32 + 32 sectors.
const QStringList kRange{"1", "3", "1", "5", "1F"};

// The jobs, each over the files the one before left: a fresh read with bad dumps, a resume that
// reads the bad sectors again into their places, and an overwrite of every file and map.
struct TJob {
    const char *name;
    const char *choice; // the answer to the question over existing files; "-" none
    QStringList faults; // the simulated drive's
};
const TJob kJobs[] = {
    {"fresh folder, bad dumps", "-", {"--corrupt-dump", "3", "--short-dump", "30", "--empty-dump", "60", "--garble-dump", "61"}},
    {"resumed over them", "Resume", {}},
    {"overwritten", "Overwrite", {"--short-dump", "40"}},
};
enum { kFresh, kResumed, kOverwritten };

struct TRecord {
    TFolder before, after; // the folder's track files and maps before the job and after it
    std::vector<TFileCall> calls;
};

// The descriptor each call works on was opened on this name; "" for a call without one.
std::vector<std::string> FdNames(const std::vector<TFileCall> &calls)
{
    std::map<int, std::string> open;
    std::vector<std::string> names;
    for (const TFileCall &call : calls) {
        using K = TFileCall::TKind;
        if (call.Kind == K::Open)
            open[call.Fd] = call.Name;
        const bool onFd = call.Kind != K::Rename && call.Kind != K::Unlink;
        names.push_back(onFd ? open[call.Fd] : std::string());
    }
    return names;
}

// The same calls, each open's descriptor given a number of its own: once calls move, a number
// the system gave again to a later open would lead them to the wrong file.
std::vector<TFileCall> UniqueFds(std::vector<TFileCall> calls)
{
    std::map<int, int> now; // the system's number -> its own
    int next = 1000;
    for (TFileCall &call : calls) {
        using K = TFileCall::TKind;
        if (call.Kind == K::Rename || call.Kind == K::Unlink)
            continue;
        if (call.Kind == K::Open)
            now[call.Fd] = next++;
        const auto it = now.find(call.Fd);
        if (it != now.end())
            call.Fd = it->second;
    }
    return calls;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsSync(const TFileCall &call)
{
    return call.Kind == TFileCall::TKind::Sync;
}

// The map whose rename a sync of this file comes before in a commit: "X.trk" -> "X.trk.map",
// "X.trk.map.tmp" -> "X.trk.map"; "" for any other name.
std::string MapRenamedAfter(const std::string &name)
{
    if (EndsWith(name, ".trk"))
        return name + ".map";
    if (EndsWith(name, ".trk.map.tmp"))
        return name.substr(0, name.size() - 4);
    return {};
}

// Each sync of a file that matches goes to just after the rename of the map it comes before,
// with a temporary map's close: the sync made after the rename instead of before it. The other
// calls in between (the other thread's) stay where they were.
std::vector<TFileCall> SyncAfterItsRename(const std::vector<TFileCall> &calls,
                                          const std::function<bool(const std::string &)> &fileOf)
{
    const std::vector<std::string> names = FdNames(calls);
    std::vector<TFileCall> out;
    std::map<std::string, std::vector<TFileCall>> held; // by the map whose rename releases them
    std::map<int, std::string> heldFds;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TFileCall &call = calls[i];
        if (!names[i].empty() && heldFds.count(call.Fd)) {
            held[heldFds[call.Fd]].push_back(call);
            if (call.Kind == TFileCall::TKind::Close)
                heldFds.erase(call.Fd);
            continue;
        }
        if (IsSync(call) && fileOf(names[i]) && !MapRenamedAfter(names[i]).empty()) {
            held[MapRenamedAfter(names[i])].push_back(call);
            if (EndsWith(names[i], ".tmp"))
                heldFds[call.Fd] = MapRenamedAfter(names[i]);
            continue;
        }
        out.push_back(call);
        if (call.Kind == TFileCall::TKind::Rename && held.count(call.To)) {
            out.insert(out.end(), held[call.To].begin(), held[call.To].end());
            held.erase(call.To);
            for (auto it = heldFds.begin(); it != heldFds.end();)
                it = it->second == call.To ? heldFds.erase(it) : std::next(it);
        }
    }
    for (const auto &[map, rest] : held)
        out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The folder's syncs between a track file's sync and the rename of its map, left out: the
// track file's name not on the disk before the first map that claims a sector of it.
std::vector<TFileCall> NoFolderSyncBeforeAClaim(const std::vector<TFileCall> &calls)
{
    const std::vector<std::string> names = FdNames(calls);
    std::vector<TFileCall> out;
    std::set<std::string> awaiting; // maps whose track file is synced and which are not renamed yet
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (IsSync(calls[i]) && EndsWith(names[i], ".trk"))
            awaiting.insert(MapRenamedAfter(names[i]));
        if (calls[i].Kind == TFileCall::TKind::Rename)
            awaiting.erase(calls[i].To);
        if (!(!awaiting.empty() && IsSync(calls[i]) && names[i] == "."))
            out.push_back(calls[i]);
    }
    return out;
}

// The folder's syncs between the rename of a track's fresh map and the emptying of its old
// track file, left out: the fresh map over an old one not on the disk before the old file is
// emptied.
std::vector<TFileCall> NoFolderSyncBeforeEmptying(const std::vector<TFileCall> &calls)
{
    const std::vector<std::string> names = FdNames(calls);
    std::set<std::size_t> dropped;
    std::map<std::string, std::size_t> lastRename; // map -> where it was last renamed into place
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TFileCall &call = calls[i];
        if (call.Kind == TFileCall::TKind::Rename)
            lastRename[call.To] = i;
        // Emptied by its open, or by a truncation of a file opened as it was.
        const bool emptied = (call.Kind == TFileCall::TKind::Open && (call.Flags & O_TRUNC))
                             || (call.Kind == TFileCall::TKind::Truncate && call.Offset == 0);
        if (!emptied || !EndsWith(names[i], ".trk"))
            continue;
        const auto renamed = lastRename.find(names[i] + ".map");
        if (renamed == lastRename.end())
            continue;
        for (std::size_t j = renamed->second; j < i; ++j)
            if (IsSync(calls[j]) && names[j] == ".")
                dropped.insert(j);
    }
    std::vector<TFileCall> out;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (!dropped.count(i))
            out.push_back(calls[i]);
    return out;
}

class PowerCut : public TDiskFixture {
protected:
    PowerCut() : TDiskFixture(kTracks, kHeads, kSectors, 8642) {}

    // The track files, maps and temporary maps in the working folder.
    TFolder TrackFiles() const
    {
        TFolder folder;
        const QDir dir(work_.path());
        for (const QString &name : dir.entryList({"*.trk", "*.trk.map", "*.trk.map.tmp"}, QDir::Files))
            folder[name.toStdString()] = ReadFile(dir.filePath(name)).toStdString();
        return folder;
    }

    // Runs the job in the job runner, the recorder preloaded, over what the folder holds now.
    TRecord Record(const TJob &job)
    {
        TRecord record;
        record.before = TrackFiles();
        // Paced, so that the writer commits within tracks as well as between them.
        SimDrive drive(DriveArgs(job.faults + QStringList{"--baud", "2000000"}));
        QTemporaryDir logDir;
        EXPECT_TRUE(logDir.isValid());
        const QString log = logDir.filePath("calls.log");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString preload = env.value("LD_PRELOAD");
        env.insert("LD_PRELOAD", QStringLiteral(KORVANE_RECORDER_PATH) + (preload.isEmpty() ? "" : ":" + preload));
        env.insert("KORVANE_RECORD_FOLDER", work_.path());
        env.insert("KORVANE_RECORD_LOG", log);
        // Under AddressSanitizer the recorder comes before its runtime; the runner goes on anyway.
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.setWorkingDirectory(work_.path());
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.setStandardOutputFile(QProcess::nullDevice());
        runner.start(QStringLiteral(KORVANE_JOBRUNNER_PATH), QStringList{drive.portPath()} + kRange + QStringList{job.choice});
        EXPECT_TRUE(runner.waitForStarted()) << runner.errorString().toStdString();
        EXPECT_TRUE(runner.waitForFinished(180000));
        EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runner.exitCode(), 0);

        QFile file(log);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the recorder wrote no record";
        try {
            record.calls = ParseFileCalls(file.readAll().toStdString());
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        record.after = TrackFiles();
        return record;
    }

    // Every job of kJobs in turn, each over the files of the one before.
    std::vector<TRecord> RecordEveryJob()
    {
        std::vector<TRecord> records;
        for (const TJob &job : kJobs) {
            SCOPED_TRACE(job.name);
            records.push_back(Record(job));
        }
        return records;
    }

    // What is wrong with the folder: a sector a map holds as read whose bytes its track file
    // does not hold, or a map that cannot be read where a map of that name claimed sectors on
    // the disk before (claimed): what the job had made to last is gone. A map that never claimed
    // a sector is safe whatever is left of it. Empty when nothing is wrong.
    std::string Violation(const TFolder &folder, const std::set<std::string> &claimed) const
    {
        for (const auto &[name, content] : folder) {
            if (!EndsWith(name, ".trk.map"))
                continue;
            TSectorMap map;
            try {
                map = TSectorMap::Parse(content);
            } catch (const EMapError &e) {
                if (!claimed.count(name))
                    continue;
                return name + " cannot be read (" + e.what() + "), and a map of that name claimed sectors before";
            }
            const std::string trackName = name.substr(0, name.size() - 4);
            const auto track = folder.find(trackName);
            const TMapLayout &layout = map.Layout();
            for (std::int64_t s = 0; s < map.Sectors(); ++s) {
                const char status = map.Status(s);
                if (status != TSectorMap::kGood && !TSectorMap::Failed(status))
                    continue;
                const std::string what = name + " holds sector " + std::to_string(s) + " as "
                                         + (status == TSectorMap::kGood ? "good" : "bad") + ", and ";
                if (track == folder.end())
                    return what + trackName + " is not there";
                const std::string expected =
                    status == TSectorMap::kGood
                        ? Sectors(layout.Track, layout.Head, layout.FirstSector + int(s), 1).toStdString()
                        : std::string(512, '\0');
                const std::size_t at = std::size_t(s) * 512;
                if (track->second.size() < at + 512 || track->second.compare(at, 512, expected) != 0)
                    return what + trackName + " does not hold its bytes";
            }
        }
        return {};
    }

    // The first cut of the record at which some folder it may leave breaks the rule, described;
    // empty when there is none. survivors counts the folders checked.
    std::string FirstViolation(const TFolder &before, const std::vector<TFileCall> &calls, std::size_t &survivors) const
    {
        std::set<std::string> claimed = ClaimingMaps(before);
        const std::vector<std::string> names = FdNames(calls);
        std::string found;
        for (std::size_t cut = 0; cut <= calls.size() && found.empty(); ++cut) {
            // Once the folder is synced, the maps it names are the disk's.
            if (cut > 0 && IsSync(calls[cut - 1]) && names[cut - 1] == ".") {
                const std::vector<TFileCall> done(calls.begin(), calls.begin() + std::ptrdiff_t(cut));
                const std::set<std::string> now = ClaimingMaps(FolderAfter(before, done));
                claimed.insert(now.begin(), now.end());
            }
            survivors += ForEachSurvivor(before, calls, cut, [&](const TFolder &folder, const auto &describe) {
                const std::string violation = Violation(folder, claimed);
                if (!violation.empty())
                    found = describe() + ": " + violation;
                return violation.empty();
            });
        }
        return found;
    }

    // The maps of the folder that hold some sector as read.
    static std::set<std::string> ClaimingMaps(const TFolder &folder)
    {
        std::set<std::string> claiming;
        for (const auto &[name, content] : folder) {
            if (!EndsWith(name, ".trk.map"))
                continue;
            try {
                const TSectorMap map = TSectorMap::Parse(content);
                if (map.Count(TSectorMap::kUntried, 0, map.Sectors()) < map.Sectors())
                    claiming.insert(name);
            } catch (const EMapError &) {
            }
        }
        return claiming;
    }
};

// Which names two folders differ in, and how; empty when they are the same.
std::string Difference(const TFolder &expected, const TFolder &actual)
{
    std::string text;
    for (const auto &[name, content] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end())
            text += name + " missing; ";
        else if (it->second != content)
            text += name + " differs (" + std::to_string(it->second.size()) + " bytes, not "
                    + std::to_string(content.size()) + "); ";
    }
    for (const auto &[name, content] : actual)
        if (!expected.count(name))
            text += name + " too many; ";
    return text;
}

std::vector<std::string> Texts(const std::vector<TFileCall> &calls)
{
    std::vector<std::string> texts;
    for (const TFileCall &call : calls)
        texts.push_back(call.Text());
    return texts;
}

std::size_t Count(const std::vector<TFileCall> &calls, const std::vector<std::string> &names,
                  const std::function<bool(const TFileCall &, const std::string &)> &match)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        n += match(calls[i], names[i]);
    return n;
}

} // namespace

TEST_F(PowerCut, EveryCutOfRealReadJobsLeavesMapsThatClaimOnlyWhatIsOnTheDisk)
{
    const std::vector<TRecord> records = RecordEveryJob();
    ASSERT_EQ(records.size(), std::size(kJobs));
    std::size_t survivors = 0;
    for (std::size_t j = 0; j < records.size(); ++j) {
        SCOPED_TRACE(kJobs[j].name);
        const TRecord &record = records[j];
        // The record is whole: every call kept, it gives the files the job left.
        EXPECT_EQ(Difference(record.after, FolderAfter(record.before, record.calls)), "")
            << "the record misses some of the job's calls";
        const std::vector<std::string> names = FdNames(record.calls);
        EXPECT_GE(Count(record.calls, names, [](const TFileCall &c, const std::string &n) { return IsSync(c) && EndsWith(n, ".trk"); }),
                  3u) << "a track file synced at every track's end at least";
        EXPECT_GE(Count(record.calls, names, [](const TFileCall &c, const std::string &) {
                      return c.Kind == TFileCall::TKind::Rename && EndsWith(c.To, ".trk.map");
                  }),
                  4u);
        EXPECT_EQ(Violation(record.after, ClaimingMaps(record.after)), "") << "the files the job left";
        EXPECT_EQ(FirstViolation(record.before, record.calls, survivors), "");
    }
    // What the jobs did, so that the cuts above met every path: bad sectors kept, read again, and
    // the files emptied under old maps.
    const auto statuses = [](const TRecord &record, const std::string &map) {
        std::string text;
        const TSectorMap parsed = TSectorMap::Parse(record.after.at(map));
        for (std::int64_t s = 0; s < parsed.Sectors(); ++s)
            text += parsed.Status(s);
        return text;
    };
    EXPECT_NE(statuses(records[kFresh], "01_0001.trk.map").find('-'), std::string::npos);
    EXPECT_EQ(statuses(records[kResumed], "01_0001.trk.map"), std::string(27, '+'));
    EXPECT_EQ(statuses(records[kResumed], "01_0003.trk.map"), std::string(32, '+'));
    EXPECT_NE(statuses(records[kOverwritten], "01_0002.trk.map").find('-'), std::string::npos);
    RecordProperty("folders_checked", int(survivors));
}

// Each fault is one a commit could make, done to a real record: each must break the rule at some
// cut, or the replay above would pass faulty commits too.
TEST_F(PowerCut, CommitsOutOfOrderAreCaughtAtSomeCut)
{
    const std::vector<TRecord> records = RecordEveryJob();
    ASSERT_EQ(records.size(), std::size(kJobs));
    struct Fault {
        const char *name;
        std::size_t job;
        std::function<std::vector<TFileCall>(const std::vector<TFileCall> &)> make;
    };
    const Fault faults[] = {
        {"the track file synced after the map's rename", kFresh,
         [](const auto &calls) { return SyncAfterItsRename(calls, [](const std::string &n) { return EndsWith(n, ".trk"); }); }},
        {"the temporary map synced after its rename", kFresh,
         [](const auto &calls) { return SyncAfterItsRename(calls, [](const std::string &n) { return EndsWith(n, ".tmp"); }); }},
        {"a new track file's name not on the disk before a map claims its sectors", kFresh, NoFolderSyncBeforeAClaim},
        {"a map resumed the same way: its track file synced after the rename", kResumed,
         [](const auto &calls) { return SyncAfterItsRename(calls, [](const std::string &n) { return EndsWith(n, ".trk"); }); }},
        {"the fresh map not on the disk before the old track file is emptied", kOverwritten, NoFolderSyncBeforeEmptying},
    };
    int row = 0;
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        ++row;
        const TRecord &record = records[fault.job];
        const std::vector<TFileCall> calls = UniqueFds(record.calls);
        const std::vector<TFileCall> faulty = fault.make(calls);
        ASSERT_EQ(Difference(record.after, FolderAfter(record.before, faulty)), "")
            << "the same calls, only in another order or with fewer syncs";
        ASSERT_NE(Texts(faulty), Texts(calls)) << "the fault changes nothing in this record";
        std::size_t survivors = 0;
        const std::string found = FirstViolation(record.before, faulty, survivors);
        EXPECT_NE(found, "") << "no cut breaks the rule";
        RecordProperty("caught_" + std::to_string(row), found);
    }
}
