#pragma once
// A job host that records what one step did, and a shadow of the job that checks every step
// against the plan it was armed with: the commands in order, the sectors at their offsets,
// "Ok" only for a complete dump, and counters that never run past the end.

#include "transfer/JobHost.h"
#include "transfer/JobSetup.h"
#include "transfer/JobState.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TSent {
    bool Raw = false; // SendRaw rather than SendCommand
    std::string Text;
    bool operator==(const TSent &) const = default;
};

class TRecordingHost : public TJobHost {
public:
    std::vector<TSent> Sent;
    std::vector<std::string> Log;
    std::vector<std::string> Messages;
    std::string Track, Sector;

    void Forget()
    {
        Sent.clear();
        Log.clear();
        Messages.clear();
    }

    void SendCommand(const std::string &text) override { Sent.push_back({false, text}); }
    void SendRaw(const std::string &text) override { Sent.push_back({true, text}); }
    void AppendLog(const std::string &text) override { Log.push_back(text); }
    void AppendLogLine(const std::string &text) override { Log.push_back(text + "\r\n"); }
    void ShowPosition(const std::string &track, const std::string &sector) override
    {
        Track = track;
        Sector = sector;
    }
    std::string BytesText() override { return "512"; }
    void ShowMessage(const std::string &text) override { Messages.push_back(text); }
};

class TJobWatch {
public:
    // The job has just been armed from plan (a write job with its source bytes).
    TJobWatch(const TJobState &job, const TJobPlan &plan);

    // Before the receive rules see a chunk.
    void ChunkArrives(std::string_view raw);
    void BeforeStep(const TJobState &job, const std::string &replyText);
    void AfterStep(const TJobState &job, const std::string &replyText, const TRecordingHost &host);
    // The step raised std::runtime_error; only a write may, when the drive refused its last
    // item or when it runs out of source bytes.
    void StepThrew(const TJobState &job, const TRecordingHost &host) const;
    // After the receive rules are done with a chunk (also when a step raised).
    void AfterChunk(const TJobState &job) const;

    // Every track file the job has written to.
    const std::set<std::string> &Files() const { return files_; }

private:
    mutable bool stopped_ = false; // a step failed and ended the job
    struct Position {
        std::int64_t Track = 0, Sector = 0;
    };

    void AfterReadStep(const TJobState &job, const std::string &replyText, const TRecordingHost &host);
    void AfterWriteStep(const TJobState &job, const TRecordingHost &host);
    void CheckStoredSector() const;
    void CheckEnd(const TJobState &job, const TRecordingHost &host, const std::string &message) const;
    void Advance(); // the next sector of the range
    std::string SeekCommand(std::int64_t track) const;

    int mode_;
    std::int64_t head_, firstTrack_, firstSector_, endSector_;
    std::int64_t sectorsLeft_;
    std::string bufferCmd_, uCmdArg_;
    std::int64_t byteCount_;
    std::string source_;

    Position next_;     // the sector the job reads or writes next
    Position inFlight_; // read: the sector whose read command went out last

    std::uint8_t stepBefore_ = 0;
    // What the drive sent since the step before, the line that step sent (its echo), and the
    // first line of that answer that begins with the default error marker.
    std::string answer_;
    std::string echo_;
    std::string refusal_;
    // Read: the first refusal among the answers to the current sector's items.
    std::string sectorRefusal_;
    // Read: the bytes received since the buffer display went out, and that dump's verdict.
    bool collecting_ = false;
    std::string reply_;
    bool dumpGood_ = false;
    std::string dumpBytes_;
    std::string storeFile_;
    std::int64_t storeOffset_ = 0;
    std::int64_t badSectors_ = 0;
    std::set<std::string> files_;
    // Write: sectors finished and data bytes sent of the current one.
    std::int64_t sectorsDone_ = 0;
    std::int64_t dataSent_ = 0;
};
