// SPDX-License-Identifier: MIT
// Command line of korvane-simdrive.
#pragma once

#include "Faults.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace simdrive {

struct Geometry {
    std::uint32_t tracks = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectors = 0;
};

struct ChunkPolicy {
    enum class Mode { Whole, Fixed, Random };
    Mode mode = Mode::Whole;
    std::size_t min = 0; // Fixed: min == max
    std::size_t max = 0;
};

struct Options {
    std::string imagePath;
    std::optional<Geometry> geometry;
    std::optional<std::uint64_t> createSeed;
    bool crOnly = false;
    ChunkPolicy chunk;
    bool splitAtGt = false; // also cut the output after every '>'
    std::uint64_t seed = 1;
    long gapUs = 0; // resolved: 1500 when chunking or cutting unless given
    std::uint32_t baud = 0; // 0: no pacing
    std::uint32_t latencyMs = 0; // each answer held this long, like a USB adapter's latency timer
    FaultPlan faults;
    std::optional<std::uint64_t> stopAfter;
    std::optional<std::uint64_t> hangupAfter;
    std::string rxLogPath;
    std::string turnaroundLogPath;
    std::uint64_t floodBytes = 0;
    bool floodOneLine = false; // the flood's text has no line ends
    bool trace = false;
};

// Parses argv; on failure returns nullopt and sets error. Sets helpRequested
// for --help (then the result is also nullopt and error is empty).
std::optional<Options> parseOptions(int argc, char **argv, std::string &error, bool &helpRequested);

const char *usageText();

} // namespace simdrive
