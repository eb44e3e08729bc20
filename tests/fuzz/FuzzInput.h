// SPDX-License-Identifier: MIT
#pragma once
// The fuzzer's bytes read front to back (and, for a second stream of choices, back to front),
// and the check that turns a broken invariant into a crash libFuzzer keeps (an assert would
// vanish under NDEBUG).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Runs before a broken check aborts (the target's files are removed; no exit handler runs).
inline void (*gFuzzFailCleanup)() = nullptr;

[[noreturn]] inline void FuzzFail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    if (gFuzzFailCleanup)
        gFuzzFailCleanup();
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzFail(#condition, __FILE__, __LINE__);                                              \
    } while (0)

class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t *data, std::size_t size)
        : rest_(reinterpret_cast<const char *>(data), size)
    {
    }

    explicit TFuzzInput(std::string_view bytes) : rest_(bytes) {}

    bool Empty() const { return rest_.empty(); }

    // 0 once the input is used up, so a short input still picks something.
    std::uint8_t Byte()
    {
        if (rest_.empty())
            return 0;
        const auto byte = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }

    // The same from the input's other end: two streams of choices that do not shift each other.
    std::uint8_t ByteFromBack()
    {
        if (rest_.empty())
            return 0;
        const auto byte = static_cast<std::uint8_t>(rest_.back());
        rest_.remove_suffix(1);
        return byte;
    }

    // Up to n bytes: fewer when the input ends first.
    std::string_view Take(std::size_t n)
    {
        const std::string_view part = rest_.substr(0, n);
        rest_.remove_prefix(part.size());
        return part;
    }

    std::string_view Rest()
    {
        return Take(rest_.size());
    }

private:
    std::string_view rest_;
};
