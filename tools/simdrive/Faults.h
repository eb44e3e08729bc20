// Deliberate misbehaviour of buffer displays, keyed by the display's number
// (1-based count of B commands served). A new fault is one enum value, one row
// in the option table (Options.cpp) and one case in BufferDump.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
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
    // How long a weak sector's failed read takes before its answer.
    std::uint32_t weakDelayMs = 0;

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
    std::vector<SectorAddress> m_corruptWrites;
};

} // namespace simdrive
