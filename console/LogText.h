// SPDX-License-Identifier: MIT
#pragma once
// Bytes as the log shows them: code page 437 glyphs, as the drive console's terminal font
// draws them. A CR LF pair, a lone CR and a lone LF each end one line, also when the pair is
// split across two appends. A NUL, which a text box cannot hold, shows as a placeholder. A line
// that does not end is broken after kMaxLineBytes: a drive that talks on without one is shown,
// printed and logged in pieces rather than held whole.

#include <QString>
#include <string_view>

class TLogDecoder {
public:
    static constexpr int kMaxLineBytes = 64 * 1024;

    // Appends to text what the log shows for the bytes; line ends come out as '\n'.
    void Append(std::string_view bytes, QString &text);

private:
    bool afterCarriageReturn_ = false;
    int column_ = 0; // bytes of the line so far
};
