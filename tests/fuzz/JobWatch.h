// SPDX-License-Identifier: MIT
#pragma once
// A job host that records what one step did, and a shadow of the job that checks every step
// against the plan it was armed with: the commands in order, the sectors at their offsets,
// "Ok" only for a display that reads, and counters that never run past the end. It reads the
// drive's answers its own way (AnswerModel.h) and follows the step backs the engine's wiring
// makes (PromptWiring.h).

#include "AnswerModel.h"
#include "PromptWiring.h"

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

class TJobWatch : public TPromptWiring::TObserver {
public:
    // The job has just been armed from plan (a write job with its source bytes).
    TJobWatch(const TJobState &job, const TJobPlan &plan);

    // Before the receive rules see a chunk.
    void ChunkArrives(std::string_view raw);
    // The receive rules found a prompt: kind says whether it ends the answer to the item sent
    // last or came before its echo. Before the wiring does anything with it.
    void PromptArrives(TAnswerModel::TEvent kind);
    void BeforeStep(const TJobState &job, const std::string &replyText);
    void AfterStep(const TJobState &job, const std::string &replyText, const TRecordingHost &host);
    // The step raised std::runtime_error; only a write may, when the drive refused its last
    // item or when it runs out of source bytes.
    void StepThrew(const TJobState &job, const TRecordingHost &host);
    // After the receive rules are done with a chunk (also when a step raised).
    void AfterChunk(const TJobState &job);

    void Expected(const std::string &echo, bool probe) override;
    void SteppedBack(const TStepBack &back, bool heardWrong) override;

    // Every track file the job has written to.
    const std::set<std::string> &Files() const { return files_; }

private:
    struct Position {
        std::int64_t Track = 0, Sector = 0;
        bool operator==(const Position &) const = default;
    };

    void AfterReadStep(const TJobState &job, const std::string &replyText, const TRecordingHost &host);
    void AfterWriteStep(const TJobState &job, const TRecordingHost &host);
    void CheckVerdict(const TRecordingHost &host);
    void CheckStoredSector() const;
    void CheckEnd(const TJobState &job, const TRecordingHost &host, const std::string &message) const;
    void Advance(); // the next sector of the range
    void GoBack();  // the sector before
    std::string SeekCommand(std::int64_t track) const;

    const TJobState &job_;
    int mode_;
    std::int64_t head_, firstTrack_, firstSector_, endSector_;
    std::int64_t sectorsLeft_;
    std::string bufferCmd_, uCmdArg_;
    std::int64_t byteCount_;
    std::string source_;

    Position next_;     // the sector the job reads or writes next
    Position inFlight_; // read: the sector whose read command went out last
    bool readInFlight_ = false; // read: and it is not stored yet
    bool stopped_ = false;      // a step failed and ended the job
    std::uint8_t stepBefore_ = 0;
    std::uint8_t stepNow_ = 1;  // the step the next prompt runs

    // The drive's answers: the chunk's bytes not read yet, and of the answer that ended last its
    // refusal and its bytes. Once a probe has found a drive that does not echo, the rules read
    // answers by the chunk's last bytes and the watch no longer knows them (answersKnown_).
    TAnswerModel model_;
    std::string_view pending_;
    bool answersKnown_ = true;
    std::string refusal_, body_;
    // Read: the first refusal among the answers to the current sector's items.
    std::string sectorRefusal_;
    // Read: a buffer display went out, and what storing its answer is to log and write.
    bool collecting_ = false;
    bool verdictKnown_ = false;
    std::string verdict_, dumpBytes_, dumpProblem_;
    bool dumpGood_ = false;
    std::string storeFile_;
    std::int64_t storeOffset_ = 0;
    std::int64_t badSectors_ = 0;
    std::set<std::string> files_;
    // Write: sectors whose "w" went out, those the drive had answered at the last step that
    // counts them, and data bytes sent of the current one.
    std::int64_t sectorsDone_ = 0;
    std::int64_t written_ = 0;
    std::int64_t dataSent_ = 0;
    // Step backs in a row to one sector.
    int stepBacks_ = 0;
    Position stepBackAt_ {0, -1};
};
