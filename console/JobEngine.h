// SPDX-License-Identifier: MIT
#pragma once
// The console and its job where the port's bytes arrive. Each chunk the drive sends is handled
// on the port's I/O thread: the receive rules, the dispatcher and the job's steps run there,
// and the next item goes out from there at once. The window only observes: what the log, the
// position fields and the boxes are to show is queued here and taken by the GUI thread at its
// own pace; the job never waits for it.
//
// One lock guards everything; every public call may come from any thread. The window sets a
// job up on its own thread (fields, questions, dialogs) and hands it over armed.

#include "console/JobPause.h"
#include "console/LogQueue.h"
#include "console/ReceivedRing.h"
#include "link/PortDevice.h"
#include "console/ReceiveRules.h"
#include "console/SectorFeed.h"
#include "console/SessionLog.h"
#include "transfer/JobEndText.h"
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TSerialLink;

// The job as it stands, copied under the lock.
struct TJobView {
    std::int32_t JobMode = JobModes::kIdle;
    std::uint8_t JobStep = 0;
    std::int32_t SectorsLeft = 0, SectorsPlanned = 0, SectorsStored = 0, ByteIndex = 0;
    bool StopRequested = false;
    std::string Marker;
    std::int64_t MsSinceGood = -1; // a read job: since its start or its last good sector
    bool SkipSame = false, VerifyWrites = false; // a write job's options
    // The latest script: the line the drive is answering, or was when it ended, of how many.
    std::int32_t ScriptAt = 0, ScriptCount = 0;
    std::int32_t SectorsWritten = 0, SectorsSame = 0, SectorsVerified = 0;
    // A read's pass under way, or the last: its retry pass (0 none) of how many, its phase
    // (TJobState::TReadPhase's PassPhase), and how long ago it began.
    std::int32_t RetryPass = 0, RetryPasses = 0;
    std::uint8_t Phase = 0;
    std::int64_t MsInPass = -1;
};

class TJobEngine : public TPortReceiver {
public:
    explicit TJobEngine(TSerialLink &link);
    ~TJobEngine() override;

    // Called when output is queued and the window has not taken it yet: once until the next
    // TakeOutput, on whichever thread queued it.
    void SetNotify(std::function<void()> notify);
    // Called with every text the log is given, as bytes, the moment it is given (tests and
    // tools that follow the log from outside).
    void SetLogTap(std::function<void(std::string_view)> tap);

    // The port's I/O thread: one chunk as read.
    void PortReceived(std::string_view chunk) override;

    // What the window has not shown yet, oldest first.
    std::deque<TLogSegment> TakeOutput();

    TJobView View() const;
    bool JobRunning() const;
    std::string ReplyText() const;

    // Set-up. EndJob closes a job's files and leaves it idle. Arm runs start on the job (a
    // set-up of transfer/JobSetup.h; none for Start without a command), then sends the drive
    // the level command and empties the log, all in one step so that no answer comes between.
    // A level command that cannot be sent ends the job again, its files closed, and its error
    // is raised. A note, when given, is the emptied log's first line.
    void EndJob();
    void Arm(const std::function<void(TJobState &)> &start, std::string bytesText, const std::string &note = {});

    // A command script (transfer/CommandScript.h), the job of its own that sends one line per
    // prompt and shows the drive's answers as the console does: the log names the script's file
    // (when there is one), its lines and how to stop it, then the first line goes out. Raises for
    // an empty script, and with the first line's write error, the script then idle. Only when no
    // job runs.
    void ArmScript(std::vector<TScriptLine> lines, const std::string &fileName = {});

    // A line the user typed, or Enter T's byte. False, and nothing sent, while a job that has
    // sent its first item runs: it would shift every later item by one. The log says so once.
    bool SendTyped(const QByteArray &bytes);

    // Stop Job: a drive that answers finishes what it is on; a silent one, or a closed port,
    // ends the job at once.
    void Stop();
    // Ends the job where it stands, files final (closing the window). The box that says how a
    // read or write ended says it stopped, or failed, or is left out (endBox false).
    void StopNow(bool endBox = true, bool failed = false);
    // Names a drive that has not answered a job for silenceMs, once per silence, and a read
    // without a good sector for each further noGoodMs.
    void Tick(int silenceMs, int noGoodMs = 60000);
    // The line was lost: a running job waits, sending nothing and taking no prompt, until
    // ResumeJob. The log says so. A script ends instead, the log naming the line it was on.
    // False when no job waits.
    bool PauseJob();
    // The port is open again: a paused job goes back to the start of its sector and wakes the
    // drive as Enter T and Start do (Ctrl-Z, then the level command); the prompt after them
    // runs that sector's seek. The log names the sector.
    void ResumeJob();
    bool JobPaused() const;

    // A picture of the read job's range: the whole of it when knownJob is not the latest read
    // job, else what changed since the last call; changes are kept from the first call until
    // StopWatchingSectors.
    TSectorUpdate TakeSectorUpdate(std::uint64_t knownJob);
    void StopWatchingSectors();

    // The last bytes received (64 KiB at most) from since on: fewer when older ones are gone.
    static constexpr std::size_t kReceivedKept = TReceivedRing::kKept;
    TReceivedBytes ReceivedSince(std::uint64_t since) const;

    // The log, from the window's side.
    void AppendLog(const std::string &text);
    void AppendLogLine(const std::string &text);
    void ShowReceived(std::string_view chunk);
    void ClearLog();

    void SetCrLf(bool on);
    // How the log names the way to stop a job: the window's menu command unless told otherwise.
    void SetStopHint(std::string hint);
    // Each line of the log from now on begins with the local time to the millisecond; the session
    // log, which has its own, is written without it.
    void SetShowTimes(bool on);
    std::string Marker() const;
    void SetMarker(std::string marker);

    // The session log, written as the log is given its text and as bytes go out.
    bool StartSessionLog(const QString &path, QString &error);
    bool StopSessionLog(QString &error);
    bool SessionLogActive() const;

private:
    // What the receive rules and the job's steps call, with the lock held.
    class THost;
    friend class THost;

    void Write(const QByteArray &bytes);
    // What the log showed of a text, for the session log; tap: the text also goes to the log
    // tap (the drive's own text does not).
    void Shown(QStringView shown, std::string_view text, bool tap);
    void Prompt();
    void Stray();
    void StepBackNow(const std::string &why, const std::string &drivesLine, bool heardWrong);
    // A read or write of kind mode has ended: the box saying how (text its first line), with its
    // sectors counted. Any other job's failure has a plain error box, its other endings none.
    void JobEnded(std::int32_t mode, TJobEnd end, const std::string &text);
    // Ends the job at once (Stop of a silent drive, StopNow); a failure to make the files final
    // is the way it ended, and failed says the caller has shown why it ends.
    void EndJobNow(bool endBox, bool failed);
    void Wake();
    void Armed();
    void ClearLogLocked();
    void SessionLogFailed();

    TSerialLink &link_;
    std::unique_ptr<THost> host_;
    mutable std::mutex lock_;
    std::function<void(std::string_view)> tap_;

    TJobState job_;
    std::string replyText_;
    TReceiveRules receiveRules_;
    bool crlf_ = true;
    std::string stopHint_ = "Tools > Stop Job (Ctrl+.)";
    std::string bytesText_ = "512";
    // While a job step runs, a box it shows is the end of its job, held until the step is over.
    bool inStep_ = false;
    std::optional<std::string> endVerdict_;
    bool itemSent_ = false;     // the running job has sent an item
    bool refusalLogged_ = false; // the log has said a typed line was not sent
    std::chrono::steady_clock::time_point lastPrompt_;
    bool silenceLogged_ = false;
    std::chrono::steady_clock::time_point noGoodSince_; // the last good sector the log went by
    std::int64_t noGoodLogged_ = 0;                      // noGoodMs periods the log has named since
    TJobPause pause_;

    TSectorFeed sectorFeed_;

    TReceivedRing received_;

    TLogQueue log_;
    TSessionLog sessionLog_;
};
