// SPDX-License-Identifier: MIT
#pragma once
// The command line's own options, answered before any window opens.

#include <QStringList>

#include <optional>

// --help and --version print to standard output and give the exit status; nothing else on the
// command line is looked at here, so Qt's own options (-platform, -style ...) reach QApplication
// as before. Reads no display: help2man and a terminal with none can ask.
std::optional<int> AnswerStartOptions(const QStringList &arguments);
