// SPDX-License-Identifier: MIT
#pragma once
// USB serial adapters hold received bytes for their latency timer (16 ms by default on Linux)
// before passing them on; a prompt-paced job waits that long on every prompt. On open the link
// asks the driver for low latency, and says how to set the timer where the driver refuses.

#include <QString>

// The advice for the user when the adapter behind port still holds data longer than 1 ms,
// read from its latency_timer under sysRoot ("/sys" on a real system); empty otherwise.
QString LatencyAdvice(const QString &port, const QString &sysRoot = QStringLiteral("/sys"));
