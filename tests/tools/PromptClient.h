// SPDX-License-Identifier: MIT
// A minimal POSIX console client: opens a pty/serial device raw, sends an
// item and reads until the drive's prompt. No Qt, no event loop: the tight
// loop a reference client needs (the tests here, later a benchmark).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class PromptClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout {5000};

    // Opens path read/write, non-blocking, raw. Throws std::system_error.
    explicit PromptClient(const std::string &path);
    ~PromptClient();
    PromptClient(const PromptClient &) = delete;
    PromptClient &operator=(const PromptClient &) = delete;

    int fd() const { return m_fd; }

    // Writes all bytes; false on error or if the line stays full past timeout.
    bool send(std::string_view bytes, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Everything up to and including the next '>' (the prompt ends every
    // answer; hex dumps and echoed commands never contain one). Bytes after
    // it are kept for the next call. nullopt on timeout or hang-up; what was
    // read is then in partial().
    std::optional<std::string> readUntilPrompt(std::chrono::milliseconds timeout = kDefaultTimeout);

    // send() then readUntilPrompt().
    std::optional<std::string> transact(std::string_view item, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Whatever arrives within the window (for checking that nothing does).
    std::string readFor(std::chrono::milliseconds window);

    // True once the other side hung up (poll reports POLLHUP, or a read
    // returns end of file or EIO) within timeout.
    bool waitForHangUp(std::chrono::milliseconds timeout = kDefaultTimeout);

    const std::string &partial() const { return m_pending; }
    // read() calls that returned data, since construction.
    std::size_t dataReads() const { return m_dataReads; }

private:
    enum class ReadResult { Data, Nothing, Closed };
    ReadResult readSome(int timeoutMs);

    int m_fd = -1;
    std::string m_pending;
    std::size_t m_dataReads = 0;
};
