// SPDX-License-Identifier: MIT
#pragma once
// The simulated drive (tools/simdrive) on a line of the harness's own. What the program sends
// reaches the drive's item splitter and console at once; what the drive answers waits, in
// order, until the harness delivers it in chunks of the fuzzer's choosing. The fuzzer also
// disturbs the answers as the drive makes them, one choice per item: a status line after the
// echo (with or without a '>' past the prompt's columns), blank lines after the echo, a blank
// line before a buffer display's title, a second prompt after the answer; in a write's data
// stream, only now and then.

#include "FuzzInput.h"

#include "DiskImage.h"
#include "DriveConsole.h"
#include "Faults.h"
#include "ItemSplitter.h"

#include <cstdint>
#include <string>
#include <string_view>

class TDriveLine {
public:
    // faults is the drive's, filled in as the choices come: it must outlive the line.
    TDriveLine(simdrive::DiskImage &image, bool crlf, simdrive::FaultPlan &faults, std::uint64_t seed,
               TFuzzInput &choices);

    // Bytes from the program; the drive answers each item they complete.
    void Send(std::string_view bytes);

    bool Quiet() const { return waiting_.empty(); }
    // The next chunk the program reads: up to size bytes (all there are for 0), ended after its
    // first '>' when cutAfterGt.
    std::string Take(std::size_t size, bool cutAfterGt);

    std::uint64_t Items() const { return items_; }
    // The drive is in a write's data stream: the next items are data bytes.
    bool InDataMode() const { return console_.inDataMode(); }
    // An answer was disturbed: a line or a prompt more than the drive's plain answer.
    bool Disturbed() const { return disturbed_; }

private:
    void Answer(const simdrive::Item &item);
    std::string StatusLine(bool withGt);

    simdrive::FaultPlan &faults_;
    simdrive::DriveConsole console_;
    simdrive::ItemSplitter splitter_;
    std::string eol_;
    TFuzzInput &choices_;
    std::string waiting_;
    std::uint64_t items_ = 0, dumps_ = 0, statusLines_ = 0;
    std::uint32_t plainDataItems_ = 0; // data items still to come plain
    bool disturbed_ = false;
};
