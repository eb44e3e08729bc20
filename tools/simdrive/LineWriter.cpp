// SPDX-License-Identifier: MIT
#include "LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace simdrive {
namespace {

// How often a cut asks again whether the reader has taken the '>'.
constexpr auto kReaderPoll = std::chrono::milliseconds(1);

} // namespace

LineWriter::LineWriter(const ChunkPolicy &chunk, std::uint64_t seed, long gapUs, std::uint32_t baud,
                       std::uint32_t latencyMs)
    : m_policy(chunk), m_rng(seed), m_gap(std::chrono::microseconds(gapUs)),
      m_latency(std::chrono::milliseconds(latencyMs))
{
    if (baud > 0) {
        // 10 bits a byte (start, 8 data, stop). Bytes go out in slices of
        // about 2 ms of line time so a fast rate does not cost a syscall a byte.
        m_bytesPerSecond = baud / 10.0;
        m_sliceBytes = std::max(1.0, std::floor(m_bytesPerSecond * 0.002));
        // Room for one slice of lateness: poll() wakes up to a millisecond late.
        m_tokenCap = 2 * m_sliceBytes;
        m_tokens = m_tokenCap;
        m_lastRefill = Clock::now();
    }
}

std::size_t LineWriter::nextChunkSize()
{
    if (m_policy.mode == ChunkPolicy::Mode::Random)
        return m_policy.min + std::size_t(m_rng.below(m_policy.max - m_policy.min + 1));
    return m_policy.min;
}

void LineWriter::pushChunk(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t gt = m_readerTookAll ? bytes.find('>') : std::string_view::npos;
        const std::size_t n = gt == std::string_view::npos ? bytes.size() : gt + 1;
        m_chunks.push_back({std::string(bytes.substr(0, n)), false});
        bytes.remove_prefix(n);
    }
}

void LineWriter::enqueue(std::string piece, Clock::duration extraDelay)
{
    if (piece.empty()) {
        ++m_piecesWritten;
        m_lastPieceAt = Clock::now();
        return;
    }
    // An adapter passes on a short answer only when its timer runs out, so every prompt
    // round trip waits for the timer once.
    const Clock::time_point releaseAt = Clock::now() + m_latency + extraDelay;
    const bool whole = m_policy.mode == ChunkPolicy::Mode::Whole;
    if (whole && !m_readerTookAll) {
        m_chunks.push_back({std::move(piece), true, releaseAt});
        return;
    }
    const std::size_t first = m_chunks.size();
    if (whole) {
        pushChunk(piece);
    } else {
        // Sizes drawn as without cuts: a cut only splits a chunk further.
        for (std::size_t pos = 0; pos < piece.size();) {
            const std::size_t n = std::min(nextChunkSize(), piece.size() - pos);
            pushChunk(std::string_view(piece).substr(pos, n));
            pos += n;
        }
    }
    m_chunks[first].releaseAt = releaseAt;
    m_chunks.back().endsPiece = true;
}

void LineWriter::refillTokens(Clock::time_point now)
{
    const double elapsed = std::chrono::duration<double>(now - m_lastRefill).count();
    m_lastRefill = now;
    m_tokens = std::min(m_tokenCap, m_tokens + elapsed * m_bytesPerSecond);
}

bool LineWriter::pump(Clock::time_point now)
{
    while (!m_chunks.empty() && m_fd >= 0) {
        if (now < m_notBefore || now < m_chunks.front().releaseAt)
            return true;
        if (m_waitForReader) {
            if (!m_readerTookAll()) {
                m_notBefore = now + kReaderPoll;
                return true;
            }
            m_waitForReader = false;
        }
        const std::string &chunk = m_chunks.front().bytes;
        std::size_t n = chunk.size() - m_offset;

        if (m_bytesPerSecond > 0) {
            refillTokens(now);
            const double want = std::min<double>(double(n), m_sliceBytes);
            if (m_tokens < want) {
                const double waitSeconds = (want - m_tokens) / m_bytesPerSecond;
                m_notBefore = now + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(waitSeconds));
                return true;
            }
            n = std::min(n, std::size_t(m_tokens));
        }

        // Taken before the write: once the bytes are in, the reader may run before we do.
        const Clock::time_point writeStart = Clock::now();
        const ssize_t written = ::write(m_fd, chunk.data() + m_offset, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                m_blocked = true;
                return true;
            }
            return false;
        }
        m_blocked = std::size_t(written) < n;
        m_offset += std::size_t(written);
        if (m_bytesPerSecond > 0)
            m_tokens -= double(written);

        if (m_offset == chunk.size()) {
            m_waitForReader = m_readerTookAll && chunk.back() == '>';
            if (m_chunks.front().endsPiece) {
                ++m_piecesWritten;
                m_lastPieceAt = writeStart;
            }
            m_chunks.pop_front();
            m_offset = 0;
            if (m_gap.count() > 0)
                m_notBefore = now + m_gap;
        }
        if (m_blocked)
            return true;
    }
    return true;
}

std::optional<Clock::time_point> LineWriter::wakeAt() const
{
    if (m_chunks.empty() || m_blocked)
        return std::nullopt;
    return std::max(m_notBefore, m_chunks.front().releaseAt);
}

} // namespace simdrive
