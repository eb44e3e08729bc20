// SPDX-License-Identifier: MIT
// The drive's command interpreter: levels, seek/read/write of sectors, the
// buffer display and the byte-by-byte data mode that fills the buffer.
// Each item becomes one answer string (echo, answer lines, prompt).
#pragma once

#include "DiskImage.h"
#include "Faults.h"
#include "ItemSplitter.h"
#include "StatusLine.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace simdrive {

class DriveConsole {
public:
    // image may be null: sector commands then answer an error line. seed picks the lines
    // followed by a status line.
    DriveConsole(DiskImage *image, bool crOnly, const FaultPlan &faults, std::uint64_t seed);

    std::string answer(const Item &item);

    // With bytes > 0 the command "flood" answers that many bytes of console
    // text before its prompt; 0 (the default) leaves it an unknown command.
    void setFloodBytes(std::uint64_t bytes, bool oneLine = false)
    {
        m_floodBytes = bytes;
        m_floodOneLine = oneLine;
    }

    bool inDataMode() const { return m_dataMode; }
    // How much later than others the answer just made is to go out; then 0 again.
    std::uint32_t takeAnswerDelayMs() { return std::exchange(m_answerDelayMs, 0); }
    char level() const { return m_level; }

private:
    // A data byte line as the drive hears it: with an echo error, its value with the lowest bit flipped.
    std::string heard(const std::string &line);
    void command(std::string_view line, std::string &out);
    void dataLine(std::string_view line, std::string &out);
    void seek(std::string_view args, std::string &out);
    void transfer(char op, std::string_view args, std::string &out);
    void error(std::string_view text, std::string &out) const;
    void prompt(std::string &out) const;

    DiskImage *m_image;
    std::string_view m_eol;
    const FaultPlan &m_faults;
    StatusLines m_statusLines;
    std::uint64_t m_items = 0;
    std::uint64_t m_dataBytesHeard = 0;

    char m_level = 'T';
    bool m_seeked = false;
    std::uint32_t m_track = 0;
    std::uint32_t m_head = 0;
    std::array<std::uint8_t, kSectorSize> m_buffer {};
    bool m_dataMode = false;
    std::size_t m_fill = 0;
    // The last data mode ended before the buffer was full: a write would store a sector made
    // of the new bytes and the old buffer's rest.
    bool m_shortFill = false;
    std::uint64_t m_dumps = 0;
    std::uint64_t m_floodBytes = 0;
    bool m_floodOneLine = false;
    // Reads still to fail, by sector (kAlwaysFails: every one).
    std::map<SectorAddress, std::uint64_t> m_readFailures;
    std::map<SectorAddress, std::uint64_t> m_writeFailures; // the same for writes
    std::uint32_t m_answerDelayMs = 0;
};

} // namespace simdrive
