// SPDX-License-Identifier: MIT
// Windows: a program that holds a map open without FILE_SHARE_DELETE, as a viewer or a virus
// scanner does for a moment, makes its replace fail until it lets go. The replace tries again
// for up to 2 s before the job fails with "Cannot replace <name>: <reason>".
#include "transfer/JobFiles.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <windows.h>
#undef ReplaceFile // windows.h's own; the one called here is the program's (JobFiles.h)

namespace {

std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(ReplaceHeldFile, ReplaceWaitsUpToTwoSecondsForTheHolderToLetGo)
{
    struct Case {
        const char *name;
        DWORD holdMs; // 0: until the replace has given up
        bool replaced;
    };
    const Case cases[] = {
        {"let go after half a second", 500, true},
        {"held on past the two seconds", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TScratchFolder folder;
        const std::string path = folder.File("00_0000.trk.map");
        ReplaceFile(path, "old\n");
        const HANDLE held = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::atomic<bool> lettingGo {false}, returned {false};
        std::thread holder([&] {
            if (c.holdMs > 0)
                ::Sleep(c.holdMs);
            else
                while (!returned.load())
                    ::Sleep(10);
            lettingGo = true; // before the handle goes: a replace can succeed only after this
            ::CloseHandle(held);
        });
        std::string failure;
        try {
            ReplaceFile(path, "new\n");
        } catch (const std::runtime_error &e) {
            failure = e.what();
        }
        const bool afterLettingGo = lettingGo.load();
        returned = true;
        holder.join();

        if (c.replaced) {
            EXPECT_EQ(failure, "");
            EXPECT_TRUE(afterLettingGo) << "the replace succeeded while the file was held: it was never refused";
            EXPECT_EQ(Contents(path), "new\n");
        } else {
            const std::string says = "Cannot replace " + path + ": ";
            EXPECT_EQ(failure.substr(0, says.size()), says);
            EXPECT_GT(failure.size(), says.size()) << "the reason follows";
            EXPECT_EQ(Contents(path), "old\n");
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
}
