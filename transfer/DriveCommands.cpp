// SPDX-License-Identifier: MIT
#include "transfer/DriveCommands.h"

#include "transfer/HexCodec.h"

// Builds the drive's command lines as plain text and adds no line end to them; track, head and
// sector go through HexText with a set digit count, while the level is written in decimal.
std::string LevelCommand(int level)
{
    return "/" + std::to_string(level);
}

std::string SeekCommand(std::int32_t track, std::int32_t head)
{
    return "s" + HexText(track, 5) + "," + HexText(head, 1);
}

std::string ReadCommand(std::int32_t sector)
{
    return "r," + HexText(sector, 3) + ",1";
}

std::string WriteCommand(std::int32_t sector)
{
    return "w," + HexText(sector, 3) + ",1";
}

std::string DataModeCommand(const std::string &argument)
{
    return "U" + argument;
}

std::string BufferCommand(const std::string &buffer)
{
    return "B" + buffer + "," + buffer;
}
