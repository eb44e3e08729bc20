// SPDX-License-Identifier: MIT
#pragma once
// Checks a sector map with GNU ddrescue's own ddrescuelog (Debian package gddrescue): whatever
// the program writes, ddrescue's tools must read as the test expects.

#include <QString>
#include <vector>

// Sector numbers (512-byte blocks of the track file) that ddrescuelog -l lists for the types.
std::vector<long long> MapSectors(const QString &mapPath, const char *types);

// ddrescuelog -t accepts the map; its status line has all three fields, its blocks are merged,
// its numbers are hexadecimal and its lines short enough for ddrescue.
void ExpectMapAccepted(const QString &mapPath);
// Accepted, and -l- and -l? list exactly the bad and the untried sectors given.
void ExpectMap(const QString &mapPath, const std::vector<long long> &bad, const std::vector<long long> &untried);
