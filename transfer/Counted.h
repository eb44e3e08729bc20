// SPDX-License-Identifier: MIT
#pragma once
// A count with its noun agreeing: "1 sector", "3 sectors", "1 time".

#include <cstdint>
#include <string>
#include <string_view>

// many: the plural, when it is not the singular with an "s".
inline std::string Counted(std::int64_t count, std::string_view one, std::string_view many = {})
{
    std::string text = std::to_string(count) + ' ';
    if (count == 1 || count == -1)
        return text.append(one);
    if (many.empty())
        return text.append(one).append("s");
    return text.append(many);
}
