// SPDX-License-Identifier: MIT
// The pseudo-terminal the program under test opens as its serial port.
// We keep a descriptor on the slave ourselves: the program may open and close
// the slave as often as it likes without the master reading EIO in between.
#pragma once

#include <cstddef>
#include <string>

namespace simdrive {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // Opens the pair, puts the line in raw mode and makes the master
    // non-blocking. False with error set on failure.
    bool open(std::string &error);

    int master() const { return m_master; }
    bool isOpen() const { return m_master >= 0; }
    const std::string &slavePath() const { return m_slavePath; }

    // Bytes written to the master that no reader of the slave has taken yet.
    std::size_t unreadBySlave() const;

    // Closes both of our ends: the program's slave descriptor sees a hang-up.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

} // namespace simdrive
