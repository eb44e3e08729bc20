#pragma once
// The state of every sector of one track file, kept beside it in GNU ddrescue's mapfile format
// so that ddrescue's own tools and viewers read it: '+' stored from a good dump, '-' bad (zero
// bytes in the file), '?' not read yet. Positions and sizes are bytes of the track file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Which sectors a track file holds: its track and head, and the sector at offset 0.
struct TMapLayout {
    std::int32_t Track = 0, Head = 0, FirstSector = 0;
    bool operator==(const TMapLayout &) const = default;
};

// A map text that cannot be used; the message names the line.
class EMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSectorMap {
public:
    static constexpr std::int64_t kSectorSize = 512;
    static constexpr char kGood = '+', kBad = '-', kUntried = '?';

    TSectorMap() = default;
    // sectors sectors, all untried.
    TSectorMap(TMapLayout layout, std::int64_t sectors);

    const TMapLayout &Layout() const { return layout_; }
    // Sectors the map covers, from offset 0.
    std::int64_t Sectors() const;
    // The status of a sector; beyond the map a sector is untried.
    char Status(std::int64_t index) const;
    // Sets one sector's status, merging it with neighbours of the same status.
    void Set(std::int64_t index, char status);
    // Grows the map to cover sectors sectors; the new ones are untried.
    void Extend(std::int64_t sectors);
    // Every good sector from index on becomes untried: the track file ends before it.
    void UntryGoodFrom(std::int64_t index);
    // Sectors of that status among [from, to).
    std::int64_t Count(char status, std::int64_t from, std::int64_t to) const;
    // The first sector from index on that is not good (Sectors() or beyond when none is).
    std::int64_t NextNotGood(std::int64_t index) const;

    // The mapfile text: comment lines naming the track file and its layout, the status line
    // with all three fields, then one line a block, every number in hexadecimal with 0x.
    std::string Format(std::string_view trackFileName) const;
    // Reads a map this program wrote, or one ddrescue's tools rewrote: numbers as C++ integer
    // constants, '*' and '/' counted as bad. Raises EMapError for anything that does not give
    // contiguous whole sectors from offset 0 and the layout line.
    static TSectorMap Parse(std::string_view text);

private:
    struct TBlock {
        std::int64_t Pos = 0, Size = 0; // in sectors
        char Status = kUntried;
    };
    std::size_t BlockAt(std::int64_t index) const;
    void Merge();

    TMapLayout layout_;
    std::vector<TBlock> blocks_;
};
