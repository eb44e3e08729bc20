// SPDX-License-Identifier: MIT
#pragma once
// A settings file written here as QSettings' ini format spells it, from values chosen by the
// fuzzer's bytes, and what the window must read of it: the value written, or its default where
// what was written is no such value (a word for a number, a number out of range).

#include "FuzzInput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TNumberChoice {
    std::optional<std::string> Text; // as written after "key="; none: the key is not there
    int Expected = 0;
};

struct TSwitchChoice {
    std::optional<std::string> Text;
    bool Expected = false;
};

struct TCommandChoice {
    std::optional<std::string> Name, Line; // the texts, written quoted
    TNumberChoice Key;                     // Expected before another command takes the key
};

struct TSettingsChoice {
    std::optional<std::string> Marker;
    TNumberChoice ReadRetries, ReadSkipAfter;
    TSwitchChoice WriteVerify, WriteSkipSame, ReopenLostPort, ShowTimes;
    std::optional<std::string> SizeText; // the command list's size
    std::int64_t Listed = 0;             // the size: the number written, 0 for no number
    std::vector<TCommandChoice> Commands; // entries 1, 2, ... written
};

struct TExpectedCommand {
    std::string Name, Line;
    int Key = 0;
};

TSettingsChoice ChooseSettings(TFuzzInput &in);
// The file: the noise, made harmless to the sections after it, then the values.
std::string SettingsText(const TSettingsChoice &choice, std::string_view noise);
// The commands the window must read: the first 200 the size lists, a key kept by the last
// command that claims it.
std::vector<TExpectedCommand> ExpectedCommands(const TSettingsChoice &choice);
