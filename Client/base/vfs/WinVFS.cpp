/*
 * Builds a case-insensitive table from resource keys to file entries, filled from zip packs found
 * under the root and from loose files on disk, and answers the file system's open, stat and
 * existence queries through it. The constructor scans the pack folders, and MountPack lists each
 * pack's entries under a priority: per key, the higher priority wins, then the newer DOS time.
 * Lookup checks a key against the table and the disk under lock_. MarkChanged clears an entry's
 * checked flag so that the next Lookup tests the disk again. Paths outside the root bypass the
 * table and go straight to disk.
 */
#include "base/vfs/WinVFS.h"

#include "base/io/FindFiles.h"
#include "base/io/InflateReader.h"
#include "base/io/MemoryMappedFile.h"
#include "base/io/RawReader.h"
#include "base/vfs/FileNotifier.h"
#include "base/vfs/VfsEntries.h"
#include "platform/names/OutsideNames.h"
#include "platform/posix/FileQueries.h"

namespace NVFS {

RefPtr<CWinVFS> CWinVFS::Create(const String& rootPattern, const String& modName, const StringVector& preferredPacks) {
    return RefPtr<CWinVFS>(new CWinVFS(rootPattern, modName, preferredPacks));
}

CWinVFS::CWinVFS(const String& rootPattern, const String& modName, const StringVector& preferredPacks)
    : preferred_(preferredPacks) {
    // An empty pattern leaves root_ empty, so MakeRelative reports every path as outside and all
    // queries go straight to disk.
    if (rootPattern.IsEmpty()) return;
    modName_ = modName;
    // ListFiles skips its disk scans when the pattern names a file.
    rootIsFile_ = Posix::IsReadableFile(rootPattern.Std(), Posix::Links::Follow);
    String pattern;
    Path::ToForwardSlashes(pattern, rootPattern);
    String mask;
    // A trailing '/' names a folder whose *.pak files are mounted; otherwise the last component is
    // the mask, e.g. "/g/base*.pak" gives root "/g/" and mask "base*.pak".
    if (pattern[pattern.Length() - 1] == '/') {
        root_ = pattern;
        mask = "*.pak";
    } else {
        root_ = Path::ParentPath(pattern);
        mask = Path::FileName(pattern);
    }
    ScanPacks("packs/", mask, 0);
    ScanPacks("mods/addons/", mask, 0);
    // Mod packs get priority 1 against 0 for base packs, so a mod's entry beats a base entry of
    // the same key whatever their times.
    if (!modName_.IsEmpty()) {
        ScanPacks("packs/", Path::Concat('*', modName_), 1);
        ScanPacks("mods/addons/", Path::Concat('*', modName_), 1);
    }
}

// "Data\\Tex.DDS" folds to "data/tex.dds", so keys that differ only in case or separator share a
// node.
String CWinVFS::Fold(const String& key) {
    String folded;
    folded.AssignLower(key);
    Path::ReplaceChar(folded, '\\', '/');
    return folded;
}

void CWinVFS::ScanPacks(const String& folder, const String& mask, std::uint32_t priority) {
    for (FindFiles find(root_ + folder + mask); find.IsValid(); find.Next()) {
        if (find.IsDirectory()) continue;
        const String key = Fold(folder + find.Name());
        std::uint32_t packPriority = priority;
        for (const String& preferred : preferred_) {
            // The top bit puts a preferred pack above every other pack and keeps the
            // base-below-mod order among preferred packs, e.g. priority 1 becomes 0x80000001.
            if (preferred.Equals(key)) packPriority |= 0x80000000u;
        }
        MountPack(WideString(find.FullPath()), packPriority);
    }
}

bool CWinVFS::MountPack(const WideString& path, std::uint32_t priority, const std::uint8_t* blockBegin,
                        const std::uint8_t* blockEnd) {
    RefPtr<ZipArchive> archive(new ZipArchive(path, blockBegin, blockEnd));
    // An archive that reports no entries is neither kept nor listed.
    if (archive->GetEntryCount() == 0) return false;
    RefPtr<MountedPack> pack(new MountedPack);
    pack->name = path;
    pack->archive = archive;
    packs_.PushBack(pack);
    String name;
    for (std::size_t i = 0; i < archive->GetEntryCount(); ++i) {
        if (archive->GetEntrySize(i) <= 0 || archive->IsFolderEntry(i)) continue;
        archive->GetEntryName(i, name);
        const String key = MakeRelative(name, root_).path;
        if (!OutsideNames::IsResourceKey(key.View())) continue;  // a hostile pack cannot name files outside the tree
        const std::uint32_t time = archive->GetEntryTime(i);
        const Table::Node* node = table_.Find(Fold(key));
        const CFileEntry* current = node ? node->data.entry.Get() : nullptr;
        // A later pack replaces an entry only with a higher priority, or with an equal priority
        // and a strictly newer time; on a tie the earlier mount stays.
        if (!current || current->priority < priority || (current->priority == priority && current->dosTime < time)) {
            AddPackEntry(key, priority, time, pack.Get(), static_cast<int>(i));
        }
    }
    return true;
}

CWinVFS::Table::Node* CWinVFS::Put(const String& key, CFileEntry* entry) {
    const String folded = Fold(key);
    Table::Node* node = table_.Find(folded);
    if (!node) {
        // The node keeps the unfolded key for listings; sortedIndex_ is updated only once
        // ListFiles has built it.
        node = table_.Insert(folded, TableEntry{key, nullptr});
        if (sortedIndexBuilt_) sortedIndex_.insert(key);
    }
    // Replacing the entry keeps the node, so the key's first spelling remains the listed one.
    node->data.entry = entry;
    return node;
}

void CWinVFS::AddPackEntry(const String& key, std::uint32_t priority, std::uint32_t time, MountedPack* pack,
                           int index) {
    RefPtr<CFileEntry> entry(new ZipFileEntry(pack, index, priority, time));
    Put(key, entry.Get());
}

CWinVFS::CFileEntry* CWinVFS::AddLooseFile(const String& key, const String& fullPath, std::uint32_t time) {
    RefPtr<CFileEntry> entry(new CWinFileEntry(fullPath, time));
    // Loose entries come from a fresh stat, so they start checked.
    entry->checked = true;
    return Put(key, entry.Get())->data.entry.Get();
}

bool CWinVFS::FindLoose(const String& key, String& fullPath, FileStat& stat) const {
    fullPath = root_ + key;
    if (StatDiskFile(fullPath, &stat)) return true;
    String resolved;
    // When the exact spelling is not found, Path::ResolveCase may supply another spelling, which
    // then becomes fullPath.
    if (!Path::ResolveCase(fullPath, resolved) || !StatDiskFile(resolved, &stat)) return false;
    fullPath = resolved;
    return true;
}

RefPtr<CWinVFS::CFileEntry> CWinVFS::Lookup(const String& key, bool force) {
    // A key that fails OutsideNames::IsResourceKey is refused before the table or the disk is
    // touched.
    if (!OutsideNames::IsResourceKey(key.View())) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    Table::Node* node = table_.Find(Fold(key));
    String fullPath;
    FileStat stat;
    if (node) {
        CFileEntry* entry = node->data.entry.Get();
        if (!entry->checked || force) {
            // Only an entry of priority 0 can be replaced by a newer loose file, e.g. a pack entry
            // with time 100 and a file modified at 120 switch the key to the file.
            if (entry->priority == 0 && FindLoose(node->data.key, fullPath, stat) && entry->dosTime < stat.modified) {
                entry = AddLooseFile(node->data.key, fullPath, stat.modified);
            }
            // Marked checked even when no loose file was found, so the disk is not tested again
            // until MarkChanged or a forced lookup.
            entry->checked = true;
        }
        return RefPtr<CFileEntry>(entry);
    }
    // An unknown key is looked for on disk and added, so later lookups find it in the table.
    if (!FindLoose(key, fullPath, stat)) return nullptr;
    return RefPtr<CFileEntry>(AddLooseFile(key, fullPath, stat.modified));
}

bool CWinVFS::MarkChanged(const String& path) {
    const String key = MakeRelative(path, root_).path;
    std::lock_guard<std::mutex> guard(lock_);
    // Only an existing entry is flagged; a path not yet in the table is tested on disk by its
    // first Lookup.
    if (Table::Node* node = table_.Find(Fold(key))) node->data.entry->checked = false;
    return true;
}

RefPtr<IFileNotifier> CWinVFS::CreateNotifier(const String& folder) {
    // An empty folder argument watches the whole root.
    return RefPtr<IFileNotifier>(new FileNotifier(folder.IsEmpty() ? root_ : folder));
}

RefPtr<CDataStream> CWinVFS::OpenMapped(const FilePath& path) {
    const RelativePath relative = MakeRelative(path.path, root_);
    if (relative.inside) {
        RefPtr<CFileEntry> entry = Lookup(relative.path, false);
        return entry ? entry->OpenMapped(path) : nullptr;
    }
    // Outside the root, the path is mapped directly from disk.
    RefPtr<CDataStream> file(new CMemoryMappedFile(path.path, FileSource::Read));
    return file->IsReadable() ? file : nullptr;
}

RefPtr<IFileReader> CWinVFS::OpenCompressed(const FilePath& path, RefPtr<MappedStream>* window) {
    const RelativePath relative = MakeRelative(path.path, root_);
    if (relative.inside) {
        RefPtr<CFileEntry> entry = Lookup(relative.path, false);
        return entry ? entry->OpenCompressed(window) : nullptr;
    }
    return ZipReader<MappedStream>::CreateFromFile(path.path);
}

RefPtr<IRawFileReader> CWinVFS::OpenRaw(const FilePath& path) {
    const RelativePath relative = MakeRelative(path.path, root_);
    if (relative.inside) {
        RefPtr<CFileEntry> entry = Lookup(relative.path, false);
        return entry ? entry->OpenRaw(path) : nullptr;
    }
    return RawReader<MappedStream>::CreateFromFile(path.path);
}

RefPtr<IDataFileWrap> CWinVFS::GetEntry(const FilePath& path) {
    // An archive plus an index bypasses the table: the entry is wrapped in a fresh unnamed pack
    // with the highest priority and time 0.
    if (path.archive && path.index != -1) {
        // Index -1 is excluded above; any other negative or past-the-end index gives null.
        if (path.index < 0 || static_cast<std::size_t>(path.index) >= path.archive->GetEntryCount()) return nullptr;
        RefPtr<MountedPack> pack(new MountedPack);
        pack->archive = path.archive;
        RefPtr<IDataFileWrap> entry(new ZipFileEntry(pack.Get(), path.index, 0xFFFFFFFFu, 0));
        return entry;
    }
    const RelativePath relative = MakeRelative(path.path, root_);
    if (!relative.inside) return nullptr;
    return RefPtr<IDataFileWrap>(Lookup(relative.path, false).Get());
}

bool CWinVFS::Exists(const FilePath& path) {
    const RelativePath relative = MakeRelative(path.path, root_);
    return relative.inside ? Lookup(relative.path, false) != nullptr : Posix::IsReadableFile(path.path.Std(), Posix::Links::Follow);
}

bool CWinVFS::Stat(FileStat* out, const FilePath& path) {
    const RelativePath relative = MakeRelative(path.path, root_);
    if (!relative.inside) return StatDiskFile(path.path, out);
    // Unlike the open calls, Stat forces a disk check, so the reported times follow the disk.
    RefPtr<CFileEntry> entry = Lookup(relative.path, true);
    return entry && entry->Stat(out, path);
}

RefPtr<ILockedFile> CWinVFS::ExtractToTemp(const FilePath& path) {
    const RelativePath relative = MakeRelative(path.path, root_);
    RefPtr<CFileEntry> entry = Lookup(relative.path, false);
    if (!entry) return nullptr;
    // The entry gets a full path: the root plus the key when inside, the given path otherwise.
    return entry->Lock(relative.inside ? root_ + relative.path : path.path);
}

void CWinVFS::ResolvePath(String& out, const FilePath& path, bool keepShortNames) {
    const RelativePath relative = MakeRelative(path.path, root_);
    out = relative.inside ? Path::Canonical(relative.path, root_, keepShortNames) : Path::AbsolutePath(path.path);
}

bool CWinVFS::GetPackRevision(const FilePath& path, std::int32_t& revision) {
    const RelativePath relative = MakeRelative(path.path, root_);
    if (!relative.inside) return false;
    RefPtr<CFileEntry> entry;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reads the table directly rather than through Lookup, so no disk test runs, and only a
        // pack entry yields a revision.
        if (const Table::Node* node = table_.Find(Fold(relative.path))) entry = node->data.entry;
    }
    auto* packEntry = dynamic_cast<ZipFileEntry*>(entry.Get());
    if (!packEntry) return false;
    revision = packEntry->Archive()->GetRevision();
    return true;
}

RefPtr<ZipArchive> CWinVFS::FindArchive(const WideString& name) {
    // Names must match exactly the full path the pack was mounted with.
    for (const RefPtr<MountedPack>& pack : packs_) {
        if (pack->name.Equals(name)) return pack->archive;
    }
    return nullptr;
}

}  // namespace NVFS
