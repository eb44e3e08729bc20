// SPDX-License-Identifier: MIT
#pragma once
// A read job driven headless through Raspred, as the window drives it: a host that keeps what
// the job sent, logged and showed, the drive's dump of a sector, and a folder of the test's own
// for the track files.
#include "transfer/Dispatcher.h"
#include "transfer/HexCodec.h"
#include "transfer/JobState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

struct TReadHost : TJobHost {
    std::vector<std::string> sent;
    std::string log;
    std::vector<std::string> messages;
    std::function<void(const std::string &)> onMessage; // runs as the box would show

    void SendCommand(const std::string &text) override { sent.push_back(text); }
    void SendRaw(const std::string &text) override { sent.push_back(text); }
    void AppendLog(const std::string &text) override { log += text; }
    void AppendLogLine(const std::string &text) override { log += text + "\r\n"; }
    void ShowPosition(const std::string &, const std::string &) override {}
    std::string BytesText() override { return "512"; }
    void ShowMessage(const std::string &text) override
    {
        messages.push_back(text);
        if (onMessage)
            onMessage(text);
    }
};

// The drive's answer to the buffer display for a sector of these bytes, as the receive rules
// keep it: after the echo's carriage return, up to the prompt's '>'.
inline std::string Dump(const std::string &sector)
{
    std::string text = "\nBuffer0,0\r\nOffs   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n";
    for (int line = 0; line < 32; ++line) {
        text += HexText(line * 16, 5) + ":";
        for (int i = 0; i < 16; ++i)
            text += " " + HexText(static_cast<unsigned char>(sector[line * 16 + i]), 2);
        text += "\r\n";
    }
    return text + "2";
}

// 512 bytes that differ from sector to sector.
inline std::string SectorBytes(int n)
{
    std::string bytes(512, '\0');
    for (int i = 0; i < 512; ++i)
        bytes[i] = static_cast<char>((i * 31 + n * 97 + 1) & 0xFF);
    return bytes;
}

inline std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each test in a folder of its own: track files land in the working folder.
class TOwnFolder : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::path(testing::TempDir()) / ("output-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        job_ = TJobState(); // its writer done with the folder before it goes
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    // The prompts of one sector up to its display, then the dump that stores it.
    void ReadSector(const std::string &bytes)
    {
        while (job_.JobMode == 1 && job_.JobStep != 4)
            Raspred(job_, reply_, host_);
        reply_ = Dump(bytes);
        Raspred(job_, reply_, host_);
    }

    std::filesystem::path previous_, dir_;
    TJobState job_;
    std::string reply_;
    TReadHost host_;
};
