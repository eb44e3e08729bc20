#pragma once
// What the console does with each chunk the drive sends.

#include <string>
#include <string_view>

class TReceiveTarget {
public:
    virtual ~TReceiveTarget() = default;
    virtual int JobMode() const = 0;
    // True while a read job waits for the dump its buffer display asked for: the only time
    // the received text is ever read.
    virtual bool AwaitsDump() const = 0;
    // Bytes the drive sent while a job runs, as they came: the answer to the job's last item.
    virtual void AnswerReceived(std::string_view raw) = 0;
    // One prompt for the running job.
    virtual void Raspred() = 0;
    // A chunk for the log, line feed rule applied.
    virtual void ShowReceived(std::string_view chunk) = 0;
};

class TReceiveRules {
public:
    // replyText gets exactly the bytes the drive sent while the target awaits a dump; at any
    // other time nothing will read them, so they are let go and it stays small over hours of
    // console use. The log and the prompt test see the
    // chunk with a line feed behind a chunk-ending carriage return (when crlf is set); that
    // line feed is never stored, since the read job counts its dump window in replyText, and
    // when the drive's own line feed then begins the next chunk the log does not show it twice.
    // A prompt counts only as one of the chunk's last two bytes; the second test reads the job
    // mode again, since the first dispatch may have ended the job.
    void Receive(std::string_view raw, bool crlf, std::string &replyText, TReceiveTarget &target);

private:
    bool lineFeedAdded_ = false;
};
