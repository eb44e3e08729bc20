// SPDX-License-Identifier: MIT
#pragma once
// The state of every sector of one track file, kept beside it in GNU ddrescue's mapfile format
// so that ddrescue's own tools and viewers read it: '+' stored from a good dump, '?' not read yet,
// and three kinds of failed sector (zero bytes in the file), named by the phase of a skipping
// read that leaves them: '*' failed in its first pass, its neighbours not trimmed yet; '/' left
// between a trimmed stretch's failures, not scraped yet; '-' bad, failed when read on its own.
// Positions and sizes are bytes of the track file.

#include <cstdint>
#include <functional>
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
    static constexpr char kGood = '+', kBad = '-', kUntried = '?', kNonTrimmed = '*', kNonScraped = '/';
    // A sector whose read failed, in any phase: its bytes in the file are zeros.
    static constexpr bool Failed(char status) { return status == kBad || status == kNonTrimmed || status == kNonScraped; }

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
    // The same for sectors [from, to), the map grown to reach to.
    void SetRange(std::int64_t from, std::int64_t to, char status);
    // Grows the map to cover sectors sectors; the new ones are untried.
    void Extend(std::int64_t sectors);
    // Every good sector from index on becomes untried: the track file ends before it.
    void UntryGoodFrom(std::int64_t index);
    // Whether a status may differ from the map text Parse read it from: a track resumed with
    // its map as read needs no commit before a sector changes. True for a map not read.
    bool EditedSinceRead() const { return edited_; }
    // Sectors of that status among [from, to).
    std::int64_t Count(char status, std::int64_t from, std::int64_t to) const;
    // The first sector from index on that is not good (Sectors() or beyond when none is).
    std::int64_t NextNotGood(std::int64_t index) const;
    // Each block that reaches into [from, to), cut to it, in order: its first sector, the sector
    // after its last, and its status.
    void VisitBlocks(std::int64_t from, std::int64_t to,
                     const std::function<void(std::int64_t first, std::int64_t end, char status)> &visit) const;

    // The mapfile text: comment lines naming the track file and its layout, the status line
    // with all three fields, then one line a block, every number in hexadecimal with 0x.
    std::string Format(std::string_view trackFileName) const;
    // Reads a map this program wrote, or one ddrescue's tools rewrote: numbers as C++ integer
    // constants, each of the five statuses kept. Raises EMapError for anything that does not give
    // contiguous whole sectors from offset 0 and the layout line.
    static TSectorMap Parse(std::string_view text);

private:
    // A block is its first sector and its status in one word, the sector above the status's
    // byte; it ends where the next one starts, the last at sectors_. Neighbours differ in status.
    // The words lie in chunks of a few hundred, in order, so that a change moves only the words
    // of one chunk and a lookup is two binary searches: a map of a million blocks costs what a
    // small one does for each sector set.
    using TChunk = std::vector<std::uint64_t>;
    struct TPlace {
        std::size_t Chunk = 0, Word = 0;
    };
    static std::uint64_t Word(std::int64_t first, char status);
    static std::int64_t FirstOf(std::uint64_t word) { return static_cast<std::int64_t>(word >> 8); }
    static char StatusOf(std::uint64_t word) { return static_cast<char>(word & 0xFF); }
    // The block holding a sector of the map.
    TPlace BlockAt(std::int64_t index) const;
    std::int64_t EndOf(TPlace place) const;
    bool Next(TPlace &place) const;
    // The chunk a block starting at first belongs in.
    std::size_t ChunkFor(std::int64_t first) const;
    void InsertBlock(std::int64_t first, char status);
    // Removes the blocks starting in [from, to].
    void EraseBlocks(std::int64_t from, std::int64_t to);
    // Appends a block after the last one, as reading a map does.
    void Append(std::int64_t first, char status);

    TMapLayout layout_;
    std::vector<TChunk> chunks_;
    std::int64_t sectors_ = 0;
    bool edited_ = true; // a status may differ from the text Parse read; a new map has none
};
