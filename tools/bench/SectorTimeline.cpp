// SPDX-License-Identifier: MIT
#include "SectorTimeline.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace bench {

void TSectorTimeline::Add(std::string_view text)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::lock_guard<std::mutex> guard(lock_);
    times_.emplace_back(text_.size(), seconds);
    text_.append(text);
}

std::vector<TSectorEvent> TSectorTimeline::Events() const
{
    std::string text;
    std::vector<std::pair<std::size_t, double>> times;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        text = text_;
        times = times_;
    }
    // "Read track:00001 head:1 sector:005" at the seek, dots while it waits, then the verdict. A
    // line logged meanwhile (the engine's "No good sector for 60 s") ends the sector's line
    // early, and its verdict then begins a line of its own: the first line, up to the next
    // sector, that begins with a verdict after its dots is the sector's.
    static const std::regex kHeader(R"(Read track:([0-9A-Fa-f]+) head:([0-9A-Fa-f]+) sector:([0-9A-Fa-f]+))");
    auto verdictAt = [&text](std::size_t from, std::size_t to, bool &ok) -> std::size_t {
        for (std::size_t line = from; line < to;) {
            std::size_t at = line;
            while (at < to && (text[at] == '.' || text[at] == ' '))
                ++at;
            auto word = [&](std::string_view what, std::string_view after) {
                if (text.compare(at, what.size(), what) != 0 || at + what.size() > to)
                    return false;
                const std::size_t next = at + what.size();
                return next == text.size() || after.find(text[next]) != std::string_view::npos;
            };
            if (word("Ok", "\r\n") || word("Bad", "\r\n (")) {
                ok = text[at] == 'O';
                return at;
            }
            const std::size_t end = text.find('\n', line);
            line = end == std::string::npos ? to : end + 1;
        }
        return std::string::npos;
    };
    std::vector<TSectorEvent> events;
    const auto end = std::sregex_iterator();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kHeader); it != end; ++it) {
        const std::smatch &m = *it;
        const std::size_t from = std::size_t(m.position(0) + m.length(0));
        const auto next = std::next(it);
        const std::size_t to = next == end ? text.size() : std::size_t(next->position(0));
        TSectorEvent event;
        const std::size_t at = verdictAt(from, to, event.ok);
        if (at == std::string::npos)
            continue; // still waiting, or a sector left without one (a stopped job)
        // The piece of text the verdict came in: the last one starting at or before it.
        const auto piece = std::upper_bound(times.begin(), times.end(), at,
                                            [](std::size_t pos, const auto &t) { return pos < t.first; });
        event.seconds = piece == times.begin() ? 0 : std::prev(piece)->second;
        event.track = int(std::stol(m[1].str(), nullptr, 16));
        event.head = int(std::stol(m[2].str(), nullptr, 16));
        event.sector = int(std::stol(m[3].str(), nullptr, 16));
        events.push_back(event);
    }
    return events;
}

std::string TSectorTimeline::Text() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return text_;
}

bool WriteSectorEvents(const std::string &path, const std::vector<TSectorEvent> &events)
{
    std::ofstream out(path, std::ios::trunc);
    char line[96];
    for (const TSectorEvent &e : events) {
        std::snprintf(line, sizeof line, "%.6f %d %d %d %s\n", e.seconds, e.track, e.head, e.sector, e.ok ? "Ok" : "Bad");
        out << line;
    }
    return bool(out);
}

bool ReadSectorEvents(const std::string &path, std::vector<TSectorEvent> &events)
{
    std::ifstream in(path);
    if (!in)
        return false;
    events.clear();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TSectorEvent e;
        std::string verdict;
        if (!(fields >> e.seconds >> e.track >> e.head >> e.sector >> verdict))
            return false;
        e.ok = verdict == "Ok";
        events.push_back(e);
    }
    return !in.bad();
}

} // namespace bench
