// SPDX-License-Identifier: MIT
#pragma once
// The last bytes the port received, kept for the received-bytes window whatever the log made
// of them. The engine owns one and calls it under its lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Received bytes from some offset on, counted from the first byte the engine was given.
struct TReceivedBytes {
    std::uint64_t First = 0, End = 0; // Bytes hold the stream from First to End
    std::string Bytes;
};

class TReceivedRing {
public:
    static constexpr std::size_t kKept = 64 * 1024;

    void Add(std::string_view chunk);
    // From since on: fewer when older ones are gone.
    TReceivedBytes Since(std::uint64_t since) const;

private:
    std::string bytes_ = std::string(kKept, '\0'); // byte n at n % kKept
    std::uint64_t total_ = 0;
};
