#include "transfer/TrackWriter.h"

#include "transfer/JobFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// A map is replaced at most this often while sectors stream in: a replace costs far more than
// a sector's bytes, and the map may lag the file, never lead it.
constexpr std::chrono::milliseconds kCommitInterval {250};

} // namespace

// Items go through one queue in the order the job queued them, each with a ticket counting up
// from 1, so that a wait names the item it waits for.
struct TTrackWriter::TShared {
    enum class TKind { Open, Sector, Close };
    struct TItem {
        TKind Kind = TKind::Sector;
        std::uint64_t Ticket = 0;
        std::string Text; // Open: the track file's name; Sector: its bytes
        TSectorMap Map;   // Open
        bool KeepContent = false;
        std::int64_t Index = 0;
        char Status = TSectorMap::kUntried;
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

    std::uint64_t Push(TItem item)
    {
        std::uint64_t ticket = 0;
        {
            std::lock_guard lock(mutex_);
            ticket = item.Ticket = ++queued_;
            queue_.push_back(std::move(item));
        }
        wake_.notify_one();
        return ticket;
    }

    // The job's side and the thread's meet here, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_; // the thread waits for work
    std::condition_variable done_; // the job waits for the thread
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

private:
    void Run();
    bool Apply(TItem &item);
    void Commit();
    void CloseTrack();
    void Fail(const std::exception &error);
    template <class F> bool Attempt(F &&work);

    // The thread's own: the open track, its file and its map as the thread keeps it.
    TTrackFile file_;
    std::string name_;
    TSectorMap map_;
    bool mapDirty_ = false;      // the map differs from the one on disk
    std::chrono::steady_clock::time_point lastCommit_; // when the map was last replaced
    std::int64_t uncommitted_ = 0; // sectors in the file the map on disk does not name yet

    std::thread thread_; // started last, once everything it uses exists
};

// Every item is taken in turn; once the queue runs dry, whatever arrived since the last commit
// is committed in one go, so a batch of sectors costs one map replace.
void TTrackWriter::TShared::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            TItem item = std::move(queue_.front());
            queue_.pop_front();
            // After a failure nothing more is written; the file is still closed.
            const bool drop = failed_.load() && item.Kind != TKind::Close;
            lock.unlock();
            const bool done = !drop && Apply(item);
            lock.lock();
            if (!done && firstUndone_.load() == kNone)
                firstUndone_.store(item.Ticket);
            applied_.store(item.Ticket);
            done_.notify_all();
            continue;
        }
        if (committed_ != applied_.load()) {
            const auto due = lastCommit_ + kCommitInterval;
            if (mapDirty_ && !commitWanted_ && !quit_ && std::chrono::steady_clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            const std::uint64_t upTo = applied_.load();
            commitWanted_ = false;
            lock.unlock();
            Attempt([this] { Commit(); });
            lastCommit_ = std::chrono::steady_clock::now();
            lock.lock();
            committed_ = upTo;
            done_.notify_all();
            continue;
        }
        if (quit_)
            return;
        wake_.wait(lock);
    }
}

bool TTrackWriter::TShared::Apply(TItem &item)
{
    switch (item.Kind) {
    case TKind::Sector:
        if (!Attempt([&] { file_.WriteAt(item.Index * TSectorMap::kSectorSize, item.Text); }))
            return false;
        // Only bytes that reached the file go into the map.
        map_.Set(item.Index, item.Status);
        mapDirty_ = true;
        ++uncommitted_;
        return true;
    case TKind::Open:
        return Attempt([&] {
            CloseTrack();
            name_ = std::move(item.Text);
            map_ = std::move(item.Map);
            mapDirty_ = true;
            if (item.KeepContent) {
                file_.OpenExisting(name_);
                Commit();
            } else {
                // No old map is left describing a file emptied after it.
                Commit();
                file_.Create(name_);
            }
        });
    case TKind::Close:
        return Attempt([this] { CloseTrack(); });
    }
    return false;
}

// The one place the map on disk changes. Every sector the map holds has its bytes in the track
// file, flushed to the OS, before the map naming it replaces the old one. (Maps that must outlive
// a crash of the machine add here: fdatasync of the track file before the replace, fsync of the
// temporary map before its rename and of the folder after it.)
void TTrackWriter::TShared::Commit()
{
    if (!mapDirty_)
        return;
    mapDirty_ = false; // a replace that failed is not tried again
    ReplaceFile(MapFileName(name_), map_.Format(name_));
    std::lock_guard lock(mutex_);
    committedSectors_ += std::exchange(uncommitted_, 0);
}

// The file is closed even when its last commit fails; the first failure is the one raised.
void TTrackWriter::TShared::CloseTrack()
{
    std::exception_ptr failure;
    try {
        Commit();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        file_.Close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    uncommitted_ = 0; // what no commit took is lost for good
    if (failure)
        std::rethrow_exception(failure);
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

void TTrackWriter::OpenTrack(std::string fileName, TSectorMap map, bool keepContent)
{
    TShared::TItem item;
    item.Kind = TShared::TKind::Open;
    item.Text = fileName;
    item.Map = std::move(map);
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
    if (shared.applied_.load() < ticket) {
        std::unique_lock lock(shared.mutex_);
        shared.done_.wait(lock, [&] { return shared.applied_.load() >= ticket; });
    }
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
