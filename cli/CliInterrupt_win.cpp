// SPDX-License-Identifier: MIT
// The console's control handler runs on a thread of its own: it hands the press to the event
// loop and returns at once.
#include "cli/CliInterrupt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {

std::function<void()> interruptHandler;

BOOL WINAPI Caught(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { interruptHandler(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void OnInterrupt(std::function<void()> handler)
{
    interruptHandler = std::move(handler);
    // A program started in a new process group has Ctrl+C turned off; it is the user's key here.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(Caught, TRUE);
}
