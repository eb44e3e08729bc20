// SPDX-License-Identifier: MIT
#pragma once
// What the log, the position fields and the boxes are to show, queued in order until the window
// takes it: the drive's bytes decoded, each line headed by its time when asked, and whole lines
// held back while a progress line is unfinished. The engine owns one and calls it under its lock;
// what each text appended showed goes to the engine's callback (the session log, the log tap).

#include "console/LogText.h"

#include <QString>
#include <QStringView>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the window shows next, in order: the log text, then the position fields, then a box
// (if any), before the next segment.
struct TLogSegment {
    enum class TBox { None, Message, Error };
    QString Log;
    bool HasPosition = false;
    std::string Track, Sector;
    TBox Box = TBox::None;
    QString BoxText;
    bool SessionLogStopped = false; // the box says the session log could not be written
    // The box at the end of a read or write job: titled after the job, its text how the job
    // ended, its detail the job's sectors by what became of them.
    bool JobEnd = false;
    QString BoxTitle, BoxDetail;
};

class TLogQueue {
public:
    // Called for each text appended: shown is what the log showed of it (without the times),
    // tap whether the text is the log's own rather than the drive's.
    using TShown = std::function<void(QStringView shown, std::string_view text, bool tap)>;
    explicit TLogQueue(TShown shown);

    // Called when output is queued and not taken yet: once until the next Take.
    void SetNotify(std::function<void()> notify);
    void SetShowTimes(bool on);
    // While on, a whole line waits for the end of an unfinished one.
    void SetDeferLines(bool on);

    // Text for the log, as bytes.
    void Log(std::string_view text, bool tap);
    // A whole line: it starts a line of its own when the log's last line is unfinished.
    void LogLine(const std::string &text);
    void ShowPosition(const std::string &track, const std::string &sector);
    void PushBox(TLogSegment::TBox box, const QString &text, bool sessionLogStopped = false);
    void PushJobEnd(TLogSegment::TBox box, const QString &title, const QString &text, const QString &detail);
    // Empties the log text still queued; positions and boxes stay.
    void Clear();

    // What the window has not shown yet, oldest first.
    std::deque<TLogSegment> Take();

private:
    void LogTimed(std::string_view text, bool tap);
    void LogHeldLines();
    TLogSegment &Open();
    void Notify();

    TShown shown_;
    std::function<void()> notify_;
    bool notified_ = false;
    TLogDecoder decoder_;
    bool lineOpen_ = false;   // the log's last line is not finished
    bool deferLines_ = false; // a whole line now waits for the end of an unfinished one
    std::vector<std::string> heldLines_;
    bool showTimes_ = false;
    std::deque<TLogSegment> output_;
};
