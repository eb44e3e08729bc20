// SPDX-License-Identifier: MIT
// Writes the drive's answers to the master the way the options ask: one
// write per answer, or split into chunks with pauses, or paced like a serial
// line at a bit rate, each answer held back first for the latency when there
// is one, and on top of that cut after every '>' when asked. Never blocks: the
// poll loop asks when to come back.
#pragma once

#include "Options.h"
#include "Rng.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace simdrive {

using Clock = std::chrono::steady_clock;

class LineWriter {
public:
    LineWriter(const ChunkPolicy &chunk, std::uint64_t seed, long gapUs, std::uint32_t baud,
               std::uint32_t latencyMs = 0);

    void setFd(int fd) { m_fd = fd; }

    // From now on every answer is also cut right after each '>'. What follows a '>' waits for
    // the gap and then until readerTookAll() says nothing written is left unread, so the '>'
    // ends a read of its own even for a reader slower than the gap.
    void cutAfterGt(std::function<bool()> readerTookAll) { m_readerTookAll = std::move(readerTookAll); }

    // Queues one answer; it is cut into chunks now so sizes follow the seed. Its first byte
    // goes out no sooner than the latency from now.
    // extraDelay holds it back that much longer (a read the drive struggles with).
    void enqueue(std::string piece, Clock::duration extraDelay = {});
    // Answers whose last byte has been written (an empty one counts at once),
    // and when the write that finished the last of them began.
    std::uint64_t piecesWritten() const { return m_piecesWritten; }
    Clock::time_point lastPieceWrittenAt() const { return m_lastPieceAt; }

    // Writes whatever may be written at `now`. False on a write error other
    // than a full line (the caller decides what a dead line means).
    bool pump(Clock::time_point now);

    bool idle() const { return m_chunks.empty(); }
    // True when the last write found the line full: wait for POLLOUT.
    bool blocked() const { return m_blocked; }
    // When pump() wants to run again by itself (a gap or the bit rate).
    std::optional<Clock::time_point> wakeAt() const;

    void discard()
    {
        m_chunks.clear();
        m_offset = 0;
        m_blocked = false;
        m_waitForReader = false;
    }

private:
    std::size_t nextChunkSize();
    void pushChunk(std::string_view bytes);
    void refillTokens(Clock::time_point now);

    int m_fd = -1;
    ChunkPolicy m_policy;
    Rng m_rng;
    Clock::duration m_gap;
    Clock::duration m_latency;
    double m_bytesPerSecond = 0; // 0: unpaced
    double m_tokens = 0;
    double m_tokenCap = 0;
    double m_sliceBytes = 0;
    Clock::time_point m_lastRefill;

    struct Chunk {
        std::string bytes;
        bool endsPiece = false;
        Clock::time_point releaseAt {}; // not written before
    };
    std::deque<Chunk> m_chunks;
    std::size_t m_offset = 0; // into m_chunks.front().bytes
    std::uint64_t m_piecesWritten = 0;
    Clock::time_point m_lastPieceAt {};
    bool m_blocked = false;
    Clock::time_point m_notBefore {};
    std::function<bool()> m_readerTookAll; // set: cut after '>'
    bool m_waitForReader = false;
};

} // namespace simdrive
