// SPDX-License-Identifier: MIT
// A read job's sectors as its log names them, in order, each with the moment its verdict was
// logged: the job's own progress as it happens, taken from the engine's log tap on whichever
// thread logs it. A read logs a sector's verdict only once its bytes are in the file, so an
// "Ok" there is a sector held.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct TSectorEvent {
    double seconds = 0; // from the job's start
    int track = 0, head = 0, sector = 0;
    bool ok = false; // "Ok"; else "Bad", a failed read
};

class TSectorTimeline {
public:
    explicit TSectorTimeline(std::chrono::steady_clock::time_point start) : start_(start) {}

    // The log tap: any thread, the engine's lock held, so it only keeps the text and its time.
    void Add(std::string_view text);
    // Every sector whose verdict the log has given so far, in the log's order.
    std::vector<TSectorEvent> Events() const;
    // The text as the log was given it, for a look at what the events were taken from.
    std::string Text() const;

private:
    std::chrono::steady_clock::time_point start_;
    mutable std::mutex lock_;
    std::string text_;
    std::vector<std::pair<std::size_t, double>> times_; // where each piece of text_ starts, and when it came
};

// One "seconds track head sector Ok|Bad" line a sector.
bool WriteSectorEvents(const std::string &path, const std::vector<TSectorEvent> &events);
bool ReadSectorEvents(const std::string &path, std::vector<TSectorEvent> &events);

} // namespace bench
