// SPDX-License-Identifier: MIT
#include "window/SavedCommands.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"

#include <algorithm>
#include <utility>

// Carries the saved commands between a QSettings array and a vector. Reading collects the entries
// first and then hands out their keys through GiveKeyTo, so no function key ends up on two
// commands. Writing stores the vector as given, without checking for doubled keys or the size
// limit.
TLoadedCommands ReadSavedCommands(QSettings &settings)
{
    TLoadedCommands loaded;
    settings.beginReadArray(SettingsKeys::kCommands);
    // The size as the file spells it: the int QSettings makes of it wraps a longer number round.
    const QString size = settings.value(QStringLiteral("size")).toString();
    // Eighteen digits fit a qint64, so the conversion below cannot overflow. An empty, signed or
    // longer size counts as 0: nothing is loaded and no notice is given.
    bool digits = !size.isEmpty() && size.size() <= 18;
    for (const QChar c : size)
        digits = digits && c >= u'0' && c <= u'9';
    const qint64 listed = digits ? size.toLongLong() : 0;
    const int count = static_cast<int>(std::min<qint64>(listed, kMaxSavedCommands));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        TSavedCommand command;
        command.Name = settings.value(SettingsKeys::kCommandName).toString();
        command.Line = settings.value(SettingsKeys::kCommandLine).toString();
        // A key outside 2 to 12, or not in plain digits, becomes 0: the command stays, without a
        // key.
        command.Key = StoredNumber(settings, SettingsKeys::kCommandKey, kFirstCommandKey, kLastCommandKey, 0);
        loaded.Commands.push_back(command);
    }
    settings.endArray();
    // Claimed in the file's order, so that of two commands with one key the later keeps it; the
    // keys as the file gives them, not as an earlier claim left them.
    std::vector<int> keys;
    for (TSavedCommand &command : loaded.Commands)
        keys.push_back(std::exchange(command.Key, 0));
    // Keys 5, 5, 3 end as 0, 5, 3: the second claim clears the first.
    for (std::size_t i = 0; i < loaded.Commands.size(); ++i)
        if (keys[i] != 0)
            GiveKeyTo(loaded.Commands, i, keys[i]);
    if (listed > count)
        loaded.Notice = "The settings file lists " + std::to_string(listed) + " saved commands; the first "
                        + std::to_string(count) + " are kept and the rest ignored";
    return loaded;
}

std::vector<TSavedCommand> LoadSavedCommands()
{
    return ReadSavedCommands(*AppSettings()).Commands;
}

void WriteSavedCommands(QSettings &settings, const std::vector<TSavedCommand> &commands)
{
    // Without this, entries beyond the end of a shorter new list could stay in the file.
    settings.remove(SettingsKeys::kCommands);
    settings.beginWriteArray(SettingsKeys::kCommands, static_cast<int>(commands.size()));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(SettingsKeys::kCommandName, commands[i].Name);
        settings.setValue(SettingsKeys::kCommandLine, commands[i].Line);
        settings.setValue(SettingsKeys::kCommandKey, commands[i].Key);
    }
    settings.endArray();
}

void StoreSavedCommands(const std::vector<TSavedCommand> &commands)
{
    WriteSavedCommands(*AppSettings(), commands);
}

void GiveKeyTo(std::vector<TSavedCommand> &commands, std::size_t index, int key)
{
    // Key 0 means none and may be shared, so giving it clears no other command. The index is not
    // checked and must be below the size.
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (i != index && key != 0 && commands[i].Key == key)
            commands[i].Key = 0;
    commands[index].Key = key;
}
