// SPDX-License-Identifier: MIT
#include "transfer/TrackWriter.h"

#include "transfer/JobFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// A map is replaced at most this often while sectors stream in: a replace costs far more than
// a sector's bytes, and the map may lag the file, never lead it.
constexpr std::chrono::milliseconds kCommitInterval {250};
// ... and no sooner than this many times the last replace's own cost after it: a map of a
// million blocks takes a good part of a second to write out whole, and the job must not spend
// most of its time on that.
constexpr int kCommitSpacing = 4;

std::atomic<bool> durableCommits {true};

// The process's one thread for commits, started by the first one: a commit waits for the disk
// there, while the writer's own thread goes on storing the sectors the job waits for. Work runs
// in the order it came, whichever writer it came from.
class TCommitThread {
public:
    static TCommitThread &Get()
    {
        static TCommitThread thread;
        return thread;
    }
    void Post(std::function<void()> work)
    {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

private:
    TCommitThread() { thread_ = std::thread([this] { Run(); }); }
    // At the program's end, once every writer has waited for its own commits.
    ~TCommitThread()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || !work_.empty(); });
            if (work_.empty())
                return;
            std::function<void()> work = std::move(work_.front());
            work_.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace

void SetDurableCommits(bool durable)
{
    durableCommits.store(durable);
}

// Items go through one queue in the order the job queued them, each with a ticket counting up
// from 1, so that a wait names the item it waits for. The writer's thread applies them; the
// commits they call for go to the commit thread, in order, with the map as it was then.
struct TTrackWriter::TShared {
    enum class TKind { Open, Sector, Close };
    struct TItem {
        TKind Kind = TKind::Sector;
        std::uint64_t Ticket = 0;
        std::string Text; // Open: the track file's name; Sector: its bytes
        TSectorMap Map;   // Open
        std::function<void()> Hold; // Open: taken before the files are touched
        bool KeepContent = false;
        std::int64_t Index = 0;
        char Status = TSectorMap::kUntried;
    };

    // One track's file, shared by the writer's thread, which writes it, and the commits, which
    // sync it and close it once the writer has left it.
    struct TTrack {
        TTrackFile File;
        std::string Name;
        bool NameOnDisk = false;     // the commits': the file's name is on the disk
        std::int64_t Committed = 0;  // the commits': sectors of it a map on disk names
    };
    struct TCommit {
        std::shared_ptr<TTrack> Track;
        std::string Map;            // the map's text as the writer held it; empty: no change
        std::int64_t Stored = 0;    // sectors of the track stored, up to the map taken
        bool Close = false;         // the writer has left the track
        bool Durable = true;
        std::uint64_t UpTo = 0;     // every item up to this one is then committed; 0: none
        std::chrono::steady_clock::duration Made {}; // what making the map's text took
    };

    TShared() { thread_ = std::thread([this] { Run(); }); }
    ~TShared()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // A sector wakes the writer's thread only when it waits with nothing to commit (its commit
    // is then due); otherwise the job's wait for it stores it (StoreQueued), or the thread's own
    // wake for its next commit does, whichever comes first.
    std::uint64_t Push(TItem item)
    {
        const bool sector = item.Kind == TKind::Sector;
        std::uint64_t ticket = 0;
        bool wake = true;
        {
            std::lock_guard lock(mutex_);
            ticket = item.Ticket = ++queued_;
            queue_.push_back(std::move(item));
            wake = !sector || idle_;
        }
        if (wake)
            wake_.notify_one();
        return ticket;
    }

    // The job's side, the writer's thread and the commits meet here, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_; // the writer's thread waits for work
    std::condition_variable done_; // the job waits for the thread, the thread for the commits
    std::deque<TItem> queue_;
    std::uint64_t queued_ = 0;                 // the ticket given last
    std::atomic<std::uint64_t> applied_{0};    // every item up to this one is done or dropped
    std::uint64_t committed_ = 0;              // ... and its sectors committed
    std::atomic<std::uint64_t> firstUndone_{kNone}; // the first item failed or dropped
    std::atomic<bool> failed_{false};
    std::string failure_;
    std::int64_t committedSectors_ = 0;        // sectors named by a map on disk
    bool commitWanted_ = false;                // someone waits for the next commit
    bool quit_ = false;
    bool working_ = false; // the writer's thread works on its own state outside the lock
    bool idle_ = false;    // ... or waits with nothing to commit: a store must wake it

    // The job's wait for the item of that ticket: the sectors queued up to it are stored on the
    // caller's thread while the writer's thread waits, as the thread would store them; anything
    // else is left to the thread, woken for it.
    void StoreQueued(std::uint64_t ticket);

private:
    void Run();
    bool Apply(TItem &item);
    // Hands the commit of the track the writer is on to the commit thread: its map as it stands
    // (when it changed), and the track left when close. Returns the commit's number.
    std::uint64_t RequestCommit(bool close, std::uint64_t upTo);
    void WaitForCommit(std::uint64_t number, std::unique_lock<std::mutex> &lock);
    void RunCommits(); // on the commit thread
    void Commit(TCommit &commit, bool mapTakenLater);
    void Fail(const std::exception &error);
    void FailLocked(const std::exception &error);
    template <class F> bool Attempt(F &&work);

    // The writer's thread's own: the track it is on and its map as the thread keeps it.
    std::shared_ptr<TTrack> track_;
    TSectorMap map_;
    bool mapDirty_ = false;      // the map differs from the one last handed to a commit
    std::int64_t stored_ = 0;    // sectors of the track stored
    std::chrono::steady_clock::time_point lastCommit_; // when a commit was last asked for
    // What the last map written cost, its text made and written: the commit thread's.
    std::atomic<std::chrono::steady_clock::rep> lastCommitCost_{0};
    std::uint64_t requested_ = 0; // the item up to which commits have been asked for

    // Under mutex_: commits asked for and not yet taken by the commit thread, how many were
    // asked for and how many are done, and whether the commit thread holds this writer's work.
    std::vector<TCommit> commits_;
    std::uint64_t commitsAsked_ = 0, commitsDone_ = 0;
    bool committing_ = false;

    std::thread thread_; // started last, once everything it uses exists
};

// Every item is taken in turn; once the queue runs dry, whatever arrived since the last commit
// is committed in one go, so a batch of sectors costs one map replace. At the end the thread
// leaves its track and waits until the commit thread is done with this writer.
void TTrackWriter::TShared::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            TItem item = std::move(queue_.front());
            queue_.pop_front();
            // After a failure nothing more is written; the file is still closed.
            const bool drop = failed_.load() && item.Kind != TKind::Close;
            working_ = true;
            lock.unlock();
            const bool done = !drop && Apply(item);
            lock.lock();
            working_ = false;
            if (!done && firstUndone_.load() == kNone)
                firstUndone_.store(item.Ticket);
            applied_.store(item.Ticket);
            done_.notify_all();
            continue;
        }
        if (requested_ != applied_.load()) {
            const std::chrono::steady_clock::duration cost(lastCommitCost_.load());
            const auto due = lastCommit_ + std::max<std::chrono::steady_clock::duration>(kCommitInterval,
                                                                                        kCommitSpacing * cost);
            if (mapDirty_ && !commitWanted_ && !quit_ && std::chrono::steady_clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            requested_ = applied_.load();
            commitWanted_ = false;
            working_ = true;
            lock.unlock();
            RequestCommit(false, requested_);
            lastCommit_ = std::chrono::steady_clock::now();
            lock.lock();
            working_ = false;
            continue;
        }
        if (quit_) {
            if (track_) {
                working_ = true;
                lock.unlock();
                RequestCommit(true, 0);
                lock.lock();
            }
            done_.wait(lock, [this] { return !committing_; });
            return;
        }
        idle_ = true;
        wake_.wait(lock);
        idle_ = false;
    }
}

// The sectors' bytes go to the file under the lock, which the writer's thread holds whenever it
// is not working outside it: the thread then finds them applied, as if it had taken them from
// the queue, and commits them in its turn. This spares the job a hand-over to the thread and
// back for every sector, the common case once a track is open, and the job has sent its next
// command before it waits. A track to open or close, and a sector the map on disk holds as bad
// that is about to get other bytes than zeros (it waits for a commit first), go to the thread.
void TTrackWriter::TShared::StoreQueued(std::uint64_t ticket)
{
    std::unique_lock lock(mutex_);
    while (applied_.load() < ticket && !working_ && !quit_ && !queue_.empty()) {
        TItem &item = queue_.front();
        if (item.Kind != TKind::Sector || !track_)
            break;
        if (failed_.load()) {
            // After a failure nothing more is written, as on the thread.
        } else if (TSectorMap::Failed(map_.Status(item.Index))
                   && item.Text.find_first_not_of('\0') != std::string::npos) {
            break;
        } else {
            try {
                track_->File.WriteAt(item.Index * TSectorMap::kSectorSize, item.Text);
                // Only bytes that reached the file go into the map.
                map_.Set(item.Index, item.Status);
                mapDirty_ = true;
                ++stored_;
                applied_.store(item.Ticket);
                queue_.pop_front();
                continue;
            } catch (const std::exception &error) {
                FailLocked(error);
            }
        }
        if (firstUndone_.load() == kNone)
            firstUndone_.store(item.Ticket);
        applied_.store(item.Ticket);
        queue_.pop_front();
    }
    if (applied_.load() >= ticket) {
        if (idle_)
            wake_.notify_one(); // its commit is due
        return;
    }
    wake_.notify_one();
    done_.wait(lock, [&] { return applied_.load() >= ticket; });
}

bool TTrackWriter::TShared::Apply(TItem &item)
{
    switch (item.Kind) {
    case TKind::Sector:
        if (!track_)
            return Attempt([] { throw std::runtime_error("No track file is open"); });
        // A sector the map on disk holds as bad has zeros there (a resumed track reads it
        // again): before other bytes go over them, the map on disk stops naming it.
        if (TSectorMap::Failed(map_.Status(item.Index)) && item.Text.find_first_not_of('\0') != std::string::npos) {
            map_.Set(item.Index, TSectorMap::kUntried);
            mapDirty_ = true;
            const std::uint64_t number = RequestCommit(false, 0);
            std::unique_lock lock(mutex_);
            WaitForCommit(number, lock);
            if (failed_.load())
                return false;
        }
        if (!Attempt([&] { track_->File.WriteAt(item.Index * TSectorMap::kSectorSize, item.Text); }))
            return false;
        // Only bytes that reached the file go into the map.
        map_.Set(item.Index, item.Status);
        mapDirty_ = true;
        ++stored_;
        return true;
    case TKind::Open:
        // The track before is left: its last commit closes its file.
        if (track_)
            RequestCommit(true, 0);
        return Attempt([&] {
            if (item.Hold)
                item.Hold();
            auto track = std::make_shared<TTrack>();
            track->Name = std::move(item.Text);
            map_ = std::move(item.Map);
            // A resumed track's map as read from its disk says what the disk's does: rewriting
            // a huge one before a sector has changed would cost as much as the whole resume.
            mapDirty_ = !item.KeepContent || map_.EditedSinceRead();
            stored_ = 0;
            if (item.KeepContent) {
                track->File.OpenExisting(track->Name);
                track_ = std::move(track);
                return;
            }
            // The file is opened first, as it is: one that cannot be written leaves it and its
            // map as they were. No old map is then left describing a file emptied after it: the
            // fresh one, claiming nothing, replaces it, and is on the disk before the emptied file
            // can be. With no old map there is nothing to wait for: a map claiming nothing is safe.
            std::error_code ignored;
            const bool existed = std::filesystem::exists(track->Name, ignored);
            track->File.OpenToEmpty(track->Name);
            const std::string mapName = MapFileName(track->Name);
            try {
                ReplaceFile(mapName, map_.Format(track->Name),
                            durableCommits.load() && std::filesystem::exists(mapName, ignored));
            } catch (...) {
                // A file this open made goes again: no track file is left without its map.
                track->File.Close();
                if (!existed)
                    std::filesystem::remove(track->Name, ignored);
                throw;
            }
            mapDirty_ = false;
            track->File.Empty();
            track_ = std::move(track);
        });
    case TKind::Close:
        if (track_)
            RequestCommit(true, 0);
        return true;
    }
    return false;
}

std::uint64_t TTrackWriter::TShared::RequestCommit(bool close, std::uint64_t upTo)
{
    TCommit commit;
    commit.Track = close ? std::move(track_) : track_;
    if (commit.Track && mapDirty_) {
        const auto start = std::chrono::steady_clock::now();
        commit.Map = map_.Format(commit.Track->Name);
        commit.Made = std::chrono::steady_clock::now() - start;
    }
    mapDirty_ = false;
    commit.Stored = stored_;
    commit.Close = close;
    commit.Durable = durableCommits.load();
    commit.UpTo = upTo;
    bool start = false;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        commits_.push_back(std::move(commit));
        number = ++commitsAsked_;
        start = !std::exchange(committing_, true);
    }
    if (start)
        TCommitThread::Get().Post([this] { RunCommits(); });
    return number;
}

void TTrackWriter::TShared::WaitForCommit(std::uint64_t number, std::unique_lock<std::mutex> &lock)
{
    done_.wait(lock, [&] { return commitsDone_ >= number; });
}

// On the commit thread, for as long as this writer has commits waiting. Of several commits of one
// track taken together, only the last map is written: it names every sector the others do.
void TTrackWriter::TShared::RunCommits()
{
    std::unique_lock lock(mutex_);
    while (!commits_.empty()) {
        std::vector<TCommit> batch = std::exchange(commits_, {});
        lock.unlock();
        std::uint64_t upTo = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            bool later = false;
            for (std::size_t j = i + 1; j < batch.size() && !later; ++j)
                later = batch[j].Track == batch[i].Track && !batch[j].Map.empty();
            Commit(batch[i], later);
            upTo = std::max(upTo, batch[i].UpTo);
        }
        lock.lock();
        commitsDone_ += batch.size();
        committed_ = std::max(committed_, upTo);
        done_.notify_all();
    }
    committing_ = false;
    done_.notify_all(); // under the lock: the writer may go as soon as it is released
}

// Every sector the map holds has its bytes in the track file, handed to the OS, before the map
// naming it replaces the old one; durable, they are on the disk by then too. So is the track
// file's name before the first map claiming a sector of it can be (a file made or opened since),
// the new map before its rename, and the rename before the commit counts (ReplaceFile). A failed
// wait for the disk is a failed commit. The file is closed even when its last commit fails.
void TTrackWriter::TShared::Commit(TCommit &commit, bool mapTakenLater)
{
    if (!commit.Track)
        return;
    TTrack &track = *commit.Track;
    if (!commit.Map.empty() && !mapTakenLater) {
        const auto start = std::chrono::steady_clock::now();
        Attempt([&] {
            if (commit.Durable) {
                track.File.SyncData();
                if (!track.NameOnDisk) {
                    SyncFolderNames(track.Name);
                    track.NameOnDisk = true;
                }
            }
            ReplaceFile(MapFileName(track.Name), commit.Map, commit.Durable);
            std::lock_guard lock(mutex_);
            committedSectors_ += commit.Stored - std::exchange(track.Committed, commit.Stored);
        });
        lastCommitCost_.store((commit.Made + (std::chrono::steady_clock::now() - start)).count());
    }
    if (commit.Close)
        Attempt([&] { track.File.Close(); }); // what no commit took is lost for good
}

template <class F> bool TTrackWriter::TShared::Attempt(F &&work)
{
    try {
        work();
        return true;
    } catch (const std::exception &error) {
        Fail(error);
        return false;
    }
}

// Only the first failure is kept: what follows from it adds nothing the user can act on.
void TTrackWriter::TShared::Fail(const std::exception &error)
{
    std::lock_guard lock(mutex_);
    FailLocked(error);
}

void TTrackWriter::TShared::FailLocked(const std::exception &error)
{
    if (failed_.load())
        return;
    failure_ = error.what();
    failed_.store(true);
}

TTrackWriter::TTrackWriter() noexcept = default;

TTrackWriter::TTrackWriter(TTrackWriter &&other) noexcept
    : shared_(std::move(other.shared_)), fileName_(std::move(other.fileName_)),
      open_(std::exchange(other.open_, false)), busy_(std::exchange(other.busy_, false)),
      lastSector_(std::exchange(other.lastSector_, 0)), handed_(std::exchange(other.handed_, 0))
{
}

TTrackWriter &TTrackWriter::operator=(TTrackWriter &&other) noexcept
{
    if (this != &other) {
        shared_ = std::move(other.shared_); // the old thread commits what it holds and ends
        fileName_ = std::move(other.fileName_);
        open_ = std::exchange(other.open_, false);
        busy_ = std::exchange(other.busy_, false);
        lastSector_ = std::exchange(other.lastSector_, 0);
        handed_ = std::exchange(other.handed_, 0);
    }
    return *this;
}

TTrackWriter::~TTrackWriter() = default;

TTrackWriter::TShared &TTrackWriter::Shared()
{
    if (!shared_)
        shared_ = std::make_unique<TShared>();
    return *shared_;
}

void TTrackWriter::OpenTrack(std::string fileName, TSectorMap map, bool keepContent, std::function<void()> hold)
{
    TShared::TItem item;
    item.Kind = TShared::TKind::Open;
    item.Text = fileName;
    item.Map = std::move(map);
    item.Hold = std::move(hold);
    item.KeepContent = keepContent;
    Shared().Push(std::move(item));
    fileName_ = std::move(fileName);
    open_ = true;
    busy_ = true;
}

void TTrackWriter::StoreSector(std::int64_t index, std::string bytes, char status)
{
    TShared::TItem item;
    item.Text = std::move(bytes);
    item.Index = index;
    item.Status = status;
    lastSector_ = Shared().Push(std::move(item));
    ++handed_;
    busy_ = true;
}

bool TTrackWriter::WaitSectorStored()
{
    if (!shared_)
        return true;
    TShared &shared = *shared_;
    const std::uint64_t ticket = lastSector_;
    if (shared.applied_.load() < ticket)
        shared.StoreQueued(ticket);
    return shared.firstUndone_.load() > ticket;
}

bool TTrackWriter::WaitCommitted()
{
    if (!shared_)
        return true;
    TShared &shared = *shared_;
    std::unique_lock lock(shared.mutex_);
    shared.commitWanted_ = true;
    shared.wake_.notify_one();
    shared.done_.wait(lock, [&] { return shared.committed_ >= shared.queued_; });
    return !shared.failed_.load();
}

TTrackWriter::TOutcome TTrackWriter::Finish()
{
    if (!busy_)
        return {};
    TShared &shared = *shared_;
    TShared::TItem close;
    close.Kind = TShared::TKind::Close;
    const std::uint64_t ticket = shared.Push(std::move(close));
    TOutcome outcome;
    {
        std::unique_lock lock(shared.mutex_);
        shared.done_.wait(lock, [&] { return shared.committed_ >= ticket; });
        outcome.Failure = std::exchange(shared.failure_, {});
        outcome.Lost = handed_ - std::exchange(shared.committedSectors_, 0);
        shared.failed_.store(false);
        shared.firstUndone_.store(kNone);
    }
    open_ = false;
    busy_ = false;
    handed_ = 0;
    return outcome;
}

bool TTrackWriter::Failed() const noexcept
{
    return shared_ && shared_->failed_.load(std::memory_order_relaxed);
}

std::string TTrackWriter::Failure() const
{
    if (!shared_)
        return {};
    std::lock_guard lock(shared_->mutex_);
    return shared_->failure_;
}
