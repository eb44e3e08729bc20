// SPDX-License-Identifier: MIT
#pragma once
// The values of TJobState's JobMode and JobStep. The fields stay plain integers: a front end
// copies them into its view and a test sets them by number.

#include <cstdint>

// What the program's one job is doing.
namespace JobModes {
constexpr std::int32_t kIdle = 0;
constexpr std::int32_t kRead = 1;
constexpr std::int32_t kWrite = 2;
constexpr std::int32_t kScript = 3; // command lines sent one per prompt
} // namespace JobModes

// A read job's step, the one the drive's next prompt runs (transfer/ReadSequence.cpp).
namespace ReadSteps {
constexpr std::uint8_t kSeek = 1;        // a sector's seek
constexpr std::uint8_t kReadCommand = 2; // its read command
constexpr std::uint8_t kDisplay = 3;     // the buffer display of the sector read
constexpr std::uint8_t kStore = 4;       // the display is in: the sector is stored
} // namespace ReadSteps

// A write job's step, the one the drive's next prompt runs (transfer/WriteSequence.cpp).
namespace WriteSteps {
constexpr std::uint8_t kSeek = 1;         // between two sectors: the next one's seek
constexpr std::uint8_t kPass = 2;         // sends nothing; goes on to kLevelOne at once
constexpr std::uint8_t kLevelOne = 3;     // level 1 command
constexpr std::uint8_t kDataMode = 4;     // the data mode command with the byte count
constexpr std::uint8_t kDataByte = 5;     // a data byte
constexpr std::uint8_t kByteEnd = 6;      // the line feed after a data byte
constexpr std::uint8_t kDataEnd = 7;      // the carriage return after the sector's last byte
constexpr std::uint8_t kLevelTwo = 8;     // level 2 command
constexpr std::uint8_t kWriteCommand = 9; // the sector's write command
constexpr std::uint8_t kDone = 10;        // the last write command answered: the job ends
// Verify: the sector written last is read back and compared with the source.
constexpr std::uint8_t kVerifySeek = 11;
constexpr std::uint8_t kVerifyRead = 12;
constexpr std::uint8_t kVerifyDisplay = 13;
constexpr std::uint8_t kVerifyCompare = 14;
// Skip-same: the sector is read first and left as it is when it holds the source bytes.
constexpr std::uint8_t kSameRead = 15;
constexpr std::uint8_t kSameDisplay = 16;
constexpr std::uint8_t kSameCompare = 17;
} // namespace WriteSteps
