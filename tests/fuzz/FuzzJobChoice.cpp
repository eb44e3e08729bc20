// SPDX-License-Identifier: MIT
#include "FuzzJobChoice.h"

#include "transfer/HexCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

constexpr std::int64_t kTopBase = 0x7FFFFFFC; // a range here runs into the field's limit

// The text of an address field; values past 7FFFFFFF are typed too, and set-up must refuse them.
std::string AddressText(std::int64_t value, bool lowerCase)
{
    std::string text = value < 0 ? "-1" : HexText(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), 1);
    if (lowerCase) {
        for (char &c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        text = " " + text + " ";
    }
    return text;
}

} // namespace

TFuzzJob ChooseJob(TFuzzInput &in)
{
    const std::uint8_t flags = in.Byte();
    const std::uint8_t tracks = in.Byte();
    const std::uint8_t head = in.Byte();
    const std::uint8_t sectors = in.Byte();
    const std::uint8_t extra = in.Byte();
    const std::uint8_t seed = in.Byte();

    TFuzzJob job;
    job.Write = flags & 1;
    job.Crlf = flags & 2;
    job.ShortSource = flags & 4;
    const bool lowerCase = flags & 16;
    job.SourceSeed = seed;

    // Tracks: start, then an end 0 to 2 above it, or one below (refused).
    const std::int64_t startTrack = (flags & 8 ? kTopBase : 0) + (tracks & 3);
    const int trackSpan = (tracks >> 2) & 3;
    const std::int64_t endTrack = trackSpan == 3 ? startTrack - 1 : startTrack + trackSpan;

    // Sectors: start, then an end 0 to 4 above it, one below (refused), or at the top of the
    // field (a range too long to count, or one that wraps the sector counter).
    const std::int64_t startSector = (flags & 32 ? kTopBase : 0) + (sectors & 3);
    const int sectorCode = (sectors >> 2) & 7;
    std::int64_t endSector = startSector + sectorCode;
    if (sectorCode == 5)
        endSector = startSector - 1;
    else if (sectorCode == 6)
        endSector = 0x7FFFFFFF;
    else if (sectorCode == 7)
        endSector = 0x7FFFFFFE;

    job.Fields.Track = AddressText(startTrack, lowerCase);
    job.Fields.EndTrack = AddressText(endTrack, lowerCase);
    job.Fields.Head = AddressText(head & 15, lowerCase);
    job.Fields.StartSector = AddressText(startSector, lowerCase);
    job.Fields.EndSector = AddressText(endSector, lowerCase);

    if (job.Write) {
        static constexpr const char *kBytes[] = {"1", "2", "3", "16", "511", "512", "0", "513"};
        job.Fields.Bytes = kBytes[extra & 7];
        job.Fields.Buffer = std::to_string(((extra >> 3) & 31) - 4);
    } else {
        static constexpr const char *kBuffers[] = {"1", "2", "0", "", "12", " 3", "\t", "7\x7f"};
        job.Fields.Bytes = "512";
        job.Fields.Buffer = kBuffers[extra & 7];
    }
    return job;
}

std::string MakeSource(const TFuzzJob &choice, const TJobPlan &plan)
{
    // Two prompts per data byte at least: one input cannot send more than this.
    constexpr std::int64_t kCap = 16 * 1024;
    std::int64_t size = std::min(SourceBytesNeeded(plan), kCap);
    if (choice.ShortSource)
        size = std::max<std::int64_t>(0, size - 1 - (choice.SourceSeed & 7) * 61);
    std::string source(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 151 + choice.SourceSeed);
    return source;
}
