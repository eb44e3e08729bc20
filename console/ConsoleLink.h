// SPDX-License-Identifier: MIT
#pragma once
// The port and the engine that hears it, wired for a front end: the port's chunks go to the
// engine, and the engine's call for a look reaches the front end through its event loop.
#include "console/JobEngine.h"

#include <QObject>
#include <functional>

class TSerialLink;

class TConsoleLink {
public:
    // look runs in context's thread, queued: the engine never waits for the front end.
    TConsoleLink(TSerialLink &link, QObject *context, std::function<void()> look);
    ~TConsoleLink();
    TConsoleLink(const TConsoleLink &) = delete;
    TConsoleLink &operator=(const TConsoleLink &) = delete;

    TJobEngine &Engine() { return engine_; }
    // The port closed and unhooked: no chunk may reach the engine once it is gone, and the
    // port's thread is done once closed. Said again by the destructor.
    void Close();

private:
    TSerialLink &link_;
    TJobEngine engine_;
};
