// SPDX-License-Identifier: MIT
// The shortest way to hold a conversation with the drive: a blocking raw
// pty, one write per item, reads until the prompt. No event loop, no widgets:
// what this machine can do at most, against which the program is measured.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

class TRefClient {
public:
    // Opens the device raw; throws std::runtime_error.
    explicit TRefClient(const std::string &path);
    ~TRefClient();
    TRefClient(const TRefClient &) = delete;
    TRefClient &operator=(const TRefClient &) = delete;

    // Sends the item, then reads the answer up to and including the prompt '>'
    // into answer (reused, so a long job allocates nothing). Throws after 5 s of silence.
    void Ask(std::string_view item, std::string &answer);

    // Bytes written and read so far: what a real line would have carried.
    std::uint64_t LineBytes() const { return lineBytes_; }

private:
    int fd_ = -1;
    std::uint64_t lineBytes_ = 0;
};

} // namespace bench
