// SPDX-License-Identifier: MIT
#pragma once
// The drive's answer to the item a job sent last, and what ends it.
//
// The drive repeats each line it is sent, then answers, then shows its prompt: its level and
// '>' at the start of a line, with nothing after it until the next item. So an answer is the
// bytes after the echo of the line just sent, up to a '>' among the first kPromptColumn bytes of
// a line. Bytes before the echo (a late line of an earlier answer, a status line) are not part
// of it; a '>' in the echo, in a data row's column of characters or in a status line does not
// end it, and a dump's data rows begin with their offsets, so no row can. An item the drive does
// not repeat (the data mode's lone line feed and its closing carriage return, Ctrl-Z) is
// answered by the next prompt. A prompt that comes while the echo has not is no answer to the
// item sent last: the job is out of step with the drive.
//
// A drive that does not echo at all is found by a probe, the job's level command: its answer
// ends without a line. From then on its answers are taken as they come (unchecked): every byte
// is the answer's, and the receive rules find its prompts by the chunk's last bytes, as before
// answers were checked.
//
// The drive says no in words: the first line of the answer, the echo aside, that begins with
// the error marker is its refusal. Its prompt follows either way.

#include <cstddef>
#include <string>
#include <string_view>

class TDriveAnswer {
public:
    static constexpr const char *kDefaultMarker = "Error";
    // A '>' this far into a line or further is text, not the prompt.
    static constexpr std::size_t kPromptColumn = 8;
    // Enough of a line to quote it and to tell it from the echo; a dump row is cut, not stored.
    static constexpr std::size_t kLineKept = 200;

    enum class TEnd {
        None,   // the answer goes on past these bytes
        Prompt, // the answer to the item sent last ended at its prompt
        Stray,  // a prompt that ends no answer to the item sent last: its echo has not come
    };
    struct TStep {
        std::size_t Used = 0;  // bytes taken: all of them, or up to and with the prompt
        TEnd End = TEnd::None;
        std::string_view Body; // the answer's own bytes among them, echo and '>' aside
    };

    // Compared without regard to case; empty turns the check off.
    void SetMarker(std::string marker);
    const std::string &Marker() const { return marker_; }

    // A new item went out: what arrives from now on may be its answer. command is the line sent,
    // empty for an item the drive does not echo. A probe's answer tells whether the drive echoes.
    void Expect(std::string command, bool probe = false);
    // Answers are checked until a probe finds a drive that does not echo; a job starts checked.
    void Check() { checked_ = true; }
    bool Checked() const { return checked_; }
    // True once after a probe found that the drive does not echo.
    bool TakeNoEcho();

    // Bytes from the drive, in the order they came, up to the answer's end or the bytes' end.
    TStep Feed(std::string_view bytes);

    // The line the drive is to repeat first; empty for an item it does not echo.
    const std::string &Command() const { return echo_; }
    // The last line before the echo that was not the echo: what a stray prompt came after
    // (kLineKept bytes at most; empty when there was none).
    const std::string &Foreign() const { return foreign_; }

    // At the prompt: the error line of the answer so far (the unfinished line included), or
    // empty; the answer is forgotten either way and the next prompt answers an unechoed item.
    std::string TakeError();

private:
    bool AwaitsEcho() const { return checked_ && !echo_.empty() && !echoSeen_; }
    const char *FindPrompt(const char *from, const char *lineEnd) const;
    void Take(const char *from, const char *to);
    void EndLine();
    void NewLine();
    bool IsError(std::string_view line) const;

    std::string marker_ = kDefaultMarker;
    std::string echo_;
    bool echoSeen_ = false;
    bool probe_ = false;
    bool checked_ = true;
    bool noEcho_ = false;
    bool lineSeen_ = false;    // a line with text has ended since the item went out
    std::size_t lineLength_ = 0;
    bool lineIsEcho_ = true;   // the line so far is the start of the echo
    std::string line_;         // the line arriving, its first bytes only
    std::string error_;        // the first error line of this answer
    std::string foreign_;
};

// A line of the drive's for a message: in double quotes, control characters written visibly
// (\0, \r, \x1B), at most TDriveAnswer::kLineKept bytes of it.
std::string QuotedLine(std::string_view line);
