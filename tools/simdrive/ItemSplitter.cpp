// SPDX-License-Identifier: MIT
#include "ItemSplitter.h"

namespace simdrive {

std::optional<Item> ItemSplitter::push(char byte, bool dataMode)
{
    switch (byte) {
    case '\r': {
        Item item {Item::Kind::Line, std::move(m_line)};
        m_line.clear();
        return item;
    }
    case '\n':
        if (dataMode && m_line.empty())
            return Item {Item::Kind::LoneLf, {}};
        return std::nullopt;
    case '\x1a':
        // Ctrl-Z aborts whatever was typed on the line so far.
        m_line.clear();
        return Item {Item::Kind::CtrlZ, {}};
    default:
        m_line.push_back(byte);
        return std::nullopt;
    }
}

} // namespace simdrive
