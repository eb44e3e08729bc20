// SPDX-License-Identifier: MIT
#pragma once
// What the job steps need of their host, the console's job engine: the port, the log, the
// position a front end shows and a box.

#include <cstdint>
#include <string>

class TJobHost {
public:
    virtual ~TJobHost() = default;
    // The text and one carriage return; nothing while the port is closed.
    virtual void SendCommand(const std::string &text) = 0;
    // The text unchanged; nothing while the port is closed.
    virtual void SendRaw(const std::string &text) = 0;
    // Appended to the end of the log as it stands.
    virtual void AppendLog(const std::string &text) = 0;
    // A whole line of the log: it starts a line of its own when the log's last line is
    // unfinished, and ends with a line break.
    virtual void AppendLogLine(const std::string &text) = 0;
    // The track field, then the sector field.
    virtual void ShowPosition(const std::string &track, const std::string &sector) = 0;
    // The text of the Bytes field.
    virtual std::string BytesText() = 0;
    // A modal box; returns when the user has closed it.
    virtual void ShowMessage(const std::string &text) = 0;
    // A read job's sector took this status (a picture of the range follows it).
    virtual void SectorStatus(std::int32_t track, std::int32_t sector, char status)
    {
        static_cast<void>(track), static_cast<void>(sector), static_cast<void>(status);
    }
    // How long a sector took, for the session log alone, when one is on.
    virtual bool NotesSectorTimes() const { return false; }
    virtual void NoteSectorTime(const std::string &text) { static_cast<void>(text); }
};
