#include "transfer/DriveAnswer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace {

// Enough of a line to quote it and to tell it from the echo; a dump line is cut, not stored.
constexpr std::size_t kLineKept = 200;

} // namespace

void TDriveAnswer::SetMarker(std::string marker)
{
    marker_ = std::move(marker);
}

void TDriveAnswer::Expect(std::string command)
{
    echo_ = std::move(command);
    echoSeen_ = false;
    line_.clear();
    error_.clear();
}

// A sector's dump is a few thousand bytes a prompt: lines are found with memchr and kept a
// span at a time.
void TDriveAnswer::Feed(std::string_view bytes)
{
    const char *next = bytes.data();
    const char *const end = next + bytes.size();
    const char *cr = nullptr, *lf = nullptr; // the next of each at or after next; end for none
    while (next != end) {
        if (cr < next) {
            cr = static_cast<const char *>(std::memchr(next, '\r', std::size_t(end - next)));
            cr = cr ? cr : end;
        }
        if (lf < next) {
            lf = static_cast<const char *>(std::memchr(next, '\n', std::size_t(end - next)));
            lf = lf ? lf : end;
        }
        const char *const lineEnd = std::min(cr, lf);
        if (line_.size() < kLineKept)
            line_.append(next, std::min(std::size_t(lineEnd - next), kLineKept - line_.size()));
        if (lineEnd == end)
            return;
        EndLine();
        next = lineEnd + 1;
    }
}

void TDriveAnswer::EndLine()
{
    if (!echoSeen_ && line_ == echo_) {
        echoSeen_ = true; // the drive repeats the line it was sent before it answers
    } else if (!line_.empty() && error_.empty() && IsError(line_)) {
        error_ = line_;
    }
    line_.clear();
}

std::string TDriveAnswer::TakeError()
{
    if (error_.empty() && IsError(line_))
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
