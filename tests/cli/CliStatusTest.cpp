// SPDX-License-Identifier: MIT
// korvane-cli status on a folder a real read left, held against ddrescuelog -t map by map: the
// same bytes and areas of every kind, as text and as JSON; good sectors whose bytes are lost
// counted as non-tried; a folder without maps and a map that does not parse told apart. And
// --version and --help, which the manual page is made from.
#include "CliProcess.h"
#include "RescueFolder.h"

#include "common/HostCommand.h"

#include "korvane/Version.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

const char *const kKinds[] = {"non-tried", "rescued", "non-trimmed", "non-scraped", "bad-sector"};

QString JsonKey(const QString &kind)
{
    return QString(kind).replace('-', '_');
}

struct TKindCount {
    long long bytes = -1, areas = -1;
    QString percent; // as printed; empty where not
    bool operator==(const TKindCount &) const = default;
};
using TCounts = std::map<QString, TKindCount>; // by ddrescuelog's name of the kind

void PrintTo(const TKindCount &count, std::ostream *out)
{
    *out << count.bytes << " B in " << count.areas << " area(s) " << count.percent.toStdString();
}

// The counts without the shares as printed, for what prints none.
TCounts WithoutShares(TCounts counts)
{
    for (auto &[kind, count] : counts)
        count.percent.clear();
    return counts;
}

// What ddrescuelog -t says of a map, its sizes in bytes (the maps here are small enough).
TCounts Ddrescuelog(const QString &mapPath)
{
    const THostResult tool = RunHostCommand("ddrescuelog", {"-t", mapPath});
    EXPECT_TRUE(tool.ran && tool.exitCode == 0) << tool.err.toStdString();
    TCounts counts;
    const QRegularExpression row(R"(^\s*(\S+):\s+(\d+) B,\s+in\s+(\d+) area\(s\)(?:\s+\(\s*([\d.]+%)\))?)",
                                 QRegularExpression::MultilineOption);
    for (auto match = row.globalMatch(QString::fromLocal8Bit(tool.out)); match.hasNext();) {
        const auto m = match.next();
        counts[m.captured(1)] = {m.captured(2).toLongLong(), m.captured(3).toLongLong(), m.captured(4)};
    }
    counts.erase("mapfile extent");
    return counts;
}

TCounts FromJson(const QJsonObject &object)
{
    TCounts counts;
    for (const char *kind : kKinds) {
        const QJsonObject count = object[JsonKey(kind)].toObject();
        counts[kind] = {count["bytes"].toInteger(-1), count["areas"].toInteger(-1), {}};
        EXPECT_EQ(count["sectors"].toInteger() * 512, count["bytes"].toInteger());
    }
    return counts;
}

// The text's rows, section by section: a map's name, or "All" for the totals.
std::map<QString, TCounts> FromText(const QByteArray &out)
{
    std::map<QString, TCounts> sections;
    QString section;
    const QRegularExpression header(R"(^(\S+\.map): track|^All (\d+) maps:)");
    const QRegularExpression row(
        R"(^\s*(\S+):\s+([\d,]+) B,\s+([\d,]+) sectors, in\s+([\d,]+) area\(s\)(?:\s+\(\s*([\d.]+%)\))?)");
    for (const QString &line : QString::fromUtf8(out).split('\n')) {
        if (const auto m = header.match(line); m.hasMatch())
            section = m.captured(1).isEmpty() ? "All" : m.captured(1);
        else if (const auto r = row.match(line); r.hasMatch() && r.captured(1) != "map extent") {
            const long long bytes = r.captured(2).remove(',').toLongLong();
            EXPECT_EQ(r.captured(3).remove(',').toLongLong() * 512, bytes) << line.toStdString();
            sections[section][r.captured(1)] = {bytes, r.captured(4).remove(',').toLongLong(), r.captured(5)};
        }
    }
    return sections;
}

class CliStatus : public TRescueFolder {};

} // namespace

// Every map of the folder as ddrescuelog counts it, one of them carrying the phases' kinds;
// then a track file cut short: its map's lost good sectors move to non-tried.
TEST_F(CliStatus, CountsWhatDdrescuelogCountsMapByMap)
{
    const QString rescue = ReadWithDamage(false);
    // A track file a skipping read left in the middle of its phases: good, non-trimmed,
    // non-tried, bad, non-scraped.
    WriteFile(QDir(rescue).filePath("00_0002.trk"), QByteArray(16 * 512, 'x'));
    WriteFile(QDir(rescue).filePath("00_0002.trk.map"),
              "# Holds track 0x00002 head 0x0 from sector 0x000 at offset 0, 512 bytes a sector\n"
              "0x00000200  *  1\n0x0  0x200  +\n0x200  0x400  *\n0x600  0xC00  ?\n0x1200  0x400  -\n"
              "0x1600  0x800  /\n0x1E00  0x200  +\n");
    const QStringList maps{"00_0000.trk.map", "00_0001.trk.map", "00_0002.trk.map"};

    const TCliResult json = RunCli({"status", "--dir", rescue, "--json"}, work_.path());
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject status = QJsonDocument::fromJson(json.out).object();
    const QJsonArray listed = status["maps"].toArray();
    ASSERT_EQ(listed.size(), maps.size()) << json.out.toStdString();
    const TCliResult text = RunCli({"status", "--dir", rescue}, work_.path());
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const auto sections = FromText(text.out);
    TCounts total;
    for (const char *kind : kKinds)
        total[kind] = {0, 0, {}};
    for (int i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(maps[i].toStdString());
        const TCounts expected = Ddrescuelog(QDir(rescue).filePath(maps[i]));
        ASSERT_EQ(expected.size(), 5u);
        EXPECT_FALSE(expected.at("rescued").percent.isEmpty());
        const QJsonObject map = listed[i].toObject();
        EXPECT_EQ(map["map"].toString(), maps[i]);
        EXPECT_EQ(map["track"].toInt(), i);
        EXPECT_EQ(FromJson(map), WithoutShares(expected));
        ASSERT_TRUE(sections.count(maps[i]));
        EXPECT_EQ(sections.at(maps[i]), expected); // the shares as ddrescuelog prints them too
        for (const auto &[kind, count] : expected)
            total[kind].bytes += count.bytes, total[kind].areas += count.areas;
        for (const char *kind : kKinds)
            EXPECT_DOUBLE_EQ(map[JsonKey(kind)].toObject()["percent"].toDouble(),
                             100.0 * expected.at(kind).bytes / map["bytes"].toDouble());
    }
    EXPECT_GT(total["bad-sector"].bytes, 0);
    EXPECT_GT(total["non-scraped"].bytes, 0);
    EXPECT_EQ(FromJson(status["total"].toObject()), total);
    EXPECT_EQ(WithoutShares(sections.at("All")), total);
    EXPECT_EQ(status["total"].toObject()["maps"].toInt(), 3);
    EXPECT_EQ(QDir(status["folder"].toString()).canonicalPath(), QDir(rescue).canonicalPath());

    // The working folder unless --dir names one.
    const TCliResult here = RunCli({"status", "--json"}, rescue);
    EXPECT_EQ(here.exitCode, 0);
    EXPECT_EQ(here.out, json.out);

    // Track 1's file cut short: what ddrescuelog reads in its map, less the good sectors lost.
    ASSERT_TRUE(QFile::resize(QDir(rescue).filePath("00_0001.trk"), kTrack1Kept * 512));
    const TCliResult cut = RunCli({"status", "--dir", rescue, "--json"}, work_.path());
    ASSERT_EQ(cut.exitCode, 0);
    const QJsonObject track1 = QJsonDocument::fromJson(cut.out).object()["maps"].toArray()[1].toObject();
    const TCounts asRead = Ddrescuelog(QDir(rescue).filePath("00_0001.trk.map"));
    const long long lost = (kSectors - kTrack1Kept) * 512;
    EXPECT_EQ(track1["rescued_without_bytes"].toInteger(), kSectors - kTrack1Kept);
    EXPECT_EQ(FromJson(track1)["rescued"].bytes, asRead.at("rescued").bytes - lost);
    EXPECT_EQ(FromJson(track1)["non-tried"].bytes, asRead.at("non-tried").bytes + lost);
    const TCliResult cutText = RunCli({"status", "--dir", rescue}, work_.path());
    EXPECT_TRUE(cutText.out.contains("The track file 00_0001.trk ends before 4 rescued sectors of its map"))
        << cutText.out.toStdString();
}

// A folder without maps, a map that does not parse and a folder that is not there: each said,
// with its own exit status, as text and in the JSON object.
TEST_F(CliStatus, NoMapsAndAMapThatDoesNotParseAreToldApart)
{
    const QString empty = Folder("empty");
    WriteFile(QDir(empty).filePath("notes.txt"), "no map");
    TCliResult cli = RunCli({"status", "--dir", empty, "--json"}, work_.path());
    EXPECT_EQ(cli.exitCode, 4);
    EXPECT_TRUE(cli.err.contains("holds no sector map")) << cli.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(cli.out).object()["exit_status"].toInt(), 4);

    const QString broken = Folder("broken");
    WriteFile(QDir(broken).filePath("00_0003.trk"), QByteArray(512, 'x'));
    WriteFile(QDir(broken).filePath("00_0003.trk.map"), "0x0 0x200 +\n");
    cli = RunCli({"status", "--dir", broken}, work_.path());
    EXPECT_EQ(cli.exitCode, 3);
    EXPECT_TRUE(cli.err.startsWith("The sector map 00_0003.trk.map cannot be used: ")) << cli.err.toStdString();
    EXPECT_TRUE(cli.out.isEmpty());

    cli = RunCli({"status", "--dir", work_.filePath("missing")}, work_.path());
    EXPECT_EQ(cli.exitCode, 3);
    EXPECT_TRUE(cli.err.contains("does not exist")) << cli.err.toStdString();
}

// --version in the shape help2man reads; --help names every command and the new options.
TEST_F(CliStatus, VersionAndHelp)
{
    const TCliResult version = RunCli({"--version"}, work_.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QByteArray("korvane-cli ") + KORVANE_VERSION);
    const TCliResult help = RunCli({"--help"}, work_.path());
    EXPECT_EQ(help.exitCode, 0);
    for (const char *word : {"  korvane-cli export ", "  korvane-cli status ", "  --maps FILE ", "  --version ",
                             "  --overwrite "})
        EXPECT_TRUE(help.out.contains(word)) << word;
}
