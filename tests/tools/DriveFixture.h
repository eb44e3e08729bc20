// SPDX-License-Identifier: MIT
// Shared pieces of the simulator's own tests: a running simulator with a
// client on its pty, and a small disk image made by the simulator itself.
#pragma once

#include "PromptClient.h"
#include "common/SimDrive.h"

#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <string_view>

// The geometry is chosen so sector and track numbers above 9 exist: a
// decimal/hex mix-up in the simulator lands on another sector.
struct TestImage {
    static constexpr int kTracks = 20;
    static constexpr int kHeads = 3;
    static constexpr int kSectors = 12;

    TestImage();
    QString path() const { return m_dir.filePath(QStringLiteral("disk.img")); }
    // Options that (re)create the image from seed and serve it.
    QStringList args(quint32 seed) const;
    static qsizetype offsetOf(int track, int head, int sector);

private:
    QTemporaryDir m_dir;
};

class DriveUnderTest {
public:
    explicit DriveUnderTest(const QStringList &args = {});

    // Sends one item and returns the answer up to the prompt; on timeout a
    // test failure naming the item, and what arrived so far.
    std::string ask(std::string_view item);
    // The same for an answer holding a '>' before its end: reads up to prompt after prompt
    // until the answer ends with `end`.
    std::string askUntil(std::string_view item, std::string_view end);

    SimDrive sim;
    PromptClient client;
};

inline std::string Eol(bool crOnly)
{
    return crOnly ? "\r" : "\r\n";
}

// Expected answers are written with '~' for the drive's line end.
inline std::string WithEol(std::string_view text, bool crOnly)
{
    std::string out;
    for (char c : text)
        out += c == '~' ? Eol(crOnly) : std::string(1, c);
    return out;
}
