#include "transfer/DriveAnswer.h"

#include <cctype>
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

void TDriveAnswer::Feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            EndLine();
        } else if (line_.size() < kLineKept) {
            line_.push_back(c);
        }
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
