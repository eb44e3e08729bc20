// SPDX-License-Identifier: MIT
#include "TurnaroundLog.h"

#include <cerrno>
#include <cstring>

namespace simdrive {

// Measures the gap between an answer going out and the next bytes coming in. answerWritten()
// stores the start time; bytesRead() writes the line and clears it, so later chunks of the same
// reaction add nothing. Lines sit in a large buffer that fclose() flushes here at the latest.
TurnaroundLog::~TurnaroundLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool TurnaroundLog::open(const std::string &path, std::string &error)
{
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // A write job gives a line per data byte: keep the drive from a syscall per answer.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
    return true;
}

void TurnaroundLog::answerWritten(Clock::time_point at, Item::Kind kind, bool moreQueued)
{
    if (!m_file)
        return;
    // m_skipNext was set by bytes that arrived while this very answer was being written, so it is
    // used up here.
    if (m_skipNext || moreQueued) {
        m_skipNext = false;
        m_since.reset();
        return;
    }
    m_since = at;
    m_kind = kind == Item::Kind::Line ? 'L' : kind == Item::Kind::LoneLf ? 'F' : 'Z';
}

void TurnaroundLog::bytesRead(Clock::time_point at, bool answerInFlight)
{
    if (!m_file)
        return;
    if (m_since) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at - *m_since).count();
        std::fprintf(m_file, "%c %lld\n", m_kind, static_cast<long long>(ns));
        m_since.reset();
    } else if (answerInFlight) {
        m_skipNext = true;
    }
}

} // namespace simdrive
