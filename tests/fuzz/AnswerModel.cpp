// SPDX-License-Identifier: MIT
#include "AnswerModel.h"

#include <cctype>
#include <utility>

namespace {

// Sorts the drive's bytes into echo, answer body, refusal and prompts. Expect starts each item and
// clears everything but checked_, so a model that has stopped reading stays stopped. Next keeps
// the unfinished line in line_ between calls, so an answer may arrive in chunks cut at any byte.
constexpr std::size_t kPromptColumn = 8;
constexpr std::size_t kLineKept = 200; // what is kept of a line to quote it

bool IsRefusal(std::string_view line)
{
    line = line.substr(0, kLineKept);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.size() - start < 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(line[start + i])) != "error"[i])
            return false;
    return true;
}

} // namespace

void TAnswerModel::Expect(std::string echo, bool probe)
{
    echo_ = std::move(echo);
    echoSeen_ = false;
    probe_ = probe;
    lineSeen_ = false;
    line_.clear();
    body_.clear();
    refusal_.clear();
    foreign_.clear();
}

bool TAnswerModel::ContinuesEcho(char c) const
{
    return line_.size() < echo_.size() && echo_.compare(0, line_.size(), line_) == 0 && echo_[line_.size()] == c;
}

void TAnswerModel::NoteRefusal()
{
    if (refusal_.empty() && IsRefusal(line_))
        refusal_ = line_.substr(0, kLineKept);
}

TAnswerModel::TEvent TAnswerModel::Next(std::string_view &bytes)
{
    while (!bytes.empty()) {
        const char c = bytes.front();
        bytes.remove_prefix(1);
        if (!checked_)
            continue;
        if (c == '\r' || c == '\n') {
            if (!AwaitsEcho()) {
                NoteRefusal();
                // When the echo ends in CR LF, the CR completes it and the LF lands here as the
                // body's first byte.
                body_ += c;
            } else if (line_ == echo_) {
                echoSeen_ = true; // the answer begins after this byte
            } else if (!line_.empty()) {
                foreign_ = line_.substr(0, kLineKept);
                lineSeen_ = true;
            }
            line_.clear();
            continue;
        }
        // While the echo "2>x" is awaited and "2" has been read, the '>' belongs to the echo and
        // joins line_. With 8 bytes already on the line, a '>' is plain text.
        if (c == '>' && line_.size() < kPromptColumn && !(AwaitsEcho() && ContinuesEcho(c))) {
            if (AwaitsEcho() && (!probe_ || lineSeen_)) {
                line_.clear();
                return TEvent::Stray;
            }
            if (AwaitsEcho())
                checked_ = false; // the probe's answer came without its echo
            else
                NoteRefusal();
            line_.clear();
            return TEvent::Prompt;
        }
        line_ += c;
        if (!AwaitsEcho())
            body_ += c;
    }
    return TEvent::None;
}
