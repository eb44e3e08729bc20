// SPDX-License-Identifier: MIT
// A settings file read as the window reads it at start (ReadSavedCommands, ReadStoredOptions),
// through QSettings' ini format on a real file. Input: a first byte; odd, the rest is the whole
// file, and only the bounds are checked, and that the commands read store and read back
// unchanged. Even, the file is written here (SettingsText.cpp) from values chosen by the next
// bytes, some of them no choice at all, after the rest of the input as a section of noise: every
// value read must then be the one written there, or the default where that was no choice.

#include "FuzzInput.h"
#include "SettingsText.h"
#include "WorkDir.h"

#include "window/SavedCommands.h"
#include "window/StoredOptions.h"

#include <QSettings>
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// QSettings keeps what it read of a file by name, read again only when its size or time has
// changed: each file written is given a time of its own. (A new name each time would do too, but
// QSettings keeps every one, and libFuzzer would look for a leak after each input.)
std::string WriteFile(const std::string &name, std::string_view text)
{
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        FUZZ_CHECK(out.good());
    }
    static std::filesystem::file_time_type time = std::filesystem::file_time_type::clock::now();
    time -= std::chrono::seconds(1);
    std::filesystem::last_write_time(name, time);
    return name;
}

void CheckBounds(const TLoadedCommands &loaded, const TStoredOptions &options)
{
    FUZZ_CHECK(loaded.Commands.size() <= static_cast<std::size_t>(kMaxSavedCommands));
    FUZZ_CHECK(loaded.Notice.empty() || loaded.Commands.size() == static_cast<std::size_t>(kMaxSavedCommands));
    bool taken[kLastCommandKey + 1] = {};
    for (const TSavedCommand &command : loaded.Commands) {
        FUZZ_CHECK(command.Key == 0 || (command.Key >= kFirstCommandKey && command.Key <= kLastCommandKey));
        if (command.Key != 0) {
            FUZZ_CHECK(!taken[command.Key]);
            taken[command.Key] = true;
        }
    }
    FUZZ_CHECK(options.ReadRetries >= 0 && options.ReadRetries <= 99);
    FUZZ_CHECK(options.ReadSkipAfter >= 0 && options.ReadSkipAfter <= 999);
}

// What was read is what the window stores again when the Edit dialog is closed with OK: it must
// read back as the same.
void CheckStoredAgain(const std::vector<TSavedCommand> &commands)
{
    const std::string name = WriteFile("again.ini", "");
    {
        QSettings settings(QString::fromStdString(name), QSettings::IniFormat);
        WriteSavedCommands(settings, commands);
        settings.sync();
        FUZZ_CHECK(settings.status() == QSettings::NoError);
    }
    QSettings settings(QString::fromStdString(name), QSettings::IniFormat);
    const TLoadedCommands again = ReadSavedCommands(settings);
    FUZZ_CHECK(again.Notice.empty());
    FUZZ_CHECK(again.Commands == commands);
}

void CheckKnown(const TSettingsChoice &choice, const TLoadedCommands &loaded, const TStoredOptions &options)
{
    FUZZ_CHECK(options.Marker.has_value() == choice.Marker.has_value());
    FUZZ_CHECK(!choice.Marker || options.Marker->toStdString() == *choice.Marker);
    FUZZ_CHECK(options.ReadRetries == choice.ReadRetries.Expected);
    FUZZ_CHECK(options.ReadSkipAfter == choice.ReadSkipAfter.Expected);
    FUZZ_CHECK(options.WriteVerify == choice.WriteVerify.Expected);
    FUZZ_CHECK(options.WriteSkipSame == choice.WriteSkipSame.Expected);
    FUZZ_CHECK(options.ReopenLostPort == choice.ReopenLostPort.Expected);
    FUZZ_CHECK(options.ShowTimes == choice.ShowTimes.Expected);

    const std::vector<TExpectedCommand> expected = ExpectedCommands(choice);
    FUZZ_CHECK(loaded.Commands.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(loaded.Commands[i].Name.toStdString() == expected[i].Name);
        FUZZ_CHECK(loaded.Commands[i].Line.toStdString() == expected[i].Line);
        FUZZ_CHECK(loaded.Commands[i].Key == expected[i].Key);
    }
    if (choice.Listed > kMaxSavedCommands) {
        FUZZ_CHECK(loaded.Notice.find(std::to_string(choice.Listed) + " saved commands") != std::string::npos);
        FUZZ_CHECK(loaded.Notice.find("the first 200 are kept") != std::string::npos);
    } else {
        FUZZ_CHECK(loaded.Notice.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    EnterOwnWorkDir(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    const bool raw = in.Byte() & 1;
    TSettingsChoice choice;
    std::string text;
    if (raw) {
        text = std::string(in.Rest());
    } else {
        choice = ChooseSettings(in);
        text = SettingsText(choice, in.Rest());
    }
    const std::string name = WriteFile("settings.ini", text);
    TLoadedCommands loaded;
    TStoredOptions options;
    {
        QSettings settings(QString::fromStdString(name), QSettings::IniFormat);
        loaded = ReadSavedCommands(settings);
        options = ReadStoredOptions(settings);
    }
    CheckBounds(loaded, options);
    if (!raw)
        CheckKnown(choice, loaded, options);
    CheckStoredAgain(loaded.Commands);
    return 0;
}
