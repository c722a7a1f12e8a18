// Listing files and folders: the sorted index, the folder set and the disk scan.
#include "base/io/FindFiles.h"
#include "base/vfs/WinVFS.h"
#include "platform/names/OutsideNames.h"

namespace NVFS {

namespace {
// A folder argument as the sorted walk needs it: '/' separators and a trailing '/',
// or empty for the root.
String FolderPrefix(const String& folder) {
    // "data\\tex" becomes "data/tex/".
    String prefix;
    Path::ToForwardSlashes(prefix, folder);
    Path::EnsureTrailingSeparator(prefix, '/');
    return prefix;
}

// The root (an empty prefix), or a folder's key.
bool IsListedFolder(const String& prefix) { return prefix.IsEmpty() || OutsideNames::IsResourceKey(prefix.View()); }

bool HasSeparator(const String& key) {
    for (char c : key) {
        if (Path::IsSeparator(c)) return true;
    }
    return false;
}

// Whether key lies in folder (a FolderPrefix): directly, or anywhere below when recursive.
bool InFolder(const String& key, const String& folder, bool recursive) {
    // At the root, only keys with no separator are direct members; a recursive walk takes every
    // key.
    if (folder.IsEmpty()) return recursive || !HasSeparator(key);
    return Path::IsInFolder(key, folder, recursive);
}

// Walks a Less-ordered set from the folder's position, adding members that lie in it.
template <class Set, class Accept>
void WalkFolder(const Set& set, const String& folder, bool recursive, StringVector& out, Accept accept) {
    // lower_bound starts at the first key not below the prefix, e.g. "data/" begins at
    // "data/a.txt".
    for (auto it = set.lower_bound(folder); it != set.end(); ++it) {
        const String& key = *it;
        // The length test skips the folder's own key.
        if (key.Length() > folder.Length() && InFolder(key, folder, recursive)) {
            if (accept(key)) out.PushBack(key);
        } else if (!recursive) {
            break;  // direct children form one run after the folder's position
        }
    }
}
}  // namespace

// Adds loose files under root_ plus folder that match mask, skipping folders, empty files and
// files modified before since; ListFiles holds lock_ around it. As in Lookup, a file replaces only
// an absent entry or an older entry of priority 0.
void CWinVFS::ScanDisk(const String& folder, const String& mask, bool recursive, std::int64_t since) {
    for (FindFiles find(root_ + folder + mask); find.IsValid(); find.Next()) {
        const Path::FileInfo& info = find.Info();
        if (find.IsDirectory() || info.size == 0 || info.modified < since) continue;
        const String key = folder + find.Name();
        const Table::Node* node = table_.Find(Fold(key));
        const CFileEntry* current = node ? node->data.entry.Get() : nullptr;
        if (!current || (current->priority == 0 && current->dosTime < info.modifiedDos)) {
            AddLooseFile(key, find.FullPath(), info.modifiedDos);
        }
    }
    if (!recursive) return;
    // A second search with "*" finds sub-folders whatever the mask; hidden folders are not
    // entered.
    for (FindFiles find(root_ + folder + "*"); find.IsValid(); find.Next()) {
        if (find.IsDirectory() && !find.IsHidden()) ScanDisk(folder + find.Name() + "/", mask, true, since);
    }
}

void CWinVFS::ListFiles(StringVector& out, const String& folder, const String& mask, bool recursive,
                        std::int64_t since) {
    std::lock_guard<std::mutex> guard(lock_);
    out.Clear();
    const String prefix = FolderPrefix(folder);
    if (!IsListedFolder(prefix)) return;
    // "*.*" means every file; on disk it becomes "*", so names without a dot match as well.
    const bool matchAll = mask.Equals("*.*");
    if (!rootIsFile_ && !scanned_) {
        ScanDisk(prefix, matchAll ? String("*") : mask, recursive, since);
        // Only a recursive scan of the root with a specific mask marks the disk as scanned; after
        // that, listings use the table alone.
        if (prefix.IsEmpty() && recursive && !matchAll) scanned_ = true;
    }
    auto matches = [&](const String& key) { return matchAll || Path::WildcardMatch(mask.CStr(), Path::FileName(key).CStr(), false); };
    // A recursive root listing returns every table key in the table's own order, without the
    // sorted index.
    if (prefix.IsEmpty() && recursive) {
        for (const Table::Node* node = table_.First(); node; node = table_.Next(node)) {
            if (matches(node->data.key)) out.PushBack(node->data.key);
        }
        return;
    }
    // Built on the first folder listing; Put keeps it current from then on.
    if (!sortedIndexBuilt_) {
        for (const Table::Node* node = table_.First(); node; node = table_.Next(node)) sortedIndex_.insert(node->data.key);
        sortedIndexBuilt_ = true;
    }
    WalkFolder(sortedIndex_, prefix, recursive, out, matches);
}

// Collects folder names from every pack: explicit folder entries without their trailing '/', and
// each file's ancestors, e.g. "a/b/c.txt" adds "a/b" and then "a".
void CWinVFS::BuildFolders() {
    for (const RefPtr<MountedPack>& pack : packs_) {
        const ZipArchive& archive = *pack->archive;
        String name;
        for (std::size_t i = 0; i < archive.GetEntryCount(); ++i) {
            if (archive.GetEntrySize(i) <= 0) continue;
            archive.GetEntryName(i, name);
            String key = MakeRelative(name, root_).path;
            if (!OutsideNames::IsResourceKey(key.View())) continue;
            if (archive.IsFolderEntry(i)) {
                while (!key.IsEmpty() && key[key.Length() - 1] == '/') key.Resize(key.Length() - 1);
                if (!key.IsEmpty()) folders_.insert(key);
                continue;
            }
            // The parent folder and its ancestors, stopping at the first one already known.
            for (String parent = Path::ParentPath(key); !parent.IsEmpty(); parent = Path::ParentPath(parent)) {
                parent.Resize(parent.Length() - 1);
                if (!folders_.insert(parent).second) break;
            }
        }
    }
    foldersBuilt_ = true;
}

void CWinVFS::ListDirectories(StringVector& out, const String& folder) {
    std::lock_guard<std::mutex> guard(lock_);
    out.Clear();
    const String prefix = FolderPrefix(folder);
    if (!IsListedFolder(prefix)) return;
    if (!foldersBuilt_) BuildFolders();
    // The folder's disk sub-folders are added on every call and merged with the pack folders.
    for (FindFiles find(root_ + prefix + "*"); find.IsValid(); find.Next()) {
        if (find.IsDirectory() && !find.IsHidden()) folders_.insert(prefix + find.Name());
    }
    // A non-recursive walk returns only direct children.
    WalkFolder(folders_, prefix, false, out, [](const String&) { return true; });
}

}  // namespace NVFS
