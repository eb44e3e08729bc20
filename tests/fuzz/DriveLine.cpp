// SPDX-License-Identifier: MIT
#include "DriveLine.h"

#include <algorithm>
#include <cstdio>
#include <optional>

TDriveLine::TDriveLine(simdrive::DiskImage &image, bool crlf, simdrive::FaultPlan &faults, std::uint64_t seed,
                       TFuzzInput &choices)
    : faults_(faults), console_(&image, !crlf, faults, seed), eol_(crlf ? "\r\n" : "\r"), choices_(choices)
{
}

void TDriveLine::Send(std::string_view bytes)
{
    for (const char byte : bytes)
        if (const std::optional<simdrive::Item> item = splitter_.push(byte, console_.inDataMode()))
            Answer(*item);
}

// Like the drive's own, numbered; the '>' goes 8 columns in or further, where it is text.
std::string TDriveLine::StatusLine(bool withGt)
{
    char text[40];
    std::snprintf(text, sizeof text, "LED:000000CE FAddr:%08llX", static_cast<unsigned long long>(++statusLines_));
    std::string line = text;
    if (withGt) {
        const std::size_t at = 8 + choices_.Byte() % 40;
        if (line.size() <= at)
            line.resize(at + 1, ' ');
        line[at] = '>';
        line += " W";
    }
    return line + eol_;
}

void TDriveLine::Answer(const simdrive::Item &item)
{
    ++items_;
    // Choice bits: 0-1 a line after the echo (1 a status line, 2 one with a '>', 3 blank lines,
    // 1 to 4 by bits 4-5), 2 a second prompt after the answer, 3 a blank line before a display's
    // title. A write's data stream is a thousand items a sector: there a choice comes with a byte
    // b, and the next 4 * (255 - b) data items are left plain, so that the choices last a few
    // sectors (and zeros, as an input that has run out, leave a sector's stream almost all plain).
    std::uint8_t choice = 0;
    if (!console_.inDataMode()) {
        choice = choices_.Byte();
    } else if (plainDataItems_ > 0) {
        --plainDataItems_;
    } else {
        choice = choices_.Byte();
        plainDataItems_ = 4u * (255u - choices_.Byte());
    }
    const bool line = item.kind == simdrive::Item::Kind::Line;
    const bool display = line && !console_.inDataMode() && !item.text.empty() && item.text[0] == 'B';
    if (display)
        ++dumps_;
    if (choice & 4) {
        faults_.addExtraPrompt(items_);
        disturbed_ = true;
    }
    if (display && (choice & 8)) {
        faults_.add(dumps_, simdrive::DumpFault::BlankLine);
        disturbed_ = true;
    }
    std::string answer = console_.answer(item);
    if (!line || faults_.noEcho || (choice & 3) == 0) {
        waiting_ += answer;
        return;
    }
    std::string after;
    switch (choice & 3) {
    case 1:
        after = StatusLine(false);
        break;
    case 2:
        after = StatusLine(true);
        break;
    default:
        for (int n = 0; n <= (choice >> 4 & 3); ++n)
            after += eol_;
        break;
    }
    answer.insert(item.text.size() + eol_.size(), after); // the echo comes first
    disturbed_ = true;
    waiting_ += answer;
}

std::string TDriveLine::Take(std::size_t size, bool cutAfterGt)
{
    std::size_t n = size == 0 ? waiting_.size() : std::min(size, waiting_.size());
    if (cutAfterGt)
        if (const std::size_t gt = waiting_.find('>'); gt < n)
            n = gt + 1;
    std::string chunk = waiting_.substr(0, n);
    waiting_.erase(0, n);
    return chunk;
}
