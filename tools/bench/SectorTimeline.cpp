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
    // "Read track:00001 head:1 sector:005" at the seek, dots while it waits, then the verdict.
    static const std::regex kSector(R"(Read track:([0-9A-Fa-f]+) head:([0-9A-Fa-f]+) sector:([0-9A-Fa-f]+)[. ]*(Ok|Bad))");
    std::vector<TSectorEvent> events;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kSector); it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        const std::size_t verdictAt = std::size_t(m.position(4));
        // The piece of text the verdict came in: the last one starting at or before it.
        const auto piece = std::upper_bound(times.begin(), times.end(), verdictAt,
                                            [](std::size_t at, const auto &t) { return at < t.first; });
        TSectorEvent event;
        event.seconds = piece == times.begin() ? 0 : std::prev(piece)->second;
        event.track = int(std::stol(m[1].str(), nullptr, 16));
        event.head = int(std::stol(m[2].str(), nullptr, 16));
        event.sector = int(std::stol(m[3].str(), nullptr, 16));
        event.ok = m[4].str() == "Ok";
        events.push_back(event);
    }
    return events;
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
