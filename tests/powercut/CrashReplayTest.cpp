// SPDX-License-Identifier: MIT
// The power-cut replay itself, on short records written as the recorder writes them: what it
// lets survive a cut is what the crash model allows, no less (a replay that lost nothing would
// pass any commit) and no more.
#include "CrashReplay.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Open flags as the record gives them (hexadecimal): 241 write-only, created, emptied; 1
// write-only; 201 write-only, emptied; 10000 a folder, read-only.
struct Case {
    const char *name;
    TFolder before;
    const char *record;
    std::set<TFolder> survivors; // what a cut after the last call may leave
};

const Case kCases[] = {
    {"a write since the file's sync: lost, kept or torn", {{"a", "old"}},
     "open 3 1 a\nwrite 3 0 6e6577\n", {{{"a", "old"}}, {{"a", "new"}}, {{"a", "nld"}}}},
    {"writes synced survive whole, later ones may not", {{"a", ""}},
     "open 3 1 a\nwrite 3 0 6162\nfdatasync 3\nwrite 3 2 63646566\n",
     {{{"a", "ab"}}, {{"a", "abcdef"}}, {{"a", "abcd"}}}},
    {"a file made since the folder's sync may be missing, its bytes synced", {},
     "open 3 241 a\nwrite 3 0 7879\nfsync 3\nclose 3\n", {{}, {{"a", "xy"}}}},
    {"... and is there once the folder is synced", {},
     "open 3 241 a\nwrite 3 0 7879\nfsync 3\nclose 3\nopen 4 10000 .\nfsync 4\nclose 4\n", {{{"a", "xy"}}}},
    {"emptying a file is a change like a write", {{"t", "data"}}, "open 3 201 t\n", {{{"t", "data"}}, {{"t", ""}}}},
    {"a rename since the folder's sync: each name change lost or kept on its own", {{"m", "old"}},
     "open 3 241 m.tmp\nwrite 3 0 6e6577\nfsync 3\nclose 3\nrename m.tmp m\n",
     {{{"m", "old"}}, {{"m", "old"}, {"m.tmp", "new"}}, {{"m", "new"}}}},
    {"a rename on the disk before the bytes it moved: the new name with what survives of them", {{"m", "old"}},
     "open 3 241 m.tmp\nwrite 3 0 6e657721\nclose 3\nrename m.tmp m\nopen 3 10000 .\nfsync 3\n",
     {{{"m", ""}}, {{"m", "new!"}}, {{"m", "ne"}}}},
    {"a removal since the folder's sync may be undone", {{"x", "1"}}, "unlink x\n", {{}, {{"x", "1"}}}},
};

} // namespace

TEST(CrashReplay, ACutLeavesWhatTheSyncsCoveredAndAnyMixOfTheRest)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<TFileCall> calls = ParseFileCalls(c.record);
        std::set<TFolder> seen;
        ForEachSurvivor(c.before, calls, calls.size(), [&](const TFolder &folder, const auto &) {
            seen.insert(folder);
            return true;
        });
        EXPECT_EQ(seen, c.survivors);
        // Nothing lost: the folder as the program saw it, always among what survives.
        EXPECT_EQ(seen.count(FolderAfter(c.before, calls)), 1u);
    }
}

TEST(CrashReplay, ARecordItCannotFollowIsRefused)
{
    const char *const records[] = {
        "write 7 0 00\n",      // a descriptor never opened
        "open 3 1 missing\n",  // opening a file the folder does not hold, without making it
        "rename a b\n",        // moving one
        "sync 3\n",            // no such call
        "write 3 0 abc\n",     // half a byte
    };
    for (const char *record : records) {
        SCOPED_TRACE(record);
        EXPECT_THROW(
            {
                const std::vector<TFileCall> calls = ParseFileCalls(record);
                ForEachSurvivor({}, calls, calls.size(), [](const TFolder &, const auto &) { return true; });
            },
            std::runtime_error);
    }
}
