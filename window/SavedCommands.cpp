#include "window/SavedCommands.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"

#include <algorithm>

TLoadedCommands ReadSavedCommands(QSettings &settings)
{
    TLoadedCommands loaded;
    const int listed = settings.beginReadArray(SettingsKeys::kCommands);
    const int count = std::clamp(listed, 0, kMaxSavedCommands);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        TSavedCommand command;
        command.Name = settings.value(SettingsKeys::kCommandName).toString();
        command.Line = settings.value(SettingsKeys::kCommandLine).toString();
        command.Key = StoredNumber(settings, SettingsKeys::kCommandKey, kFirstCommandKey, kLastCommandKey, 0);
        loaded.Commands.push_back(command);
    }
    settings.endArray();
    for (std::size_t i = 0; i < loaded.Commands.size(); ++i)
        if (loaded.Commands[i].Key != 0)
            GiveKeyTo(loaded.Commands, i, loaded.Commands[i].Key);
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
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (i != index && key != 0 && commands[i].Key == key)
            commands[i].Key = 0;
    commands[index].Key = key;
}
