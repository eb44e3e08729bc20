// SPDX-License-Identifier: MIT
#pragma once
// The user's own command lines, each with a name and an optional function key, kept between
// runs in the settings file.

#include <QString>
#include <string>
#include <vector>

class QSettings;

struct TSavedCommand {
    QString Name, Line;
    int Key = 0; // 0 none, else 2 to 12 for F2 to F12
    bool operator==(const TSavedCommand &) const = default;
};

constexpr int kFirstCommandKey = 2, kLastCommandKey = 12;
// The most saved commands read from the settings file: a menu longer than this is no use, and a
// file that claims a million would keep the window busy building them.
constexpr int kMaxSavedCommands = 200;

struct TLoadedCommands {
    std::vector<TSavedCommand> Commands;
    // The log's line when the file lists more commands than are kept; else empty.
    std::string Notice;
};

// The commands as the file lists them, the first kMaxSavedCommands of them; of two with one key,
// the later keeps it.
TLoadedCommands ReadSavedCommands(QSettings &settings);
// The same of the settings file (AppSettings).
std::vector<TSavedCommand> LoadSavedCommands();
// Replaces the commands the settings hold with these.
void WriteSavedCommands(QSettings &settings, const std::vector<TSavedCommand> &commands);
void StoreSavedCommands(const std::vector<TSavedCommand> &commands);
// A key taken by one command is taken from every other one: the last to claim it keeps it.
void GiveKeyTo(std::vector<TSavedCommand> &commands, std::size_t index, int key);
