// SPDX-License-Identifier: MIT
#pragma once
// Waiting on the real window from a benchmark phase, as a user would: the event loop runs
// meanwhile.

#include <QString>
#include <functional>

class TMainForm;

namespace bench {

// Runs the event loop until pred holds, checking every millisecond; false on timeout.
bool WaitFor(const std::function<bool()> &pred, int timeoutMs);
// The log's last line as it shows.
QString LastLogLine(const TMainForm &window);

} // namespace bench
