#include "workflow/patches/ManualPatch.h"

#include <fcntl.h>
#include <fnmatch.h>

#include <vector>

#include "base/io/Path.h"
#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "engine/checks/ListedPlacement.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "engine/gamedata/GameNames.h"
#include "engine/gamedata/GameVersion.h"
#include "engine/gamedata/GameVersion5.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/NewFolder.h"
#include "platform/posix/RegularFile.h"
#include "platform/posix/UniqueFd.h"
#include "shell/DemoMarker.h"
#include "shell/html/HtmlScript.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "workflow/VersionCompare.h"

namespace {

std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }
WideString Wide(const std::string& text) { return StrUtil::ToWide(String(text.c_str())); }

// The player's folders and files are named as they stand on disk: '/' alone separates,
// and a '\' or a ':' is a character of a name like any other.
WideString Joined(const WideString& folder, const WideString& name) {
    return WideString(Path::JoinGeneric(String(folder), String(name)));
}

enum class EntryType { File, Folder };

// The names of the folder's entries of that type that match the mask (ASCII letter case
// folded, as the desktop's file finders do), in the order of their names, so that every
// machine walks them alike. Links are followed: the player's own folder may use them.
// Whatever is not a folder counts as a file.
std::vector<std::string> MatchingEntries(const WideString& folder, const WideString& mask, EntryType type) {
    std::vector<std::string> names;
    const std::string base = Narrow(folder);
    const std::string pattern = Narrow(mask);
    const Posix::UniqueFd dir(::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return names;
    const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> entries = Posix::ListFolder(dir.Get());
    if (!entries.Ok()) return names;
    for (const Posix::ListedEntry& entry : *entries) {
        const std::string& name = entry.name;
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        const std::string path = Narrow(Joined(folder, Wide(name)));
        if (!Posix::Exists(path, Posix::Links::Follow)) continue;
        if (Posix::IsFolder(path, Posix::Links::Follow) == (type == EntryType::Folder)) names.push_back(name);
    }
    return names;
}

std::u16string EscapedForMask(const WideString& field) {
    std::u16string escaped;
    for (const char16_t c : field.Std()) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u'\\') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

WideString NextFolderMask(const WideString& prefix0, const WideString& prefix1, const WideString& to) {
    const std::u16string mask =
        EscapedForMask(prefix0) + u"_" + EscapedForMask(prefix1) + u"_" + EscapedForMask(to) + u"_*_.patch";
    return WideString(std::u16string_view(mask));
}

WideString ManualPatch::GetCaption() { return LoadPlayerString(StringId::GameName); }

WideString ManualPatch::GetApplierName() { return LoadResString(StringId::PatchApplier); }

namespace {

// The version that the signed version file at path names; "" for anything else. The
// folder is one the player chose on disk, so its path is read as it stands rather than
// as a name inside the game.
WideString SignedVersionIn(const WideString& path) {
    const Posix::FileErrorOr<Posix::FileBytes> read =
        Posix::ReadRegularFile(StrUtil::ToNarrow(path).CStr(), Posix::Links::Follow, Game::kMaxFolderListBytes);
    if (!read.Ok() || read->cut) return WideString();
    ByteVector vector;
    vector.Append(read->bytes.data(), read->bytes.size());
    return Game::VersionTextOfBytes(Game::GameVersionFormat, vector);
}

// A refusal in words for a maintainer, as a refused download is logged: what was
// refused and why.
void LogRefusal(const char* what, const std::string& why) {
    if (std::ostream* log = GetLog(WideString(kPageLogName)))
        *log << "patch from a folder refused (" << what << "): " << why << std::endl;
}

// named: the version the file names, "" when it is no signed version file.
void LogRefusedVersionFile(const WideString& path, const WideString& expected, const WideString& named) {
    LogRefusal("version", Narrow(path) + " is not the signed version file of " + Narrow(expected) +
                              (named.IsEmpty() ? ": it is no signed version file" : ": it names " + Narrow(named)));
}

}  // namespace

PatchFolderScan ManualPatch::ScanPatchFolder(const WideString& folder) {
    PatchFolderScan scan;
    bool named = false;
    for (const std::string& file : MatchingEntries(folder, WideString(u"*.patch"), EntryType::File)) {
        const WideString name = Wide(file);
        scan.entry.patchFiles.PushBack(Joined(folder, name));
        WideStringVector fields;
        StrUtil::SplitW(name, WideString(u"_"), fields);
        // A name without both versions says nothing of where the patch leads.
        if (fields.Size() < 5 || fields[2].IsEmpty() || fields[3].IsEmpty()) continue;
        scan.from = fields[2];
        scan.to = fields[3];
        scan.nextMask = NextFolderMask(fields[0], fields[1], fields[3]);
        named = true;
    }
    if (!named) return scan;
    scan.notAnnounced = CompareWithServerVersion(StrUtil::ToNarrow(scan.to)) > 0;
    scan.entry.gameVersionFile = Joined(folder, WideString(u"game.version"));
    scan.entry.version = scan.to;
    // The folder's version file becomes the game's once the patch is applied: only the
    // signed file of the version the patch leads to will do.
    const WideString signedFor = SignedVersionIn(scan.entry.gameVersionFile);
    if (signedFor != scan.to) {
        // A folder without one is only incomplete; one with another file is refused.
        if (Posix::Exists(Narrow(scan.entry.gameVersionFile), Posix::Links::Follow))
            LogRefusedVersionFile(scan.entry.gameVersionFile, scan.to, signedFor);
        return scan;
    }
    // The applier is only ever read here: whose program it is, nobody can tell yet.
    std::uint8_t digest[16];
    if (!Game::Md5OfFile(StrUtil::ToNarrow(Joined(folder, GetApplierName())), digest)) return scan;
    scan.applierMd5.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    scan.usable = true;
    return scan;
}

bool ManualPatch::FindSubfolder(const WideString& parent, const WideString& mask, const std::set<std::u16string>& skip,
                                WideString& found) {
    for (const std::string& name : MatchingEntries(parent, mask, EntryType::Folder)) {
        const WideString wide = Wide(name);
        if (skip.count(wide.Std())) continue;
        found = Joined(parent, wide);
        return true;
    }
    return false;
}

std::optional<ManualPatch::Choice> ManualPatch::ChooseManualPatch(const WideString& installedVersion) {
    const WideString applier = GetApplierName();
    FileChoiceRequest request;
    request.title = Narrow(FormatPlayerString(StringId::ManualPatchTitle, {installedVersion}));
    request.filterName =
        Narrow(FillPlaceholders(WideString(u"%s (%s)"), {LoadPlayerString(StringId::ManualPatchFilter), applier}));
    request.fileName = Narrow(applier);
    request.buttons = {Narrow(LoadPlayerString(StringId::ButtonOpen)), Narrow(LoadPlayerString(StringId::ButtonCancel))};
    const std::string caption = Narrow(GetCaption());
    const auto leadsOn = VersionLeadsOn();
    std::string chosen;
    while (prompt_.ChooseFile(request, chosen)) {
        Choice choice;
        choice.folder = WideString(Path::FolderOf(String(chosen.c_str())));
        choice.scan = ScanPatchFolder(choice.folder);
        const PatchFolderScan& scan = choice.scan;
        if (scan.notAnnounced) {
            prompt_.ShowMessage(Narrow(LoadPlayerString(StringId::ManualPatchNotAnnounced)), caption);
        } else if (scan.usable && scan.from == installedVersion && leadsOn(scan.from, scan.to)) {
            return choice;
        } else if (scan.usable && scan.from == installedVersion) {
            Tell(StringId::ManualPatchNotNewer, {scan.from, scan.to});
        } else if (scan.usable) {
            prompt_.ShowMessage(
                Narrow(FormatPlayerString(StringId::ManualPatchOtherVersion, {scan.from, installedVersion})), caption);
        } else {
            prompt_.ShowMessage(Narrow(LoadPlayerString(StringId::ManualPatchFilesMissing)), caption);
        }
    }
    return std::nullopt;
}

std::optional<ManualPatchChain> ManualPatch::Choose(const WideString& installedVersion) {
    std::optional<Choice> first = ChooseManualPatch(installedVersion);
    if (!first) return std::nullopt;
    ManualPatchChain chain;
    chain.applierPath = Joined(first->folder, GetApplierName());
    chain.entries.PushBack(first->scan.entry);

    // Each further folder must start where the chain has got to, be new to the walk, and
    // lead on to a newer version, as the first one does: so the walk always ends, and
    // never takes the game back to files the studio once signed.
    const auto leadsOn = VersionLeadsOn();
    std::set<std::u16string> visited {WideString(Path::LastComponent(String(first->folder))).Std()};
    WideString reached = first->scan.to;
    WideString mask = first->scan.nextMask;
    const WideString parent(Path::FolderOf(String(first->folder)));
    WideString folder;
    while (!parent.IsEmpty() && FindSubfolder(parent, mask, visited, folder)) {
        visited.insert(WideString(Path::LastComponent(String(folder))).Std());
        const PatchFolderScan next = ScanPatchFolder(folder);
        // One applier applies the whole chain: a folder made for another one ends it.
        if (!next.usable || next.notAnnounced || next.applierMd5 != first->scan.applierMd5) break;
        if (next.from != reached || !leadsOn(next.from, next.to)) break;
        chain.entries.PushBack(next.entry);
        reached = next.to;
        mask = next.nextMask;
    }
    const ButtonWords answers{Narrow(LoadPlayerString(StringId::ButtonYes)), Narrow(LoadPlayerString(StringId::ButtonNo))};
    if (!prompt_.AskYesNo(Narrow(FormatPlayerString(StringId::ManualPatchConfirm, {reached})), Narrow(GetCaption()),
                          answers)) {
        return std::nullopt;
    }
    return TakeIntoOwnFolder(chain);
}

void ManualPatch::Tell(int stringId, std::initializer_list<WideString> values) {
    prompt_.ShowMessage(Narrow(FormatPlayerString(stringId, values)), Narrow(GetCaption()));
}

std::optional<ManualPatchChain> ManualPatch::TakeIntoOwnFolder(const ManualPatchChain& chosen) {
    const WideString own = Joined(places_.patchesFolder, WideString(kOwnFolder));
    // What an earlier choice left is no part of this one.
    RemoveDownloadFolder(places_.patchesFolder, WideString(kOwnFolder));
    ManualPatchChain taken;
    RefPtr<Game::IGameVersion> lastListing;
    bool copied = true;
    // Each folder in one of its own, numbered in chain order: the names of the files
    // inside are the applier's, the folders' names are the player's.
    const auto copy = [&](const WideString& source, const WideString& folder) {
        const WideString target = Joined(folder, WideString(Path::LastComponent(String(source))));
        copied = copied && Posix::MakeFolders(Narrow(folder), 0755).Ok() &&
                 CopyFileReplacing(Narrow(source), Narrow(target), CopyMode::OfSource()).Ok();
        return target;
    };
    const auto folderOf = [&own](std::size_t index) { return Joined(own, StrUtil::Int64ToWide(index + 1)); };
    for (std::size_t i = 0; i < chosen.entries.Size(); ++i) {
        const ManualPatchEntry& entry = chosen.entries[i];
        const WideString folder = folderOf(i);
        ManualPatchEntry kept;
        kept.version = entry.version;
        kept.gameVersionFile = copy(entry.gameVersionFile, folder);
        for (const WideString& patch : entry.patchFiles) kept.patchFiles.PushBack(copy(patch, folder));
        if (!copied) break;
        // The copy is what the applier installs: it must be the signed file of its version.
        lastListing = Game::LoadSignedVersion(StrUtil::ToNarrow(kept.gameVersionFile));
        if (!lastListing || lastListing->GetVersion() != entry.version) {
            LogRefusedVersionFile(entry.gameVersionFile, entry.version,
                                  lastListing ? lastListing->GetVersion() : WideString());
            lastListing = nullptr;
            break;
        }
        taken.entries.PushBack(kept);
    }
    // The applier runs with the launcher's rights: only one the signed files list. It is
    // the first folder's.
    bool listed = false;
    if (copied && lastListing) {
        const String listedAs = String("bin/") + StrUtil::ToNarrow(GetApplierName());
        const RefPtr<Game::IGameVersion> installed = Game::LoadSignedVersion(places_.installedVersionFile);
        Game::PlacementOrder order;
        for (const Game::IGameVersion* listing : {lastListing.Get(), installed.Get()}) {
            const Game::GameFolder::Content* record = listing ? Game::ListedRecord(*listing, listedAs) : nullptr;
            if (!record) continue;
            order.records.push_back(record);
            taken.applierRecords.PushBack(
                RefPtr<Game::GameFolder::Content>(const_cast<Game::GameFolder::Content*>(record)));
        }
        order.source = StrUtil::ToNarrow(chosen.applierPath);
        order.root = StrUtil::ToNarrow(folderOf(0));
        order.relative = Path::LastComponent(String(chosen.applierPath));
        order.kind = Game::PlacementKind::Copy;
        const Game::PlacementOutcome outcome = Game::PlaceListedFile(order).outcome;
        taken.applierPath = Joined(folderOf(0), WideString(order.relative));
        listed = outcome == Game::PlacementOutcome::Placed;
        copied = listed || outcome == Game::PlacementOutcome::NotListed;
    }
    if (!copied) {
        RemoveDownloadFolder(places_.patchesFolder, WideString(kOwnFolder));
        Tell(StringId::ManualPatchNotCopied);
        return std::nullopt;
    }
    if (!listed) {
        RemoveDownloadFolder(places_.patchesFolder, WideString(kOwnFolder));
        // A refused version file was logged as such.
        if (lastListing)
            LogRefusal("applier", Narrow(chosen.applierPath) + " is not as the signed version files list the applier");
        const WideString& last = chosen.entries[chosen.entries.Size() - 1].version;
        Tell(StringId::ManualPatchApplierRefused, {last});
        return std::nullopt;
    }
    return taken;
}
