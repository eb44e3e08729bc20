// SPDX-License-Identifier: MIT
#include "common/MapCheck.h"

#include "common/HostCommand.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// ddrescuelog's standard output; an empty string and a test failure when it refuses the map.
QString Ddrescuelog(const QStringList &args)
{
    const THostResult tool = RunHostCommand(QStringLiteral("ddrescuelog"), args);
    if (!tool.ran) {
        ADD_FAILURE() << "cannot run ddrescuelog (scripts/install-deps.sh installs gddrescue): "
                      << tool.err.toStdString();
        return {};
    }
    if (tool.exitCode != 0) {
        ADD_FAILURE() << "ddrescuelog " << args.join(' ').toStdString() << " exited " << tool.exitCode << ": "
                      << tool.err.toStdString();
        return {};
    }
    return QString::fromLocal8Bit(tool.out);
}

// What ddrescuelog does not check: the three fields of the status line and merged blocks.
void ExpectOwnRules(const QString &mapPath)
{
    QFile file(mapPath);
    // A failed ASSERT leaves only this function; ExpectMapAccepted still goes on to ddrescuelog.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << mapPath.toStdString();
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    bool statusLine = true;
    QString previous;
    for (const QString &line : lines) {
        EXPECT_LE(line.size(), 127) << line.toStdString();
        if (line.startsWith('#'))
            continue;
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        EXPECT_EQ(fields.size(), 3) << line.toStdString();
        // value() gives an empty string for a missing field, so a short line fails the checks
        // instead of reading past the list.
        EXPECT_TRUE(fields.value(0).startsWith("0x")) << line.toStdString();
        // The first line that is no comment is the status line. Its second field is no 0x number,
        // and it stays out of previous, so the first block has nothing to match.
        if (statusLine) {
            statusLine = false;
            continue;
        }
        EXPECT_TRUE(fields.value(1).startsWith("0x")) << line.toStdString();
        // "0x0 0x200 +" followed by "0x200 0x200 +" fails here: it has to be the one block "0x0
        // 0x400 +".
        EXPECT_NE(fields.value(2), previous) << "blocks of one status are merged: " << line.toStdString();
        previous = fields.value(2);
    }
}

} // namespace

// Lists the 512-byte sectors whose status is among types. An empty result can also mean that
// ddrescuelog failed, but then the test has failed already.
std::vector<long long> MapSectors(const QString &mapPath, const char *types)
{
    std::vector<long long> sectors;
    const QString out = Ddrescuelog({"-b512", QStringLiteral("-l") + QString::fromLatin1(types), mapPath});
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        sectors.push_back(line.trimmed().toLongLong());
    return sectors;
}

static std::string ReadMapText(const QString &mapPath)
{
    QFile f(mapPath);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void ExpectMapAccepted(const QString &mapPath)
{
    SCOPED_TRACE(mapPath.toStdString());
    ExpectOwnRules(mapPath);
    // -t prints a summary of the map, so empty output means that the tool did not run or refused
    // it.
    EXPECT_FALSE(Ddrescuelog({"-t", mapPath}).isEmpty());
}

void ExpectMap(const QString &mapPath, const std::vector<long long> &bad, const std::vector<long long> &untried)
{
    SCOPED_TRACE(mapPath.toStdString());
    ExpectMapAccepted(mapPath);
    // Lists are compared whole and in order: a single bad block "0x400 0x600 -" gives {2, 3, 4}.
    // The map's text is read only when the comparison fails.
    EXPECT_EQ(MapSectors(mapPath, "-"), bad) << ReadMapText(mapPath);
    EXPECT_EQ(MapSectors(mapPath, "?"), untried);
}
