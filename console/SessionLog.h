// SPDX-License-Identifier: MIT
#pragma once
// The console session written to a text file as it happens: the log pane's text line by line
// and every line sent to the drive, each line headed by the local time. A line goes to the
// file the moment it is whole, so a crash loses at most the line still being received; the
// file is appended to, never truncated. Plain Qt Core, no widgets.
//
// A line in the file: "2024-06-11 14:03:22.125 log  2>hello", where the tag is
//   log   a line of the log pane (the drive's text, or a job's progress during a job)
//   sent  a line sent to the drive (a write without a line end is a line of its own)
//   time  how long a read job's sector took, from its seek to its dump
//   ----  the log's own notes: started, stopped
// Text shows as the pane shows it: code page 437 glyphs, in UTF-8.

#include "console/LogText.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringView>
#include <functional>
#include <string_view>

class TSessionLog {
public:
    using TClock = std::function<QDateTime()>;
    explicit TSessionLog(TClock clock = &QDateTime::currentDateTime);
    ~TSessionLog(); // stops
    TSessionLog(const TSessionLog &) = delete;
    TSessionLog &operator=(const TSessionLog &) = delete;

    // Opens the file for appending and notes the start. False, not logging, with Error() set.
    bool Start(const QString &path);
    // Writes the open pane line and a last note, closes. False when that could not be written.
    bool Stop();
    bool Active() const { return file_.isOpen(); }

    // Each gives false when the file could not be written, and logging has then stopped;
    // true when it was written or nothing is being logged.
    // Text just given to the pane, line ends as '\n'.
    bool Shown(QStringView text);
    // The pane was emptied: its open line ends here.
    bool Cleared();
    // Bytes just written to the port.
    bool Sent(std::string_view bytes);
    // How long a job's sector took, on a line of its own.
    bool Timed(QStringView text);

    // Why the last call failed, for the user as it stands.
    QString Error() const { return error_; }

private:
    bool WriteLine(QStringView tag, QStringView text);

    TClock clock_;
    QFile file_;
    QString error_;
    QString shownOpen_; // the pane's line not yet ended
    QString sent_;      // the sent bytes as text, split at once
    TLogDecoder sentDecoder_;
};
