// SPDX-License-Identifier: MIT
#include "CrashReplay.h"

#include <fcntl.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

// Stored in TState::fds where a file's index would stand. Indexes start at 0, so -1 cannot clash
// with one, but it must be ruled out before indexing files.
constexpr int kFolderFd = -1; // a descriptor open on the folder itself

// A write puts Data at Offset; a truncation sets the length to Offset and does not use Data.
struct TDataChange {
    bool Truncate = false;
    std::int64_t Offset = 0; // Truncate: the length
    std::string Data;
};

// The current content is not stored: Now() rebuilds it by applying Since to OnDisk.
struct TFile {
    std::string OnDisk;                // as its last sync left it
    std::vector<TDataChange> Since;    // every change since, in order
};

// File records which file the name led to when the change was made. NamesKept needs it, because
// after losing earlier changes the same name may lead to another file.
struct TNameChange {
    enum class TKind { Make, Move, Remove } Kind = TKind::Make;
    std::string Name, To;
    int File = 0;
    std::string Text() const
    {
        switch (Kind) {
        case TKind::Make:
            return "making " + Name;
        case TKind::Move:
            return "renaming " + Name + " to " + To;
        case TKind::Remove:
            return "removing " + Name;
        }
        return {};
    }
};

using TNames = std::map<std::string, int>; // name -> file

// Files are known by their index in files and stay there after a rename or unlink, so the indexes
// held in names, nameChanges and fds remain valid. A descriptor can go on writing to a file that
// has lost its name.
struct TState {
    std::vector<TFile> files;
    TNames namesOnDisk, names;         // as the folder's last sync left them; as the system has them
    std::vector<TNameChange> nameChanges; // since the folder's last sync
    std::map<int, int> fds;            // descriptor -> file, or kFolderFd
};

// A write past the end fills the gap with zero bytes: "xy" at offset 5 of "abc" first grows the
// content to 7 bytes, then replaces the last two. Growing first also keeps the replace in range.
void Change(std::string &content, const TDataChange &change)
{
    if (change.Truncate) {
        content.resize(static_cast<std::size_t>(change.Offset), '\0');
        return;
    }
    const std::size_t end = static_cast<std::size_t>(change.Offset) + change.Data.size();
    if (content.size() < end)
        content.resize(end, '\0');
    content.replace(static_cast<std::size_t>(change.Offset), change.Data.size(), change.Data);
}

std::string Now(const TFile &file)
{
    std::string content = file.OnDisk;
    for (const TDataChange &change : file.Since)
        Change(content, change);
    return content;
}

[[noreturn]] void Unfollowable(const TFileCall &call, const std::string &why)
{
    throw std::runtime_error("the replay cannot follow \"" + call.Text() + "\": " + why);
}

// May return kFolderFd, so a caller has to test for that before using the result as an index.
int FileOf(const TState &state, const TFileCall &call)
{
    const auto it = state.fds.find(call.Fd);
    if (it == state.fds.end())
        Unfollowable(call, "no such descriptor is open");
    return it->second;
}

// Changes show at once in names and in a file's Since, while namesOnDisk and OnDisk move only on a
// sync. That difference is what a power cut may lose. A call that does not fit the state throws.
void Apply(TState &state, const TFileCall &call)
{
    using K = TFileCall::TKind;
    switch (call.Kind) {
    case K::Open: {
        if (call.Name == ".") {
            state.fds[call.Fd] = kFolderFd;
            return;
        }
        auto it = state.names.find(call.Name);
        if (it == state.names.end()) {
            if (!(call.Flags & O_CREAT))
                Unfollowable(call, "the file is not there");
            const int file = static_cast<int>(state.files.size());
            // The new file is empty on disk and its name is a pending change of its own: syncing
            // the file secures the data, and only syncing the folder secures the name.
            state.files.emplace_back();
            it = state.names.emplace(call.Name, file).first;
            state.nameChanges.push_back({TNameChange::TKind::Make, call.Name, {}, file});
        } else if ((call.Flags & O_TRUNC) && (call.Flags & O_ACCMODE) != O_RDONLY) {
            // Truncating on open is queued like any other change, so the old content can still
            // come back after a cut.
            state.files[static_cast<std::size_t>(it->second)].Since.push_back({true, 0, {}});
        }
        state.fds[call.Fd] = it->second;
        return;
    }
    case K::Write:
    case K::Truncate: {
        const int file = FileOf(state, call);
        if (file == kFolderFd)
            Unfollowable(call, "a write to the folder");
        state.files[static_cast<std::size_t>(file)].Since.push_back(
            {call.Kind == K::Truncate, call.Offset, call.Data});
        return;
    }
    case K::Sync: {
        const int file = FileOf(state, call);
        if (file == kFolderFd) {
            // Secures the names only. Unsynced writes to the files stay pending, so a synced name
            // may lead to old or empty content.
            state.namesOnDisk = state.names;
            state.nameChanges.clear();
            return;
        }
        TFile &synced = state.files[static_cast<std::size_t>(file)];
        synced.OnDisk = Now(synced);
        synced.Since.clear();
        return;
    }
    case K::Close:
        // Called for its check that the descriptor is open. Closing syncs nothing, so the file's
        // pending changes stay.
        FileOf(state, call);
        state.fds.erase(call.Fd);
        return;
    case K::Rename: {
        // "-" stands for a place outside the folder. As a source it is refused, since the content
        // is unknown; as a target it counts as a removal.
        if (call.Name == "-")
            Unfollowable(call, "a file moved in from outside the folder");
        const auto from = state.names.find(call.Name);
        if (from == state.names.end())
            Unfollowable(call, "the file is not there");
        const int file = from->second;
        // Erased before the new name is set, so renaming a file to its own name keeps it.
        state.names.erase(from);
        if (call.To == "-") {
            state.nameChanges.push_back({TNameChange::TKind::Remove, call.Name, {}, file});
            return;
        }
        // If the target name was taken, it now leads to the moved file; the old file stays in
        // files, because a lost rename brings it back.
        state.names[call.To] = file;
        state.nameChanges.push_back({TNameChange::TKind::Move, call.Name, call.To, file});
        return;
    }
    case K::Unlink: {
        const auto it = state.names.find(call.Name);
        if (it == state.names.end())
            Unfollowable(call, "the file is not there");
        state.nameChanges.push_back({TNameChange::TKind::Remove, call.Name, {}, it->second});
        state.names.erase(it);
        return;
    }
    }
}

// Applies the first count calls, or all of them if count is larger. The starting folder counts as
// fully synced, in names and contents.
TState Replay(const TFolder &before, const std::vector<TFileCall> &calls, std::size_t count)
{
    TState state;
    for (const auto &[name, content] : before) {
        state.names[name] = static_cast<int>(state.files.size());
        state.files.push_back({content, {}});
    }
    state.namesOnDisk = state.names;
    for (std::size_t i = 0; i < count && i < calls.size(); ++i)
        Apply(state, calls[i]);
    return state;
}

// Which of the name changes since the folder's sync survive: every choice while they are few,
// else each prefix, each one alone and each one lost alone.
std::vector<std::vector<bool>> NameChoices(std::size_t changes)
{
    std::vector<std::vector<bool>> choices;
    if (changes <= 10) {
        // Bit i of mask says whether change i is kept, so 3 changes give 8 choices and 10 give
        // 1024. With no changes there is still one, empty, choice.
        for (std::size_t mask = 0; mask < (std::size_t{1} << changes); ++mask) {
            std::vector<bool> kept(changes);
            for (std::size_t i = 0; i < changes; ++i)
                kept[i] = (mask >> i) & 1;
            choices.push_back(std::move(kept));
        }
        return choices;
    }
    // For 11 changes this makes 12 prefixes, from none kept to all kept, and the loop below adds
    // 22 more. Two come up twice: the first change alone and all but the last.
    for (std::size_t n = 0; n <= changes; ++n) {
        std::vector<bool> kept(changes, false);
        std::fill(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), true);
        choices.push_back(std::move(kept));
    }
    for (std::size_t i = 0; i < changes; ++i) {
        std::vector<bool> alone(changes, false), allBut(changes, true);
        alone[i] = true;
        allBut[i] = false;
        choices.push_back(std::move(alone));
        choices.push_back(std::move(allBut));
    }
    return choices;
}

// Applies the kept changes, in their original order, to the names of the last folder sync. kept
// needs one entry for each name change.
TNames NamesKept(const TState &state, const std::vector<bool> &kept)
{
    TNames names = state.namesOnDisk;
    for (std::size_t i = 0; i < state.nameChanges.size(); ++i) {
        if (!kept[i])
            continue;
        const TNameChange &change = state.nameChanges[i];
        switch (change.Kind) {
        case TNameChange::TKind::Make:
            names[change.Name] = change.File;
            break;
        case TNameChange::TKind::Move: {
            const auto from = names.find(change.Name);
            // The old name goes only if it still leads to the moved file. Say "a" was removed,
            // made anew and renamed to "b", and only the rename survives: "a" still leads to the
            // old file and must stay.
            if (from != names.end() && from->second == change.File)
                names.erase(from);
            names[change.To] = change.File;
            break;
        }
        case TNameChange::TKind::Remove: {
            // The same guard as for a move: a name that leads to another file, because earlier
            // changes were lost, is left alone.
            const auto it = names.find(change.Name);
            if (it != names.end() && it->second == change.File)
                names.erase(it);
            break;
        }
        }
    }
    return names;
}

// What a file holds after the cut: 0 every change since its sync lost, 1 all kept, 2 all kept
// but the last write torn.
enum TFate { kLost, kKept, kTorn };
// Indexed by TFate, so the order must match the enum.
const char *const kFateText[] = {"lost", "kept", "last write torn"};

// kTorn needs at least one pending change, the last of them a write; ForEachSurvivor offers it
// only then.
std::string Content(const TFile &file, int fate)
{
    if (fate == kLost)
        return file.OnDisk;
    std::string content = file.OnDisk;
    const std::size_t whole = file.Since.size() - (fate == kTorn ? 1 : 0);
    for (std::size_t i = 0; i < whole; ++i)
        Change(content, file.Since[i]);
    if (fate == kTorn) {
        TDataChange half = file.Since.back();
        // Rounds down: of a 5-byte write the first 2 bytes arrive, at the same offset.
        half.Data.resize(half.Data.size() / 2);
        Change(content, half);
    }
    return content;
}

} // namespace

std::string TFileCall::Text() const
{
    using K = TKind;
    std::ostringstream out;
    switch (Kind) {
    case K::Open:
        out << "open " << Fd << " " << std::hex << Flags << std::dec << " " << Name;
        break;
    case K::Write:
        out << "write " << Fd << " " << Offset << " (" << Data.size() << " bytes)";
        break;
    case K::Truncate:
        out << "ftruncate " << Fd << " " << Offset;
        break;
    case K::Sync:
        out << (DataSync ? "fdatasync " : "fsync ") << Fd;
        break;
    case K::Close:
        out << "close " << Fd;
        break;
    case K::Rename:
        out << "rename " << Name << " " << To;
        break;
    case K::Unlink:
        out << "unlink " << Name;
        break;
    }
    return out.str();
}

// Reads one call per line, its kind first and then its fields separated by blanks. Empty lines are
// skipped but counted, so the line number in an error matches the record.
std::vector<TFileCall> ParseFileCalls(std::string_view record)
{
    std::vector<TFileCall> calls;
    std::size_t lineNo = 0;
    while (!record.empty()) {
        // Without a final newline, find returns npos; the limits here and on remove_prefix then
        // take the rest as the last line.
        const std::size_t end = std::min(record.find('\n'), record.size());
        const std::string line(record.substr(0, end));
        record.remove_prefix(std::min(end + 1, record.size()));
        ++lineNo;
        if (line.empty())
            continue;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        TFileCall call;
        bool ok = true;
        if (kind == "open") {
            call.Kind = TFileCall::TKind::Open;
            in >> call.Fd >> std::hex >> call.Flags >> std::dec >> call.Name;
        } else if (kind == "write") {
            call.Kind = TFileCall::TKind::Write;
            // Two hex digits per byte, so an odd count is refused. A write without data has no
            // such word, which fails the extraction and is refused as well.
            std::string hex;
            in >> call.Fd >> call.Offset >> hex;
            ok = hex.size() % 2 == 0;
            for (std::size_t i = 0; ok && i < hex.size(); i += 2)
                call.Data += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        } else if (kind == "ftruncate") {
            call.Kind = TFileCall::TKind::Truncate;
            in >> call.Fd >> call.Offset;
        } else if (kind == "fsync" || kind == "fdatasync") {
            call.Kind = TFileCall::TKind::Sync;
            call.DataSync = kind == "fdatasync";
            in >> call.Fd;
        } else if (kind == "close") {
            call.Kind = TFileCall::TKind::Close;
            in >> call.Fd;
        } else if (kind == "rename") {
            call.Kind = TFileCall::TKind::Rename;
            in >> call.Name >> call.To;
        } else if (kind == "unlink") {
            call.Kind = TFileCall::TKind::Unlink;
            in >> call.Name;
        } else {
            ok = false;
        }
        if (!ok || in.fail())
            throw std::runtime_error("record line " + std::to_string(lineNo) + " cannot be read: " + line.substr(0, 80));
        calls.push_back(std::move(call));
    }
    return calls;
}

// Replays the calls once, then goes through each choice of surviving names and, for each, every
// combination of fates of the changed files. visit gets each resulting folder and stops the search
// by returning false. The result counts the visits, the stopping one included; different choices
// can lead to equal folders.
std::size_t ForEachSurvivor(const TFolder &before, const std::vector<TFileCall> &calls, std::size_t count,
                            const TSurvivorVisit &visit)
{
    const TState state = Replay(before, calls, count);
    std::size_t visited = 0;
    for (const std::vector<bool> &kept : NameChoices(state.nameChanges.size())) {
        const TNames names = NamesKept(state, kept);
        // The files those names lead to that changed since their sync, and what may become of each.
        std::vector<int> changed;
        std::vector<int> fates;
        for (const auto &[name, file] : names) {
            const TFile &f = state.files[static_cast<std::size_t>(file)];
            // A file may be reached by two names: if renaming "a" to "b" is lost but "b" to "c" is
            // kept, both "a" and "c" lead to it. It gets one fate, shared by both.
            if (!f.Since.empty() && std::find(changed.begin(), changed.end(), file) == changed.end()) {
                changed.push_back(file);
                // The number of fates to try. Only a final write of at least 2 bytes can be torn;
                // otherwise just lost and kept remain.
                fates.push_back(!f.Since.back().Truncate && f.Since.back().Data.size() >= 2 ? 3 : 2);
            }
        }
        std::vector<int> fate(changed.size(), kLost);
        for (;;) {
            TFolder folder;
            for (const auto &[name, file] : names) {
                const auto at = std::find(changed.begin(), changed.end(), file);
                folder[name] = at == changed.end()
                                   ? state.files[static_cast<std::size_t>(file)].OnDisk
                                   : Content(state.files[static_cast<std::size_t>(file)], fate[static_cast<std::size_t>(at - changed.begin())]);
            }
            // Builds the text only when called. It refers to fate, which moves on after the visit,
            // so it has to be called during the visit.
            const auto describe = [&] {
                std::string text = "cut after call " + std::to_string(count);
                if (count > 0 && count <= calls.size())
                    text += " (" + calls[count - 1].Text() + ")";
                const auto add = [](std::string &list, const std::string &item) {
                    list += (list.empty() ? "" : ", ") + item;
                };
                std::string keptText, lostText;
                for (std::size_t i = 0; i < kept.size(); ++i)
                    add(kept[i] ? keptText : lostText, state.nameChanges[i].Text());
                text += "; names since the folder's sync kept: [" + keptText + "], lost: [" + lostText + "]";
                for (std::size_t i = 0; i < changed.size(); ++i) {
                    std::string named;
                    for (const auto &[name, file] : names)
                        if (file == changed[i])
                            named += (named.empty() ? "" : "/") + name;
                    text += "; writes to " + named + " since its sync: " + kFateText[fate[i]];
                }
                return text;
            };
            ++visited;
            if (!visit(folder, describe))
                return visited;
            // Counts up like an odometer, first file fastest: with fates 3 and 2 it goes 0,0 then
            // 1,0 then 2,0 then 0,1 and so on, 6 folders in all. Running past the last file means
            // all were tried; with no changed files that happens after one visit.
            std::size_t i = 0;
            while (i < fate.size() && ++fate[i] == fates[i])
                fate[i++] = kLost;
            if (i == fate.size())
                break;
        }
    }
    return visited;
}

// The folder as the running system sees it after all calls, with nothing lost: current names and
// every pending change applied.
TFolder FolderAfter(const TFolder &before, const std::vector<TFileCall> &calls)
{
    const TState state = Replay(before, calls, calls.size());
    TFolder folder;
    for (const auto &[name, file] : state.names)
        folder[name] = Now(state.files[static_cast<std::size_t>(file)]);
    return folder;
}
