// SPDX-License-Identifier: MIT
// The write job's items, one a prompt, in the order the window sends them: "/2", then for
// each sector the seek, "/1", "U0", the 512 data bytes as two hex digits and CR each with a
// lone LF between two bytes, a lone CR, "/2" and the write of the sector.
#pragma once

#include "Workload.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace winbench {

class TWriteItems {
public:
    // source holds range.sectors * 512 bytes and must outlive the sequence.
    TWriteItems(const bench::TJobRange &range, std::string_view source);

    // The next item; empty once the last one has been handed out. The view holds until the
    // next call.
    std::string_view Next();

    // Items a job of that many sectors sends, every one answered with a prompt.
    static std::size_t Count(int sectors);

private:
    bench::TJobRange range_;
    std::string_view source_;
    int sector_ = -1; // -1: the opening "/2" is still to come
    int step_ = 0;    // within the sector
    char item_[16] {};
};

} // namespace winbench
