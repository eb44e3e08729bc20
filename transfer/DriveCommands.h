// SPDX-License-Identifier: MIT
#pragma once
// The drive's console commands, each spelled here once: the read and write sequences, the
// engine and both front ends send them from these.
#include <cstdint>
#include <string>

// Ctrl-Z: the drive back at its first level, answered by a prompt.
inline constexpr char kCtrlZ[] = "\x1A";

// To a level of the drive's console: "/1", "/2".
std::string LevelCommand(int level);
// The heads over a track: "s" track (5 hex digits) "," head (1).
std::string SeekCommand(std::int32_t track, std::int32_t head);
// One sector of the track into the buffer: "r," sector (3 hex digits) ",1".
std::string ReadCommand(std::int32_t sector);
// The buffer onto one sector of the track: "w," sector ",1".
std::string WriteCommand(std::int32_t sector);
// Into the mode that takes the buffer's bytes: "U" and its argument.
std::string DataModeCommand(const std::string &argument);
// The buffer shown as a dump: "B" buffer "," buffer.
std::string BufferCommand(const std::string &buffer);
