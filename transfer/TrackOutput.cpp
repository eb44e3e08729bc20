#include "transfer/TrackOutput.h"

#include "transfer/JobFiles.h"
#include "transfer/JobSetup.h"

#include <filesystem>
#include <utility>

namespace {

void SaveMap(const TSectorMap &map, const std::string &trackFileName)
{
    ReplaceFile(MapFileName(trackFileName), map.Format(trackFileName));
}

} // namespace

std::string MapFileName(const std::string &trackFileName)
{
    return trackFileName + ".map";
}

void OpenTrackOutput(TJobState &job)
{
    const std::string name = TrackFileName(job.HeadNo, job.CurTrack);
    const TMapLayout layout{job.CurTrack, job.HeadNo, job.CurSector};
    const std::int64_t sectors = std::max<std::int64_t>(0, std::int64_t{job.EndSector} - job.CurSector + 1);
    job.TrackFile.Close();

    const auto resumed = job.ResumeMaps.find(job.CurTrack);
    std::error_code ignored;
    if (resumed != job.ResumeMaps.end() && resumed->second.Layout() == layout
        && std::filesystem::exists(name, ignored)) {
        TSectorMap map = std::move(resumed->second);
        job.ResumeMaps.erase(resumed);
        map.Extend(sectors);
        job.TrackFile.OpenExisting(name);
        job.TrackMap = std::move(map);
        SaveMap(job.TrackMap, name);
        return;
    }
    // A file gone since Start asked leaves nothing its map could describe.
    if (resumed != job.ResumeMaps.end())
        job.ResumeMaps.erase(resumed);
    job.TrackMap = TSectorMap(layout, sectors);
    SaveMap(job.TrackMap, name);
    job.TrackFile.Create(name);
}

void RecordSector(TJobState &job, std::int32_t sector, char status)
{
    job.TrackMap.Set(std::int64_t{sector} - job.TrackMap.Layout().FirstSector, status);
    SaveMap(job.TrackMap, job.TrackFile.Name());
}

std::int64_t SectorOffset(const TJobState &job, std::int32_t sector)
{
    return (std::int64_t{sector} - job.TrackMap.Layout().FirstSector) * TSectorMap::kSectorSize;
}

void MoveToSectorToRead(TJobState &job)
{
    while (job.SectorsLeft != 0) {
        const std::int64_t first = job.TrackMap.Layout().FirstSector;
        const std::int64_t next = first + job.TrackMap.NextNotGood(std::int64_t{job.CurSector} - first);
        if (next <= job.EndSector) {
            job.CurSector = static_cast<std::int32_t>(next);
            return;
        }
        job.TrackFile.Close();
        job.CurTrack = Wrap(std::int64_t{job.CurTrack} + 1);
        job.CurSector = 0;
        InitSaveTrack(job);
    }
}
