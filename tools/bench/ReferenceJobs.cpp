// SPDX-License-Identifier: MIT
#include "ReferenceJobs.h"

#include "RefClient.h"
#include "Usage.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Time, CPU and the bytes on the line, from its making on.
struct TStopwatch {
    // Only a reference to the client is kept, so the client must outlive the stopwatch. Its byte
    // count so far is the baseline, which leaves earlier traffic out of Elapsed.
    explicit TStopwatch(const TRefClient &client) : client(client), bytesStart(client.LineBytes()) {}
    const TRefClient &client;
    std::uint64_t bytesStart;
    Clock::time_point start = Clock::now();
    double cpuStart = ThreadCpuSeconds();
    TRefTiming Elapsed() const
    {
        return {std::chrono::duration<double>(Clock::now() - start).count(), ThreadCpuSeconds() - cpuStart,
                client.LineBytes() - bytesStart};
    }
};

int Nibble(char c)
{
    // Upper case only: a lower-case digit gives -1, and ParseDump then rejects the dump.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 512 bytes of a buffer display: after the echo, title and column lines,
// each line is a 7-character offset window and sixteen spaced hex pairs.
bool ParseDump(const std::string &answer, char *sector)
{
    std::size_t pos = 0;
    for (int crs = 0; crs < 3; ++crs) {
        pos = answer.find('\r', pos);
        if (pos == std::string::npos)
            return false;
        ++pos;
    }
    int filled = 0;
    const char *p = answer.data() + pos + 7;
    const char *end = answer.data() + answer.size();
    while (filled < 512 && p < end) {
        if (*p == ' ') {
            ++p;
        } else if (*p == '\r') {
            // The carriage return and the next line's 7-character offset window, 8 in all.
            p += 8;
        } else {
            if (end - p < 2)
                return false;
            const int hi = Nibble(p[0]), lo = Nibble(p[1]);
            if (hi < 0 || lo < 0)
                return false;
            // "4" and "1" make 4 * 16 + 1 = 65. After 512 bytes, 32 lines of sixteen, the loop
            // ends and the prompt behind them is not looked at.
            sector[filled++] = char(hi * 16 + lo);
            p += 2;
        }
    }
    return filled == 512;
}

std::string Seek(int track)
{
    return "s" + Hex(track, 5) + "," + Hex(kHead) + "\r";
}

} // namespace

TRefTiming ReferenceRead(const std::string &port, const TJobRange &range, const std::string &dir)
{
    TRefClient drive(port);
    std::string answer;
    // Asked before the stopwatch exists, so neither its time nor its bytes count.
    drive.Ask("\x1A", answer);

    const TStopwatch watch(drive);
    drive.Ask("/2\r", answer);
    int fd = -1, fileTrack = -1;
    char sector[512];
    char item[32];
    for (int k = 0; k < range.sectors; ++k) {
        int track = 0, s = 0;
        range.At(k, track, s);
        // A track's sectors must come one after another: coming back to an earlier track would
        // truncate its file. The -1 at the start makes the first sector open one.
        if (track != fileTrack) {
            if (fd >= 0)
                ::close(fd);
            const std::string name = dir + "/" + TrackFileName(track);
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot create " + name);
            fileTrack = track;
        }
        drive.Ask(Seek(track), answer);
        // The sector number goes out in hex: 26 becomes "r,01A,1". The dump asked for next shows
        // what this read fetched.
        std::snprintf(item, sizeof item, "r,%03X,1\r", unsigned(s));
        drive.Ask(item, answer);
        drive.Ask("B0,0\r", answer);
        if (!ParseDump(answer, sector))
            throw std::runtime_error("garbled dump at sector " + std::to_string(k));
        if (::write(fd, sector, sizeof sector) != ssize_t(sizeof sector))
            throw std::runtime_error("cannot write a track file");
    }
    // Taken before the last file is closed, so that close is not timed.
    const TRefTiming timing = watch.Elapsed();
    if (fd >= 0)
        ::close(fd);
    return timing;
}

TRefTiming ReferenceWrite(const std::string &port, const TJobRange &range, const std::string &source)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    TRefClient drive(port);
    std::string answer;
    drive.Ask("\x1A", answer);

    const TStopwatch watch(drive);
    drive.Ask("/2\r", answer);
    char item[32];
    char byteItem[3] = {0, 0, '\r'};
    for (int k = 0; k < range.sectors; ++k) {
        int track = 0, s = 0;
        range.At(k, track, s);
        drive.Ask(Seek(track), answer);
        drive.Ask("/1\r", answer);
        drive.Ask("U0\r", answer);
        // Each byte waits for its own prompt, with a line feed between two bytes but not before
        // the first: 512 values and 511 line feeds. With the three items before and three after, a
        // sector takes 1029 prompts.
        for (int i = 0; i < 512; ++i) {
            if (i > 0)
                drive.Ask("\n", answer);
            // The source is laid out by position in the job, not by track: byte 10 of k = 3 is at
            // 1546, and sectors * 512 bytes must be there. Unsigned, because a negative char would
            // index before kDigits; 0xA7 gives "A" and "7".
            const auto b = static_cast<unsigned char>(source[std::size_t(k) * 512 + std::size_t(i)]);
            byteItem[0] = kDigits[b >> 4];
            byteItem[1] = kDigits[b & 0xF];
            drive.Ask(std::string_view(byteItem, 3), answer);
        }
        drive.Ask("\r", answer);
        drive.Ask("/2\r", answer);
        std::snprintf(item, sizeof item, "w,%03X,1\r", unsigned(s));
        drive.Ask(item, answer);
    }
    return watch.Elapsed();
}

} // namespace bench
