// SPDX-License-Identifier: MIT
// Ctrl+C goes to every program attached to a console, and the tests run with none: the program
// gets a console of its own (with no window; its output still goes to the pipes), and Ctrl+C is
// raised on that console from here, attached to it for the moment.
#include "CliProcess.h"

#include <windows.h>

void PrepareCliStart(QProcess &process)
{
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
}

QString CliFileName()
{
    return QStringLiteral("korvane-cli.exe");
}

void PressCtrlC(QProcess &process)
{
    FreeConsole();
    if (!AttachConsole(static_cast<DWORD>(process.processId())))
        return;
    // The event reaches this process too, later, on a thread of its own: ignored for good, since
    // a handler put back too soon would end the test run.
    SetConsoleCtrlHandler(nullptr, TRUE);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
}
