// SPDX-License-Identifier: MIT
#pragma once
// What the console does with each chunk the drive sends.

#include "transfer/DriveAnswer.h"

#include <string>
#include <string_view>

class TReceiveTarget {
public:
    virtual ~TReceiveTarget() = default;
    virtual int JobMode() const = 0;
    // True while a job step waits for a buffer display: the only time an answer's bytes are kept.
    virtual bool AwaitsDump() const = 0;
    // The answer to the running job's item sent last, which every byte is fed to.
    virtual TDriveAnswer &Answer() = 0;
    // The answer to the item sent last has ended at the drive's prompt.
    virtual void Raspred() = 0;
    // A prompt that answers none of the job's items (Answer().Foreign() is what came before it).
    virtual void StrayPrompt() = 0;
    // A chunk for the log, line feed rule applied.
    virtual void ShowReceived(std::string_view chunk) = 0;
};

class TReceiveRules {
public:
    // While a job runs, the chunk goes to the job's answer (transfer/DriveAnswer.h), which says
    // where an answer ends: each prompt it finds dispatches once, the rest of the chunk then
    // going to the next item's answer. replyText gets exactly the answer's bytes, its echo aside,
    // while the target awaits a dump; at any other time nothing will read them, so they are let
    // go and it stays small over hours of console use. A drive found not to echo keeps the rule
    // answers had before they were checked: a prompt counts only as one of the chunk's last two
    // bytes, the second test reading the job mode again since the first dispatch may have ended
    // the job.
    //
    // The log sees the chunk with a line feed behind a chunk-ending carriage return (when crlf
    // is set); that line feed is never stored, and when the drive's own line feed then begins
    // the next chunk the log does not show it twice.
    void Receive(std::string_view raw, bool crlf, std::string &replyText, TReceiveTarget &target);

private:
    bool lineFeedAdded_ = false;
};
