#include "window/SavedCommands.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"

std::vector<TSavedCommand> LoadSavedCommands()
{
    const auto settings = AppSettings();
    std::vector<TSavedCommand> commands;
    const int count = settings->beginReadArray(SettingsKeys::kCommands);
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        TSavedCommand command;
        command.Name = settings->value(SettingsKeys::kCommandName).toString();
        command.Line = settings->value(SettingsKeys::kCommandLine).toString();
        const int key = settings->value(SettingsKeys::kCommandKey, 0).toInt();
        command.Key = key >= kFirstCommandKey && key <= kLastCommandKey ? key : 0;
        commands.push_back(command);
    }
    settings->endArray();
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i].Key != 0)
            GiveKeyTo(commands, i, commands[i].Key);
    return commands;
}

void StoreSavedCommands(const std::vector<TSavedCommand> &commands)
{
    const auto settings = AppSettings();
    settings->remove(SettingsKeys::kCommands);
    settings->beginWriteArray(SettingsKeys::kCommands, static_cast<int>(commands.size()));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        settings->setArrayIndex(static_cast<int>(i));
        settings->setValue(SettingsKeys::kCommandName, commands[i].Name);
        settings->setValue(SettingsKeys::kCommandLine, commands[i].Line);
        settings->setValue(SettingsKeys::kCommandKey, commands[i].Key);
    }
    settings->endArray();
}

void GiveKeyTo(std::vector<TSavedCommand> &commands, std::size_t index, int key)
{
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (i != index && key != 0 && commands[i].Key == key)
            commands[i].Key = 0;
    commands[index].Key = key;
}
