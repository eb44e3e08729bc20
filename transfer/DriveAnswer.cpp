// SPDX-License-Identifier: MIT
#include "transfer/DriveAnswer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

void TDriveAnswer::SetMarker(std::string marker)
{
    marker_ = std::move(marker);
}

void TDriveAnswer::Expect(std::string command, bool probe)
{
    echo_ = std::move(command);
    echoSeen_ = false;
    probe_ = probe;
    lineSeen_ = false;
    error_.clear();
    foreign_.clear();
    NewLine();
}

bool TDriveAnswer::TakeNoEcho()
{
    return std::exchange(noEcho_, false);
}

void TDriveAnswer::NewLine()
{
    lineLength_ = 0;
    lineIsEcho_ = true;
    line_.clear();
}

// The first '>' in [from, lineEnd) among its line's first kPromptColumn bytes that is not part
// of the echo; null for none.
const char *TDriveAnswer::FindPrompt(const char *from, const char *lineEnd) const
{
    if (lineLength_ >= kPromptColumn)
        return nullptr;
    const char *const last = from + std::min<std::size_t>(std::size_t(lineEnd - from), kPromptColumn - lineLength_);
    for (const char *at = from; at < last; ++at) {
        at = static_cast<const char *>(std::memchr(at, '>', std::size_t(last - at)));
        if (!at)
            return nullptr;
        if (!AwaitsEcho() || !lineIsEcho_)
            return at;
        // The line up to and with this '>' begins the echo: it is the echo's.
        const std::size_t taken = std::size_t(at - from) + 1;
        if (lineLength_ + taken > echo_.size() || std::memcmp(echo_.data() + lineLength_, from, taken) != 0)
            return at;
    }
    return nullptr;
}

void TDriveAnswer::Take(const char *from, const char *to)
{
    const std::size_t n = std::size_t(to - from);
    if (lineIsEcho_ && AwaitsEcho())
        lineIsEcho_ = lineLength_ + n <= echo_.size() && std::memcmp(echo_.data() + lineLength_, from, n) == 0;
    if (line_.size() < kLineKept)
        line_.append(from, std::min(n, kLineKept - line_.size()));
    lineLength_ += n;
}

void TDriveAnswer::EndLine()
{
    if (AwaitsEcho()) {
        if (lineIsEcho_ && lineLength_ == echo_.size()) {
            echoSeen_ = true;
        } else if (lineLength_ > 0) {
            foreign_ = line_;
            lineSeen_ = true;
        }
    } else if (lineLength_ > 0 && error_.empty() && IsError(line_)) {
        error_ = line_;
    }
    NewLine();
}

// A sector's dump is a few thousand bytes a prompt: lines are found with memchr, a '>' is
// looked for only among a line's first bytes, and a line is kept a span at a time.
TDriveAnswer::TStep TDriveAnswer::Feed(std::string_view bytes)
{
    TStep step;
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *body = AwaitsEcho() ? nullptr : begin;
    const char *cr = nullptr, *lf = nullptr; // the next of each at or after next; end for none
    for (const char *next = begin; next != end;) {
        if (cr < next) {
            cr = static_cast<const char *>(std::memchr(next, '\r', std::size_t(end - next)));
            cr = cr ? cr : end;
        }
        if (lf < next) {
            lf = static_cast<const char *>(std::memchr(next, '\n', std::size_t(end - next)));
            lf = lf ? lf : end;
        }
        const char *const lineEnd = std::min(cr, lf);
        if (const char *const prompt = checked_ ? FindPrompt(next, lineEnd) : nullptr) {
            Take(next, prompt);
            step.Used = std::size_t(prompt + 1 - begin);
            if (AwaitsEcho()) {
                if (!probe_ || lineSeen_) {
                    step.End = TEnd::Stray;
                    NewLine();
                    return step;
                }
                // The level command answered without a line: this drive does not echo.
                checked_ = false;
                noEcho_ = true;
                body = begin;
            }
            if (error_.empty() && IsError(line_))
                error_ = line_;
            step.End = TEnd::Prompt;
            step.Body = std::string_view(body, std::size_t(prompt - body));
            NewLine();
            return step;
        }
        Take(next, lineEnd);
        if (lineEnd == end)
            break;
        EndLine();
        next = lineEnd + 1;
        if (!body && !AwaitsEcho())
            body = next; // the echo's line has ended: the answer begins
    }
    step.Used = bytes.size();
    if (body)
        step.Body = std::string_view(body, std::size_t(end - body));
    return step;
}

std::string TDriveAnswer::TakeError()
{
    if (error_.empty() && !AwaitsEcho() && IsError(line_))
        error_ = line_;
    std::string error = std::move(error_);
    Expect({});
    return error;
}

bool TDriveAnswer::IsError(std::string_view line) const
{
    if (marker_.empty())
        return false;
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.size() - start < marker_.size())
        return false;
    for (std::size_t i = 0; i < marker_.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[start + i]))
            != std::tolower(static_cast<unsigned char>(marker_[i])))
            return false;
    return true;
}

std::string QuotedLine(std::string_view line)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : line.substr(0, TDriveAnswer::kLineKept)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            out += "\\0";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
        else
            out += c;
    }
    return out + "\"";
}
