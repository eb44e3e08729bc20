#pragma once
// The user's own command lines, each with a name and an optional function key, kept between
// runs in the settings file.

#include <QString>
#include <vector>

struct TSavedCommand {
    QString Name, Line;
    int Key = 0; // 0 none, else 2 to 12 for F2 to F12
    bool operator==(const TSavedCommand &) const = default;
};

constexpr int kFirstCommandKey = 2, kLastCommandKey = 12;

std::vector<TSavedCommand> LoadSavedCommands();
void StoreSavedCommands(const std::vector<TSavedCommand> &commands);
// A key taken by one command is taken from every other one: the last to claim it keeps it.
void GiveKeyTo(std::vector<TSavedCommand> &commands, std::size_t index, int key);
