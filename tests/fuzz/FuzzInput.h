#pragma once
// The fuzzer's bytes read front to back, and the check that turns a broken invariant into a
// crash libFuzzer keeps (an assert would vanish under NDEBUG).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

[[noreturn]] inline void FuzzFail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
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
