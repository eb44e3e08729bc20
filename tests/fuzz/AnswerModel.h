// SPDX-License-Identifier: MIT
#pragma once
// The drive's answers read the watch's own way, a byte at a time, by the rules the receive side
// keeps (transfer/DriveAnswer.h): the drive repeats the line it was sent, answers, and shows its
// prompt, a '>' among a line's first 8 bytes. Bytes before the echo are no part of the answer,
// and a prompt among them is a stray one; a '>' that continues the echo is the echo's. The
// answer's first line that begins with "Error" (any case, after blanks) is its refusal. A probe
// answered by a prompt with no line before it finds a drive that does not echo: from then on the
// model reads nothing (Checked() false).

#include <string>
#include <string_view>

class TAnswerModel {
public:
    enum class TEvent { None, Prompt, Stray };

    // The item just sent: the drive is to repeat echo first (empty: nothing to repeat).
    void Expect(std::string echo, bool probe = false);
    bool Checked() const { return checked_; }

    // Takes bytes from the front of bytes up to and with the next prompt; None when they ran out
    // first (or the model no longer reads).
    TEvent Next(std::string_view &bytes);

    // The answer so far: its bytes after the echo's line end, prompts' '>' aside.
    const std::string &Body() const { return body_; }
    const std::string &Refusal() const { return refusal_; }
    // The last line before the echo that was not the echo.
    const std::string &Foreign() const { return foreign_; }

private:
    bool AwaitsEcho() const { return !echo_.empty() && !echoSeen_; }
    bool ContinuesEcho(char c) const;
    void NoteRefusal();

    bool checked_ = true;
    std::string echo_;
    bool echoSeen_ = false, probe_ = false;
    bool lineSeen_ = false; // a line with text, not the echo, ended before the echo came
    std::string line_;
    std::string body_, refusal_, foreign_;
};
