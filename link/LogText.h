#pragma once
// Bytes as the log shows them: code page 437 glyphs, as the drive console's terminal font
// draws them. A CR LF pair, a lone CR and a lone LF each end one line, also when the pair is
// split across two appends. A NUL, which a text box cannot hold, shows as a placeholder.

#include <QString>
#include <string_view>

class TLogDecoder {
public:
    // The text to insert at the end of the log; line ends come out as '\n'.
    QString Decode(std::string_view bytes);

private:
    bool afterCarriageReturn_ = false;
};

// The glyph of one byte (line ends and tab excluded: the decoder handles those).
QChar Cp437Glyph(unsigned char byte);
