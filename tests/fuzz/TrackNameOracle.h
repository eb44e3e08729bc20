// SPDX-License-Identifier: MIT
#pragma once
// What a name in a folder says about the track file it is, read here, not by the code under
// test: "<head>_<track>.trk" in either case, each number in hexadecimal with exactly the digits
// the program gives it (zeros in front up to 2 for the head, 4 for the track, none beyond).

#include <cstdint>
#include <string_view>

bool TrackOfNameOracle(std::string_view name, std::uint32_t &head, std::uint32_t &track);
