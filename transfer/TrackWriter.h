// SPDX-License-Identifier: MIT
#pragma once
// The files of the track a read job is on, written on a thread of the job's own, so that the job
// hands a sector over and sends its next command without waiting for the disk. Each sector's
// bytes go to their offset in the track file, handed to the OS, in the queue's order: by the
// job's own wait for them while the writer's thread waits (a write to the OS's cache costs less
// than handing it to the thread and back), otherwise by that thread. The thread commits: it
// replaces the sector map once for every sector that arrived since its last commit, at most
// every quarter second while sectors stream in. A commit first waits until the track file's
// bytes are on the disk, and the new map is on the disk before it replaces the old one, so that
// the map on disk may lag the file by the sectors not yet committed, never lead it: not after a
// killed program, nor after a power cut or a crash of the system. Those waits run on the
// process's one commit thread, shared by every writer and started by the first commit, so that
// the writer's thread stores the next sectors meanwhile; a commit takes the map as it stood when
// the writer asked for it, once the bytes it names were handed to the OS.
//
// The job calls every member from one thread at a time (any thread, never two at once); the
// writer's thread is started by the first track and ends with the writer, once the commit
// thread is done with it.

#include "transfer/SectorMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Whether commits wait for the disk (they do unless this turns it off). Without, the files are
// handed to the OS alone, which a killed program needs but a power cut does not spare. Only the
// benchmark turns it off, to weigh what the waits cost; every writer reads it at each commit.
void SetDurableCommits(bool durable);

class TTrackWriter {
public:
    TTrackWriter() noexcept;
    TTrackWriter(TTrackWriter &&other) noexcept;
    // Finishes what this writer holds queued first.
    TTrackWriter &operator=(TTrackWriter &&other) noexcept;
    TTrackWriter(const TTrackWriter &) = delete;
    TTrackWriter &operator=(const TTrackWriter &) = delete;
    // Commits what is queued and closes the file; a failure then goes unreported.
    ~TTrackWriter();

    // Queues the next track: the track before is committed and closed, then this one's map is
    // written and its file made ready. A fresh track (keepContent false) gets its map before its
    // file is created or emptied (on the disk first when an old map was there to describe the
    // file emptied); a resumed one keeps its file's content and gets the map given. hold, when
    // given, runs on the writer's thread before either file is touched (a lock file that waits
    // for the disk); what it raises is the writer's failure, and the track's files stay as they are.
    void OpenTrack(std::string fileName, TSectorMap map, bool keepContent, std::function<void()> hold = {});
    // Queues one sector of the open track: its bytes at index * 512, its status in the map from
    // the next commit on.
    void StoreSector(std::int64_t index, std::string bytes, char status);

    // Waits until the bytes of the sector queued last are in the track file, handed to the OS
    // (the map may not name them yet); while the writer's thread waits, this call writes them
    // itself. False when they never will be: the writer failed.
    bool WaitSectorStored();
    // Waits until everything queued is done and committed. False when the writer failed.
    bool WaitCommitted();

    // What a job's writing came to, from the first track it opened on.
    struct TOutcome {
        std::string Failure;   // the first failure, naming the file and the reason; empty when none
        std::int64_t Lost = 0; // sectors handed over that no map on disk names
    };
    // Waits until everything queued is committed, closes the track file and hands back the
    // outcome, forgetting it: the next track opened starts a new job's writing, failure-free.
    // Returns at once when nothing was queued since the last Finish.
    TOutcome Finish();

    // Whether the writer failed; one atomic load, for every prompt. It drops all work queued
    // after the failure.
    bool Failed() const noexcept;
    // The first failure's text; empty when none.
    std::string Failure() const;

    // As the job sees it, without waiting: the file of the track queued last, and whether the job
    // has a track open (queued and not yet finished).
    const std::string &FileName() const { return fileName_; }
    bool IsOpen() const { return open_; }

private:
    struct TShared;
    TShared &Shared();

    std::unique_ptr<TShared> shared_; // made by the first track
    std::string fileName_;
    bool open_ = false;
    bool busy_ = false;              // something was queued since the last Finish
    std::uint64_t lastSector_ = 0;   // the ticket of the sector queued last
    std::int64_t handed_ = 0;        // sectors queued since the last Finish
};
