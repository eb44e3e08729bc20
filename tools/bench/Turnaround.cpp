// SPDX-License-Identifier: MIT
#include "Turnaround.h"

#include "Workload.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

// Turns a log of one-letter kinds, each followed by nanoseconds, into a count and figures in
// microseconds. Parsing stops at the first entry without a number and keeps what came before; a
// log with no entries to count still succeeds, with all figures zero.
bool ReadTurnaround(const std::string &path, TTurnaround &out)
{
    std::string text;
    if (!ReadWholeFile(path, text))
        return false;
    std::vector<long long> ns;
    ns.reserve(text.size() / 8);
    const char *p = text.c_str();
    while (*p) {
        const char kind = *p;
        char *end = nullptr;
        const long long value = std::strtoll(p + 1, &end, 10);
        if (end == p + 1)
            break;
        if (kind != 'Z')
            ns.push_back(value);
        p = end;
        while (*p == '\n')
            ++p;
    }
    out = {};
    out.count = ns.size();
    if (ns.empty())
        return true;
    std::sort(ns.begin(), ns.end());
    // Nearest rank.
    auto rank = [&](double q) {
        // Adding just under 1 rounds up: of 10 values, 0.5 gives 5.999999, so k is 5 and index 4.
        const std::size_t k = std::size_t(q * double(ns.size()) + 0.999999);
        return double(ns[std::min(ns.size() - 1, k > 0 ? k - 1 : 0)]) / 1000.0;
    };
    out.medianUs = rank(0.5);
    out.p99Us = rank(0.99);
    out.maxUs = double(ns.back()) / 1000.0;
    double sum = 0;
    for (const long long v : ns)
        sum += double(v);
    out.meanUs = sum / double(ns.size()) / 1000.0;
    return true;
}

} // namespace bench
