// SPDX-License-Identifier: MIT
#include "cli/CliStatus.h"

#include "cli/CliExport.h"
#include "cli/CliPaths.h"
#include "transfer/FolderStatus.h"
#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"
#include "transfer/JobProgress.h"
#include "transfer/SectorMap.h"
#include "transfer/VisibleText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Reports what the sector maps of one folder hold, as text or as one JSON object, and gives the
// exit status. RunStatus settles the folder, has ReadFolderStatus gather the counts and hands them
// to PrintText or PrintJson. Both walk the kKinds table, so the two forms show the same kinds.
// Counts are held in sectors and become bytes only when shown. A refusal goes to standard error
// and, with --json, also to standard output as an object, so a program reading that still gets
// JSON.
constexpr std::int64_t kSector = TSectorMap::kSectorSize;

// As ddrescuelog prints a share: whole when exact, "12.5" when two decimals are exact, else
// two decimals rounded; right-aligned.
std::string Percent(std::int64_t share, std::int64_t whole)
{
    char text[32];
    // The empty whole is tested first, which keeps the division from meeting zero and shows 0%. An
    // exact share such as 1 of 4 gives 100 % 4 == 0 and prints as " 25%".
    if (whole <= 0 || share * 100 % whole == 0) {
        std::snprintf(text, sizeof text, "%3lld%%", static_cast<long long>(whole <= 0 ? 0 : share * 100 / whole));
        return text;
    }
    std::snprintf(text, sizeof text, "%6.2f", 100.0 * static_cast<double>(share) / static_cast<double>(whole));
    std::string shown = text;
    // Zeros are dropped only when two decimals are exact: 1 of 8 goes from " 12.50" to " 12.5%",
    // while 1 of 3 stays " 33.33%". A rounded 99999 of 100000 keeps its zeros as "100.00%", which
    // tells it from an exact 100%. Exact whole shares returned above, so the loop meets a digit
    // other than 0 before the point.
    if (share * 10000 % whole == 0)
        while (shown.back() == '0')
            shown.pop_back();
    return shown + "%";
}

// One kind of sector: its name in the text, its key in the JSON and the TStatusCounts member that
// holds its count. A row added to the table reaches both forms.
struct TKind {
    const char *Name, *Key;
    TStatusCount TStatusCounts::*Count;
};
// ddrescuelog's names and order.
constexpr TKind kKinds[] = {
    {"non-tried", "non_tried", &TStatusCounts::Untried},     {"rescued", "rescued", &TStatusCounts::Good},
    {"non-trimmed", "non_trimmed", &TStatusCounts::NonTrimmed}, {"non-scraped", "non_scraped", &TStatusCounts::NonScraped},
    {"bad-sector", "bad_sector", &TStatusCounts::Bad},
};

std::string Row(const char *name, const TStatusCount &count, std::int64_t whole, bool percent)
{
    char text[200];
    // The numbers are grouped before they are padded, so the columns line up with the separators
    // in them. The strings GroupedNumber returns last until the call is over, so the c_str()
    // pointers hold.
    std::snprintf(text, sizeof text, "%14s: %16s B, %13s sectors, in %7s area(s)", name,
                  GroupedNumber(count.Sectors * kSector).c_str(), GroupedNumber(count.Sectors).c_str(),
                  GroupedNumber(count.Areas).c_str());
    // Copied out because the buffer is used again for the share.
    std::string row = text;
    if (percent) {
        std::snprintf(text, sizeof text, "  (%s)", Percent(count.Sectors, whole).c_str());
        row += text;
    }
    return row + "\n";
}

std::string Rows(const TStatusCounts &counts)
{
    // The extent is summed before any row is made, since each kind's share is reckoned against its
    // sectors.
    TStatusCount extent;
    for (const TKind &kind : kKinds)
        extent += counts.*kind.Count;
    std::string text = Row("map extent", extent, extent.Sectors, false) + "\n";
    for (const TKind &kind : kKinds)
        text += Row(kind.Name, counts.*kind.Count, extent.Sectors, true);
    return text;
}

QJsonObject CountsJson(const TStatusCounts &counts)
{
    const std::int64_t whole = counts.Sectors();
    QJsonObject object{{"sectors", static_cast<qint64>(whole)}, {"bytes", static_cast<qint64>(whole * kSector)}};
    for (const TKind &kind : kKinds) {
        const TStatusCount &count = counts.*kind.Count;
        // The percent is left unrounded, unlike the text's. A map of no sectors gets 0.0, as
        // dividing by zero would give a NaN, which JSON cannot hold.
        object[kind.Key] = QJsonObject{{"sectors", static_cast<qint64>(count.Sectors)},
                                       {"bytes", static_cast<qint64>(count.Sectors * kSector)},
                                       {"areas", static_cast<qint64>(count.Areas)},
                                       {"percent", whole > 0 ? 100.0 * static_cast<double>(count.Sectors) / static_cast<double>(whole) : 0.0}};
    }
    return object;
}

// Says why fewer sectors count as rescued than the map claims; empty when the track file holds the
// bytes of them all. A missing file is tested first, because its count of sectors without bytes
// would also fit the second text.
std::string Note(const TMapStatus &map)
{
    if (map.TrackFileMissing)
        return "    The track file " + map.TrackFileName + " is missing: its map's "
               + GroupedNumber(map.GoodWithoutBytes) + " rescued sectors count as non-tried.\n";
    if (map.GoodWithoutBytes > 0)
        return "    The track file " + map.TrackFileName + " ends before " + GroupedNumber(map.GoodWithoutBytes)
               + " rescued sectors of its map: they count as non-tried.\n";
    return {};
}

void PrintText(const std::string &shownFolder, const TFolderStatus &status)
{
    std::string text = "Sector maps in " + shownFolder + "\n";
    for (const TMapStatus &map : status.Maps) {
        const std::int64_t sectors = map.Counts.Sectors();
        // The last sector is the first plus the count less one: 16 sectors from sector 1 end at
        // 16, shown in hex. Without sectors that sum would fall before the first, so no range is
        // given.
        text += "\n" + map.MapName + ": track " + HexText(map.Track, 5) + " head " + HexText(map.Head, 1)
                + (sectors > 0 ? ", sectors " + HexText(map.FirstSector, 3) + " to "
                                     + HexText(static_cast<std::int32_t>(map.FirstSector + sectors - 1), 3)
                               : std::string(", no sectors"))
                + "\n" + Rows(map.Counts) + Note(map);
    }
    text += "\nAll " + GroupedNumber(static_cast<std::int64_t>(status.Maps.size())) + " maps:\n" + Rows(status.Total);
    // Passed as an argument and not as the format, so a percent sign in the text or in a folder's
    // name is printed as it is.
    std::printf("%s", VisibleText(text).c_str());
}

void PrintJson(const std::string &shownFolder, const TFolderStatus &status)
{
    QJsonArray maps;
    for (const TMapStatus &map : status.Maps) {
        QJsonObject object = CountsJson(map.Counts);
        object["map"] = QString::fromStdString(map.MapName);
        object["track_file"] = QString::fromStdString(map.TrackFileName);
        object["track"] = map.Track;
        object["head"] = map.Head;
        object["first_sector"] = map.FirstSector;
        object["track_file_missing"] = map.TrackFileMissing;
        object["rescued_without_bytes"] = static_cast<qint64>(map.GoodWithoutBytes);
        maps.append(object);
    }
    QJsonObject total = CountsJson(status.Total);
    total["maps"] = static_cast<qint64>(status.Maps.size());
    const QJsonObject whole{{"folder", QString::fromStdString(shownFolder)}, {"maps", maps}, {"total", total}};
    // JSON escapes line breaks inside strings, so the object stays on one line whatever the names
    // hold.
    std::printf("%s\n", QJsonDocument(whole).toJson(QJsonDocument::Compact).constData());
}

int Refuse(const TCliArgs &args, const std::string &text, int exitStatus)
{
    // A full stop is added when the last byte sorts after '.', as letters and digits do; a text
    // ending in '.' or ')' stays as it is. The cast keeps UTF-8 bytes of 0x80 and up from turning
    // negative where char is signed.
    const bool stop = !text.empty() && static_cast<unsigned char>(text.back()) > '.';
    std::fprintf(stderr, "%s%s\n", VisibleText(text).c_str(), stop ? "." : "");
    // The object carries the text as given, without the added full stop, and the same status the
    // process returns.
    if (args.Json)
        std::printf("%s\n", QJsonDocument(QJsonObject{{"error", QString::fromStdString(text)}, {"exit_status", exitStatus}})
                                .toJson(QJsonDocument::Compact)
                                .constData());
    return exitStatus;
}

} // namespace

int RunStatus(const TCliArgs &args)
{
    const fs::path folder = args.Dir.empty() ? fs::path(".") : ArgumentPath(args.Dir);
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    // A root such as "/" also has no file name, but no relative path either, so it is left whole.
    if (absolute.filename().empty() && absolute.has_relative_path())
        absolute = absolute.parent_path(); // "rescue/" and "." name the folder without a trailing separator
    const std::string shown = ShownPath(absolute);
    const auto kind = fs::status(folder, error).type();
    if (kind != fs::file_type::not_found && kind != fs::file_type::directory && !error)
        return Refuse(args, "--dir " + args.Dir + " is a file, not a folder", CliExit::kRefused);
    if (kind != fs::file_type::directory)
        return Refuse(args, "The folder " + shown + " does not exist", CliExit::kRefused);
    TFolderStatus status;
    try {
        status = ReadFolderStatus(PathText(folder));
    } catch (const std::exception &refusal) {
        return Refuse(args, refusal.what(), CliExit::kRefused);
    }
    // A folder that can be read but holds no map has its own exit status, apart from the refusals
    // above.
    if (status.Maps.empty())
        return Refuse(args, "The folder " + shown + " holds no sector map (HH_TTTT.trk.map)", CliExit::kNoMaps);
    if (args.Json)
        PrintJson(shown, status);
    else
        PrintText(shown, status);
    return 0;
}
