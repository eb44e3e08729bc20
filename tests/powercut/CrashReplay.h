// SPDX-License-Identifier: MIT
#pragma once
// A folder as a power cut may leave it, replayed from a record of the file calls made in it
// (FileCallRecorder.cpp). Only what a sync covered is sure to survive: the bytes of a file
// up to its last fsync or fdatasync, and the folder's names (a file's creation, a rename, a
// removal) up to the folder's last fsync. Of what came after: the writes to each file since its
// sync are all lost, all kept, or all kept with the last one torn (its first half only); each
// change of a name since the folder's sync is lost or kept on its own, applied in its order.
// Files are kept apart from their names, as the system keeps them: a rename that survives names
// the file it moved with whatever of its bytes survive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TFileCall {
    enum class TKind { Open, Write, Truncate, Sync, Close, Rename, Unlink };
    TKind Kind = TKind::Open;
    int Fd = -1;
    unsigned Flags = 0;      // Open
    std::int64_t Offset = 0; // Write: where the bytes went; Truncate: the new length
    std::string Name;        // Open, Unlink, Rename: the folder's name, "." the folder, "-" outside it
    std::string To;          // Rename
    std::string Data;        // Write
    bool DataSync = false;   // Sync: fdatasync rather than fsync

    // The call as the record has it, its bytes cut short.
    std::string Text() const;
};

// The record's calls; raises std::runtime_error naming a line it cannot read.
std::vector<TFileCall> ParseFileCalls(std::string_view record);

// Name -> content: a folder's files.
using TFolder = std::map<std::string, std::string>;

// Calls visit with every folder a power cut right after the first count calls may leave, the
// folder having held before (on disk, every byte) before the first call; describe says which
// writes and names survived. Stops at the first visit that returns false. Raises
// std::runtime_error for a record the replay cannot follow (a call on a descriptor never opened).
// Returns the folders visited.
using TSurvivorVisit = std::function<bool(const TFolder &folder, const std::function<std::string()> &describe)>;
std::size_t ForEachSurvivor(const TFolder &before, const std::vector<TFileCall> &calls, std::size_t count,
                            const TSurvivorVisit &visit);

// The folder as the system has it after every call, nothing lost: what the program saw.
TFolder FolderAfter(const TFolder &before, const std::vector<TFileCall> &calls);
