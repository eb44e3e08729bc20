// SPDX-License-Identifier: MIT
#include "console/LogQueue.h"

#include <QTime>
#include <utility>

TLogQueue::TLogQueue(TShown shown) : shown_(std::move(shown)) {}

void TLogQueue::SetNotify(std::function<void()> notify)
{
    notify_ = std::move(notify);
}

void TLogQueue::SetShowTimes(bool on)
{
    showTimes_ = on;
}

void TLogQueue::SetDeferLines(bool on)
{
    deferLines_ = on;
}

std::deque<TLogSegment> TLogQueue::Take()
{
    // Lets the next queued text or box call notify_ again.
    notified_ = false;
    return std::exchange(output_, {});
}

void TLogQueue::Log(std::string_view text, bool tap)
{
    TLogSegment &segment = Open();
    if (showTimes_)
        return LogTimed(text, tap);
    const qsizetype from = segment.Log.size();
    decoder_.Append(text, segment.Log);
    // Bytes that decode to no new characters leave lineOpen_ as it was.
    if (segment.Log.size() > from)
        lineOpen_ = !segment.Log.endsWith(QLatin1Char('\n'));
    shown_(QStringView(segment.Log).sliced(from), text, tap);
    Notify();
    if (!lineOpen_)
        LogHeldLines();
}

// The same, each line that begins in the text headed by the time it began.
void TLogQueue::LogTimed(std::string_view text, bool tap)
{
    QString plain;
    decoder_.Append(text, plain);
    if (!plain.isEmpty()) {
        const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz "));
        TLogSegment &segment = Open();
        // With no line open, "ab\ncd" becomes stamp, "ab\n", stamp, "cd" and leaves lineOpen_
        // true, so a following "ef" continues that line without a stamp.
        for (qsizetype at = 0; at < plain.size();) {
            if (!lineOpen_)
                segment.Log += stamp;
            const qsizetype end = plain.indexOf(QLatin1Char('\n'), at);
            const qsizetype stop = end < 0 ? plain.size() : end + 1;
            segment.Log += QStringView(plain).sliced(at, stop - at);
            lineOpen_ = end < 0;
            at = stop;
        }
    }
    shown_(plain, text, tap);
    Notify();
    if (!lineOpen_)
        LogHeldLines();
}

void TLogQueue::LogLine(const std::string &text)
{
    if (deferLines_ && lineOpen_) {
        heldLines_.push_back(text);
        return;
    }
    // Lines held earlier go first, keeping their order when deferring has since been turned off.
    LogHeldLines();
    Log((lineOpen_ ? "\r\n" : "") + text + "\r\n", true);
}

// Lines held for the end of a progress line, once it has ended or before anything that comes
// after them.
void TLogQueue::LogHeldLines()
{
    // The list is emptied before the loop because Log calls back into this method once a line
    // ends; the nested call then finds nothing to repeat.
    for (const std::string &line : std::exchange(heldLines_, {}))
        Log((lineOpen_ ? "\r\n" : "") + line + "\r\n", true);
}

void TLogQueue::ShowPosition(const std::string &track, const std::string &sector)
{
    TLogSegment &segment = Open();
    segment.HasPosition = true;
    segment.Track = track; // short strings: no allocation on a job's every prompt
    segment.Sector = sector;
    Notify();
}

void TLogQueue::PushBox(TLogSegment::TBox box, const QString &text, bool sessionLogStopped)
{
    LogHeldLines();
    TLogSegment &segment = Open();
    segment.Box = box;
    segment.BoxText = text;
    segment.SessionLogStopped = sessionLogStopped;
    Notify();
}

void TLogQueue::PushJobEnd(TLogSegment::TBox box, const QString &title, const QString &text, const QString &detail)
{
    PushBox(box, text);
    // Open() would start a new segment after a box, so the one PushBox filled is taken from the
    // back.
    TLogSegment &segment = output_.back();
    segment.JobEnd = true;
    segment.BoxTitle = title;
    segment.BoxDetail = detail;
}

void TLogQueue::Clear()
{
    for (TLogSegment &segment : output_)
        segment.Log.clear();
    // The next text then starts a fresh line, with a stamp if times are on and no leading line
    // break.
    lineOpen_ = false;
    heldLines_.clear();
}

TLogSegment &TLogQueue::Open()
{
    // A box closes its segment, since the window shows it after that segment's log text; whatever
    // comes later needs a new one.
    if (output_.empty() || output_.back().Box != TLogSegment::TBox::None)
        output_.emplace_back();
    return output_.back();
}

void TLogQueue::Notify()
{
    // Without a callback the flag stays clear, so output queued before SetNotify does not use up
    // the one call.
    if (notified_ || !notify_)
        return;
    // Set before the call, so that a Take made during it is not overwritten.
    notified_ = true;
    notify_();
}
