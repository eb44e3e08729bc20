// SPDX-License-Identifier: MIT
// Cuts the received byte stream into the items the console answers: a line
// ended by CR (LF bytes inside it removed), a Ctrl-Z byte on its own, and, in
// data mode only, a lone LF (an LF with nothing pending on the line).
#pragma once

#include <optional>
#include <string>

namespace simdrive {

struct Item {
    enum class Kind { Line, LoneLf, CtrlZ };
    Kind kind = Kind::Line;
    std::string text; // Line only, without the CR
};

class ItemSplitter {
public:
    // Feeds one byte; returns an item when this byte completes one. The data
    // mode is asked per byte because the item before may have just changed it.
    std::optional<Item> push(char byte, bool dataMode);

private:
    std::string m_line;
};

} // namespace simdrive
