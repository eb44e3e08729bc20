// SPDX-License-Identifier: MIT
#pragma once
// The command line of korvane-cli: a subcommand and its options, read into one record. A
// command line that makes no sense is refused with a message for the user; the fields' own
// checks are the job set-up's, as the window makes them.

#include <stdexcept>
#include <string>
#include <vector>

class ECliUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TCliCommand { Help, Version, Ports, Read, Write, Send, Export, Status };

struct TCliArgs {
    TCliCommand Command = TCliCommand::Help;
    std::string Port;
    int BaudIndex = 6; // into TSerialLink::kBaudRates: 9600, the window's default
    // The window's fields as typed: START row, END row, Bytes and Buffer.
    std::string Track, Head, StartSector, EndTrack, EndSector;
    std::string Bytes = "512", Buffer = "0";
    bool Resume = false, Overwrite = false;
    int Retries = 0, SkipAfter = 0;
    std::string Dir;
    std::string Maps;  // export: a track file or map whose folder's maps give the range
    std::string Image; // export: the image file
    bool HasRange = false; // export: --from and --to given
    std::string Source;
    bool Verify = false, SkipSame = false, Yes = false;
    bool HasMarker = false;
    std::string Marker;
    bool Json = false;
    std::vector<std::string> Lines; // send: the lines, or
    std::string Script;             // the script file
};

// The arguments after the program's name.
TCliArgs ParseCliArgs(const std::vector<std::string> &args);
std::string CliUsage();
