// SPDX-License-Identifier: MIT
#include "WriteItems.h"

#include <cstdio>

namespace winbench {
namespace {

// Per sector: the seek, "/1", "U0", 512 bytes, 511 lone LFs, the lone CR, "/2" and "w".
constexpr int kDataSteps = 512 + 511;
// Three items come before the data (seek, "/1", "U0") and three after it (the lone CR, "/2", "w"),
// so a sector takes 3 + 1023 + 3 = 1029 steps.
constexpr int kSectorSteps = 3 + kDataSteps + 3;

} // namespace

TWriteItems::TWriteItems(const bench::TJobRange &range, std::string_view source) : range_(range), source_(source) {}

// The extra one is the opening "/2", sent once for the whole job: 4 sectors make 1 + 4 * 1029 =
// 4117 items. It must agree with what Next() hands out.
std::size_t TWriteItems::Count(int sectors)
{
    return 1 + std::size_t(sectors) * kSectorSteps;
}

std::string_view TWriteItems::Next()
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (sector_ < 0) {
        sector_ = 0;
        return "/2\r";
    }
    if (sector_ >= range_.sectors)
        return {};
    const int k = sector_, step = step_;
    // The position moves on before the item is built, so everything below must use the copies k
    // and step; on a sector's last item sector_ already names the next one.
    if (++step_ == kSectorSteps) {
        step_ = 0;
        ++sector_;
    }
    int track = 0, sector = 0;
    range_.At(k, track, sector);
    if (step == 0) {
        std::snprintf(item_, sizeof item_, "s%05X,%X\r", unsigned(track), unsigned(bench::kHead));
        return item_;
    }
    if (step == 1)
        return "/1\r";
    if (step == 2)
        return "U0\r";
    if (step < 3 + kDataSteps) {
        const int data = step - 3;
        if (data % 2 == 1)
            return "\n";
        // Unsigned, or a byte from 0x80 up could index kDigits negatively.
        const auto b = static_cast<unsigned char>(source_[std::size_t(k) * 512 + std::size_t(data / 2)]);
        item_[0] = kDigits[b >> 4];
        item_[1] = kDigits[b & 0xF];
        item_[2] = '\r';
        return {item_, 3};
    }
    if (step == 3 + kDataSteps)
        return "\r";
    if (step == 4 + kDataSteps)
        return "/2\r";
    std::snprintf(item_, sizeof item_, "w,%03X,1\r", unsigned(sector));
    return item_;
}

} // namespace winbench
