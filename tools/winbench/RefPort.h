// SPDX-License-Identifier: MIT
// The shortest way a Windows program can hold the conversation with the drive: the COM port
// opened overlapped at 8N1, and one reader thread that keeps a WaitCommEvent(EV_RXCHAR)
// pending and, on each prompt, writes the next item itself. No queue, no event loop and no
// other thread between the drive and the job: what Wine's serial code allows at most, against
// which the program is measured.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace winbench {

class TRefPort {
public:
    // Opens the port (COM5, ...); throws std::runtime_error.
    explicit TRefPort(const std::string &name);
    ~TRefPort();
    TRefPort(const TRefPort &) = delete;
    TRefPort &operator=(const TRefPort &) = delete;

    // Writes the item next() gives, and after every answer that ends in the prompt the one it
    // gives then, until it gives none; returns once the last item's answer has come. next()
    // runs on the reader thread. Throws std::runtime_error when the drive is silent for 5 s or
    // the port fails.
    void Converse(const std::function<std::string_view()> &next);

    // Bytes written and read so far.
    std::uint64_t LineBytes() const { return lineBytes_; }

private:
    void Run(const std::function<std::string_view()> &next);
    void Send(std::string_view item);

    struct Io;
    std::unique_ptr<Io> io_;
    std::uint64_t lineBytes_ = 0;
};

} // namespace winbench
