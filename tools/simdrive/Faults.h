// SPDX-License-Identifier: MIT
// Deliberate misbehaviour of the drive. Buffer display faults are keyed by the
// display's number (1-based count of B commands served); a new one is one enum
// value, one row in the option table (Options.cpp) and one case in BufferDump.cpp.
// The rest are console faults: the echo, unsolicited lines and prompts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace simdrive {

enum class DumpFault {
    CorruptDigit, // one data digit replaced by 'x', same length
    Short,        // only the first half of the data lines
    Garbled,      // every fifth data digit replaced by a byte that is no digit (never CR or '>')
    Long,         // eight more data lines than a sector holds
    Empty,        // the header lines and no data line
    GluedPrompt,  // the last data line without its line end, so the prompt follows the data
    BlankLine,    // one empty line between the echo and the title
};

// A sector by track, head and sector number.
using SectorAddress = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
constexpr std::uint64_t kAlwaysFails = std::numeric_limits<std::uint64_t>::max();

class FaultPlan {
public:
    // The sector's first reads fail with a disk error: that many, or every one.
    void addWeakSector(SectorAddress sector, std::uint64_t failures) { m_weak[sector] = failures; }
    const std::map<SectorAddress, std::uint64_t> &weakSectors() const { return m_weak; }
    // A "w" of the sector stores byte kCorruptedByte wrong, as a failing drive would.
    void addCorruptWrite(SectorAddress sector) { m_corruptWrites.push_back(sector); }
    bool corruptsWrite(SectorAddress sector) const
    {
        for (const SectorAddress &s : m_corruptWrites)
            if (s == sector)
                return true;
        return false;
    }
    static constexpr std::size_t kCorruptedByte = 0x1F;
    // The sector's first "w"s fail with a disk error, storing nothing: that many, or every one.
    void addFailingWrite(SectorAddress sector, std::uint64_t failures) { m_failingWrites[sector] = failures; }
    const std::map<SectorAddress, std::uint64_t> &failingWrites() const { return m_failingWrites; }
    // How long a weak sector's failed read takes before its answer.
    std::uint32_t weakDelayMs = 0;

    // Every display's last data line also shows its bytes as characters, so a '>' byte
    // is a '>' there.
    bool charColumn = false;

    // Lines are not echoed.
    bool noEcho = false;
    // Share of received lines (0..100 %) followed, right after their echo, by an unsolicited
    // status line.
    std::uint32_t statusLinePercent = 0;
    // The K-th data byte received (1-based over the drive's life) is heard with its lowest bit flipped.
    void addEchoError(std::uint64_t dataByteNumber) { m_echoErrors.insert(dataByteNumber); }
    bool hearsWrong(std::uint64_t dataByteNumber) const { return m_echoErrors.count(dataByteNumber) > 0; }
    // The answer to the K-th item (1-based, all kinds) ends with a second prompt on a line of its own.
    void addExtraPrompt(std::uint64_t itemNumber) { m_extraPrompts.insert(itemNumber); }
    bool extraPromptAfter(std::uint64_t itemNumber) const { return m_extraPrompts.count(itemNumber) > 0; }

    void add(std::uint64_t dumpNumber, DumpFault fault) { m_dumps[dumpNumber].push_back(fault); }

    bool has(std::uint64_t dumpNumber, DumpFault fault) const
    {
        const auto it = m_dumps.find(dumpNumber);
        if (it == m_dumps.end())
            return false;
        for (DumpFault f : it->second)
            if (f == fault)
                return true;
        return false;
    }

private:
    std::map<std::uint64_t, std::vector<DumpFault>> m_dumps;
    std::map<SectorAddress, std::uint64_t> m_weak;
    std::map<SectorAddress, std::uint64_t> m_failingWrites;
    std::vector<SectorAddress> m_corruptWrites;
    std::set<std::uint64_t> m_echoErrors;
    std::set<std::uint64_t> m_extraPrompts;
};

} // namespace simdrive
