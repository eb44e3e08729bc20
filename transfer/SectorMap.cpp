// SPDX-License-Identifier: MIT
#include "transfer/SectorMap.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Format writes this prefix and Parse looks for it. Its leading '#' lets a reader that skips
// comments pass over the line, yet Parse refuses a map without it, so a changed prefix makes maps
// saved earlier unreadable.
constexpr std::string_view kLayoutPrefix = "# Holds track ";
// Blocks a chunk holds at most; one that grows past it is split in two.
constexpr std::size_t kChunkMost = 512;

// "0x" and upper-case hexadecimal digits, zero-padded to width, written at out; returns the end.
// A million blocks are two million numbers, which a formatting call each would make the
// slowest part of a commit.
int Digits(std::uint64_t value)
{
    // Starting at 1 gives zero one digit, and stopping at 16 keeps the shift below 64 bits. For
    // 0x200 the shifts by 4 and 8 leave something and the shift by 12 does not, so the result is
    // 3.
    int n = 1;
    while (n < 16 && value >> (4 * n) != 0)
        ++n;
    return n;
}

// Must agree with PutHex character for character, since Format sizes its buffer from this and then
// writes without checking bounds. 0x200 at width 8 takes 10: the "0x" and eight digits.
std::size_t HexLength(std::uint64_t value, int width)
{
    return 2 + static_cast<std::size_t>(std::max(Digits(value), width));
}

char *PutHex(char *out, std::uint64_t value, int width)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int n = Digits(value);
    *out++ = '0';
    *out++ = 'x';
    for (int pad = n; pad < width; ++pad)
        *out++ = '0';
    for (int i = n - 1; i >= 0; --i)
        *out++ = kDigits[(value >> (4 * i)) & 0xF];
    return out;
}

void AppendHex(std::string &text, std::uint64_t value, int width)
{
    // Holds "0x" and the 16 digits a 64-bit value can need; a width above 38 would overrun it.
    char digits[40];
    text.append(digits, static_cast<std::size_t>(PutHex(digits, value, width) - digits));
}

// A non-negative integer written as a C++ integer constant (decimal, 0x hexadecimal, 0 octal),
// as ddrescue reads its numbers (strtoll with base 0, no sign); false for anything else.
bool ReadNumber(std::string_view token, std::int64_t &value)
{
    if (token.empty())
        return false;
    std::uint64_t base = 10;
    std::size_t at = 0;
    if (token[0] == '0') {
        // "0x" counts as a hexadecimal prefix only with a digit behind it. A bare "0x" is taken as
        // octal and fails at the 'x'; a lone "0" is octal with no digits left and gives 0.
        const bool hex = token.size() > 2 && (token[1] == 'x' || token[1] == 'X')
                         && std::isxdigit(static_cast<unsigned char>(token[2]));
        base = hex ? 16 : 8;
        at = hex ? 2 : 1;
    }
    std::uint64_t number = 0;
    for (; at < token.size(); ++at) {
        const char c = token[at];
        // 99 is above every base, so the check below refuses a character that is no digit, as it
        // does an 8 in an octal number.
        const std::uint64_t digit = c >= '0' && c <= '9'   ? static_cast<std::uint64_t>(c - '0')
                                    : c >= 'a' && c <= 'f' ? static_cast<std::uint64_t>(c - 'a' + 10)
                                    : c >= 'A' && c <= 'F' ? static_cast<std::uint64_t>(c - 'A' + 10)
                                                           : 99;
        // Tested before multiplying, so number * base + digit cannot pass INT64_MAX or wrap
        // around.
        if (digit >= base || number > (static_cast<std::uint64_t>(INT64_MAX) - digit) / base)
            return false;
        number = number * base + digit;
    }
    value = static_cast<std::int64_t>(number);
    return true;
}

// Whitespace as a stream reading words in the C locale takes it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The words of a line, into tokens (kept from line to line, so that a line costs no allocation).
void Tokens(std::string_view text, std::vector<std::string_view> &tokens)
{
    // The tokens are views into text, so they are usable only as long as the characters behind it
    // stay in place.
    tokens.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        const std::size_t first = at;
        while (at < text.size() && !IsSpace(text[at]))
            ++at;
        // Whitespace at the end of the line leaves first equal to at, which must not become an
        // empty word.
        if (at > first)
            tokens.push_back(text.substr(first, at - first));
    }
}

// The line without its comment: '#' starts one at the beginning or after whitespace.
std::string_view WithoutComment(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// The line must already be known to start with kLayoutPrefix, as Parse checks. The words after the
// sector number are not compared, only required to be there as far as "offset", and layout is
// written only on success.
bool ReadLayout(std::string_view line, TMapLayout &layout)
{
    std::vector<std::string_view> tokens;
    Tokens(line.substr(kLayoutPrefix.size()), tokens);
    // "<track> head <head> from sector <sector> at offset 0, ..."
    std::int64_t track = 0, head = 0, sector = 0;
    if (tokens.size() < 8 || tokens[1] != "head" || tokens[3] != "from" || tokens[4] != "sector"
        || !ReadNumber(tokens[0], track) || !ReadNumber(tokens[2], head) || !ReadNumber(tokens[5], sector)
        || track > INT32_MAX || head > INT32_MAX || sector > INT32_MAX)
        return false;
    // The INT32_MAX checks above keep these casts from losing anything.
    layout = {static_cast<std::int32_t>(track), static_cast<std::int32_t>(head), static_cast<std::int32_t>(sector)};
    return true;
}

[[noreturn]] void Refuse(int lineNo, const std::string &what)
{
    throw EMapError("line " + std::to_string(lineNo) + ": " + what);
}

} // namespace

// The whole map starts as one untried block made by Extend; with no sectors it holds no chunk at
// all.
TSectorMap::TSectorMap(TMapLayout layout, std::int64_t sectors) : layout_(layout)
{
    Extend(sectors);
}

// A block is one number: its first sector above the low 8 bits, its status in them. Sector 5 with
// '+' (0x2B) becomes 0x52B. No length is kept, since a block ends where the next one starts. The
// cast to unsigned char keeps a negative char from spreading into the sector bits.
std::uint64_t TSectorMap::Word(std::int64_t first, char status)
{
    return static_cast<std::uint64_t>(first) << 8 | static_cast<unsigned char>(status);
}

std::int64_t TSectorMap::Sectors() const
{
    return sectors_;
}

// Needs a map with at least one block and an index of 0 or more, otherwise the subtractions of 1
// wrap around. Each search finds the first start past index and steps back one: with chunks
// starting at 0 and 600, sector 700 falls in the second. Reading front() relies on no chunk ever
// being left empty.
TSectorMap::TPlace TSectorMap::BlockAt(std::int64_t index) const
{
    // The first block starts at 0, so some block starts at or before any sector of the map.
    const auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), index,
                                        [](std::int64_t i, const TChunk &c) { return i < FirstOf(c.front()); });
    TPlace place;
    place.Chunk = static_cast<std::size_t>(chunk - chunks_.begin()) - 1;
    const TChunk &words = chunks_[place.Chunk];
    const auto word = std::upper_bound(words.begin(), words.end(), index,
                                       [](std::int64_t i, std::uint64_t w) { return i < FirstOf(w); });
    place.Word = static_cast<std::size_t>(word - words.begin()) - 1;
    return place;
}

// The end is exclusive: the start of the next block, which may be the first of the next chunk, or
// the end of the map for the last block.
std::int64_t TSectorMap::EndOf(TPlace place) const
{
    if (place.Word + 1 < chunks_[place.Chunk].size())
        return FirstOf(chunks_[place.Chunk][place.Word + 1]);
    if (place.Chunk + 1 < chunks_.size())
        return FirstOf(chunks_[place.Chunk + 1].front());
    return sectors_;
}

// Once this returns false, place lies past the last chunk and must not be used.
bool TSectorMap::Next(TPlace &place) const
{
    if (++place.Word < chunks_[place.Chunk].size())
        return true;
    place.Word = 0;
    return ++place.Chunk < chunks_.size();
}

std::size_t TSectorMap::ChunkFor(std::int64_t first) const
{
    const auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), first,
                                        [](std::int64_t i, const TChunk &c) { return i < FirstOf(c.front()); });
    // Unlike BlockAt, this must cope with a sector before the first block or with no chunks:
    // SetRange erases the block at 0 before it puts a new one there.
    return chunk == chunks_.begin() ? 0 : static_cast<std::size_t>(chunk - chunks_.begin()) - 1;
}

// Neither joins equal neighbours nor looks for a block already starting at first; SetRange and
// Extend see to both before calling.
void TSectorMap::InsertBlock(std::int64_t first, char status)
{
    // Happens for the first block of a map, and when SetRange covers the whole map and has erased
    // every chunk.
    if (chunks_.empty()) {
        chunks_.push_back({Word(first, status)});
        return;
    }
    const std::size_t at = ChunkFor(first);
    TChunk &words = chunks_[at];
    const auto place = std::upper_bound(words.begin(), words.end(), first,
                                        [](std::int64_t i, std::uint64_t w) { return i < FirstOf(w); });
    words.insert(place, Word(first, status));
    if (words.size() > kChunkMost) {
        // At 513 blocks, 256 stay and 257 move to the new chunk. The upper half is copied before
        // the resize drops it, and words is not used after the insert, which may move the chunks.
        TChunk upper(words.begin() + static_cast<std::ptrdiff_t>(words.size() / 2), words.end());
        words.resize(words.size() / 2);
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(upper));
    }
}

// Removes the blocks that start from from up to and including to. In between, the map has lost the
// statuses of these blocks, so the caller must have read what it needs beforehand and insert the
// replacements afterwards.
void TSectorMap::EraseBlocks(std::int64_t from, std::int64_t to)
{
    const std::size_t firstChunk = ChunkFor(from);
    std::size_t chunk = firstChunk;
    for (; chunk < chunks_.size() && FirstOf(chunks_[chunk].front()) <= to; ++chunk) {
        TChunk &words = chunks_[chunk];
        // In the first chunk, blocks that start before from stay, even one that reaches into the
        // range: its end follows from whatever block is inserted next.
        const auto begin = std::lower_bound(words.begin(), words.end(), from,
                                            [](std::uint64_t w, std::int64_t i) { return FirstOf(w) < i; });
        const auto end = std::upper_bound(begin, words.end(), to,
                                          [](std::int64_t i, std::uint64_t w) { return i < FirstOf(w); });
        words.erase(begin, end);
    }
    // Only the chunks just looked at can have been emptied.
    const auto looked = chunks_.begin() + static_cast<std::ptrdiff_t>(chunk);
    chunks_.erase(std::remove_if(chunks_.begin() + static_cast<std::ptrdiff_t>(firstChunk), looked,
                                 [](const TChunk &c) { return c.empty(); }),
                  looked);
}

// For building a map front to back: first must lie past every block so far. A block with the last
// one's status is simply absorbed, and sectors_ is left to the caller to advance.
void TSectorMap::Append(std::int64_t first, char status)
{
    if (!chunks_.empty() && StatusOf(chunks_.back().back()) == status)
        return;
    // Half full: a sector set later splits a block without splitting the chunk at once.
    if (chunks_.empty() || chunks_.back().size() >= kChunkMost / 2)
        chunks_.emplace_back().reserve(kChunkMost / 2);
    chunks_.back().push_back(Word(first, status));
}

char TSectorMap::Status(std::int64_t index) const
{
    // Sectors outside the map count as untried, which Count follows past the end and NextNotGood
    // relies on to stop.
    if (index < 0 || index >= Sectors())
        return kUntried;
    const TPlace place = BlockAt(index);
    return StatusOf(chunks_[place.Chunk][place.Word]);
}

void TSectorMap::Set(std::int64_t index, char status)
{
    if (index < 0)
        return;
    SetRange(index, index + 1, status);
}

void TSectorMap::SetRange(std::int64_t from, std::int64_t to, char status)
{
    from = std::max<std::int64_t>(from, 0);
    if (to <= from)
        return;
    // Done first, so that the range lies within the map and BlockAt has a block to find.
    Extend(to);
    const TPlace place = BlockAt(from);
    // The range already lies inside one block of this status, so nothing changes and edited_ is
    // not raised here.
    if (StatusOf(chunks_[place.Chunk][place.Word]) == status && EndOf(place) >= to)
        return;
    // Only the blocks that start in the range, and the one after it, change: the range's
    // blocks go, the range becomes one block unless the one before has its status, and the
    // block after starts at its end unless that one has its status too.
    edited_ = true;
    // Both neighbours are read before EraseBlocks takes their blocks away. '\0' stands for no
    // neighbour at the edge of the map.
    const char before = from > 0 ? Status(from - 1) : '\0';
    const char after = to < sectors_ ? Status(to) : '\0';
    EraseBlocks(from, to);
    // In 10 untried sectors, setting 3 to 5 good inserts blocks at 3 and 5. Setting the same range
    // untried again erases both and inserts none, as both neighbours match, leaving one block.
    // Adjacent blocks thus keep differing in status.
    if (from == 0 || before != status)
        InsertBlock(from, status);
    if (to < sectors_ && after != status)
        InsertBlock(to, after);
}

// Only ever grows the map; a smaller number is ignored.
void TSectorMap::Extend(std::int64_t sectors)
{
    if (sectors <= sectors_)
        return;
    edited_ = true;
    // The old end is where the new sectors start. If the last block is untried it stretches over
    // them by itself, as its end is sectors_; otherwise an untried block is added there.
    const std::int64_t end = std::exchange(sectors_, sectors);
    if (chunks_.empty() || StatusOf(chunks_.back().back()) != kUntried)
        InsertBlock(end, kUntried);
}

void TSectorMap::UntryGoodFrom(std::int64_t index)
{
    // Collected first, because SetRange inserts and erases blocks and chunks that VisitBlocks
    // would still be walking. A good block that straddles index is cut there, so its sectors
    // before index stay good.
    std::vector<std::pair<std::int64_t, std::int64_t>> good;
    VisitBlocks(index, sectors_, [&](std::int64_t first, std::int64_t end, char status) {
        if (status == kGood)
            good.emplace_back(first, end);
    });
    for (const auto &[first, end] : good)
        SetRange(first, end, kUntried);
}

// Blocks are cut to the range: with blocks starting at 0, 3 and 5, visiting 4 to 8 passes 4 to 5
// and then 5 to 8. The callback must not change the map.
void TSectorMap::VisitBlocks(std::int64_t from, std::int64_t to,
                             const std::function<void(std::int64_t, std::int64_t, char)> &visit) const
{
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, sectors_);
    // Also catches the empty map, for which BlockAt has no block to return.
    if (from >= to)
        return;
    TPlace place = BlockAt(from);
    do {
        const std::int64_t first = FirstOf(chunks_[place.Chunk][place.Word]);
        if (first >= to)
            return;
        visit(std::max(first, from), std::min(EndOf(place), to), StatusOf(chunks_[place.Chunk][place.Word]));
    } while (Next(place));
}

std::int64_t TSectorMap::Count(char status, std::int64_t from, std::int64_t to) const
{
    std::int64_t count = 0;
    VisitBlocks(from, to, [&](std::int64_t first, std::int64_t end, char blockStatus) {
        if (blockStatus == status)
            count += end - first;
    });
    // The part of the range past the map counts as untried, as in Status. In an untried map of 10
    // sectors, 8 to 15 gives 2 from the blocks and 5 from here.
    if (status == kUntried && to > std::max(from, Sectors()))
        count += to - std::max(from, Sectors());
    return count;
}

// Skips a whole block at a time. It ends at the latest at Sectors(), where Status is no longer
// good, so the result can be one past the last sector.
std::int64_t TSectorMap::NextNotGood(std::int64_t index) const
{
    while (Status(index) == kGood)
        index = EndOf(BlockAt(index));
    return index;
}

std::string TSectorMap::Format(std::string_view trackFileName) const
{
    // Where a read goes on: the first sector not read yet, with ddrescue's status of the phase
    // that reads it ('?' copying, '*' trimming, '/' scraping); the end once none is left.
    std::int64_t current = Sectors();
    char currentStatus = kGood;
    // The phases are tried in this order, not by position: an untried block at 900 wins over a
    // non-trimmed one at 10. A map with neither these nor non-scraped blocks keeps the end and
    // kGood.
    for (const char phase : {kUntried, kNonTrimmed, kNonScraped}) {
        for (const TChunk &words : chunks_)
            for (const std::uint64_t word : words)
                if (current == Sectors() && StatusOf(word) == phase)
                    current = FirstOf(word);
        if (current < Sectors()) {
            currentStatus = phase;
            break;
        }
    }

    // Every line stays far below the 127 characters ddrescue reads.
    std::string text = "# Mapfile. Created by Korvane\n";
    text += "# Track file: ";
    text += trackFileName.substr(0, 80);
    text += "\n";
    text += kLayoutPrefix;
    AppendHex(text, static_cast<std::uint64_t>(std::int64_t{layout_.Track}), 5);
    text += " head ";
    AppendHex(text, static_cast<std::uint64_t>(std::int64_t{layout_.Head}), 1);
    text += " from sector ";
    AppendHex(text, static_cast<std::uint64_t>(std::int64_t{layout_.FirstSector}), 3);
    text += " at offset 0, 512 bytes a sector\n";
    text += "# current_pos  current_status  current_pass\n";
    // Positions and sizes in the text are bytes, while the map counts sectors: sector 2048 is
    // written as 0x00100000.
    AppendHex(text, static_cast<std::uint64_t>(current * kSectorSize), 8);
    text += "     ";
    text += currentStatus;
    text += "               1\n";
    text += "#      pos        size  status\n";
    // The text's length first: a buffer of 26 MB for a million blocks is not touched twice.
    std::size_t length = text.size();
    VisitBlocks(0, sectors_, [&](std::int64_t first, std::int64_t end, char) {
        // The 6 are two pairs of spaces, the status and the newline. This sum must match what the
        // second pass writes; a first block of one sector takes 10 + 10 + 6 = 26 characters.
        length += HexLength(static_cast<std::uint64_t>(first * kSectorSize), 8)
                  + HexLength(static_cast<std::uint64_t>((end - first) * kSectorSize), 8) + 6;
    });
    std::size_t at = text.size();
    text.resize(length);
    VisitBlocks(0, sectors_, [&](std::int64_t first, std::int64_t end, char status) {
        // at carries the write position from one block to the next, starting right after the
        // header lines.
        char *out = text.data() + at;
        out = PutHex(out, static_cast<std::uint64_t>(first * kSectorSize), 8);
        *out++ = ' ';
        *out++ = ' ';
        out = PutHex(out, static_cast<std::uint64_t>((end - first) * kSectorSize), 8);
        *out++ = ' ';
        *out++ = ' ';
        *out++ = status;
        *out++ = '\n';
        at = static_cast<std::size_t>(out - text.data());
    });
    return text;
}

TSectorMap TSectorMap::Parse(std::string_view text)
{
    TSectorMap map;
    bool haveLayout = false, haveStatusLine = false;
    int lineNo = 0;
    std::size_t start = 0;
    std::vector<std::string_view> tokens;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Steps over the newline; after a last line without one it passes the end of the text,
        // which ends the loop.
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Looked for before comments are stripped, since the layout is itself a comment line. It
        // then yields no tokens below and is skipped. If several are present, the last one counts.
        if (line.substr(0, kLayoutPrefix.size()) == kLayoutPrefix) {
            if (!ReadLayout(line, map.layout_))
                Refuse(lineNo, "the layout line cannot be read");
            haveLayout = true;
        }
        Tokens(WithoutComment(line), tokens);
        if (tokens.empty())
            continue;

        std::int64_t pos = 0, size = 0;
        // The first line with any words must be the status line; every later one is a block.
        if (!haveStatusLine) {
            // current_pos, current_status, current_pass: checked, then made afresh on saving.
            std::int64_t pass = 1;
            // The pass may be left out. The position only has to be a number and is not compared
            // with the blocks.
            if (tokens.size() < 2 || tokens.size() > 3 || !ReadNumber(tokens[0], pos) || tokens[1].size() != 1
                || std::string_view("?*/-FG+").find(tokens[1][0]) == std::string_view::npos
                || (tokens.size() == 3 && (tokens[2].find_first_not_of("0123456789") != std::string_view::npos
                                           || !ReadNumber(tokens[2], pass) || pass < 1)))
                Refuse(lineNo, "not a status line");
            haveStatusLine = true;
            continue;
        }
        if (tokens.size() != 3 || !ReadNumber(tokens[0], pos) || !ReadNumber(tokens[1], size) || tokens[2].size() != 1)
            Refuse(lineNo, "not a block line");
        const char status = tokens[2][0];
        if (std::string_view("?*/-+").find(status) == std::string_view::npos)
            Refuse(lineNo, std::string("unknown status '") + status + "'");
        // Each block must start where the ones before it end: after a single block of 512 bytes,
        // the next must be at 512.
        if (pos != map.Sectors() * kSectorSize)
            Refuse(lineNo, "the blocks are not contiguous from offset 0");
        // The last test keeps the total small enough that a sector number times 512 still fits in
        // 64 bits, here and in Format.
        if (size == 0 || size % kSectorSize != 0 || size / kSectorSize > INT64_MAX / kSectorSize - map.Sectors())
            Refuse(lineNo, "the block is not a whole number of 512-byte sectors");
        // The block starts at the current end, so Append has to come before sectors_ moves on.
        map.Append(map.sectors_, status);
        map.sectors_ += size / kSectorSize;
    }
    if (!haveStatusLine)
        throw EMapError("no status line");
    if (!haveLayout)
        throw EMapError("no line naming the track, head and first sector");
    // The map now matches the text it was read from; the flag is raised again by the next change.
    map.edited_ = false;
    return map;
}
