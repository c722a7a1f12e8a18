/*
 * Walks a folder tree and adds to a Model one folder entry per directory that holds regular files,
 * each file with its hashes and flags. Excluded paths are skipped, and folders and files come out
 * sorted by name.
 */
#include "GameTreeScan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace VersionWriter {

bool ScanTree(const std::string& root, const ScanOptions& options, Model& model) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A std::map keeps folder names sorted, so the folders reach the model in name order, after
    // any it already holds.
    std::map<std::string, std::vector<FileEntry>> folders;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string relative = fs::relative(it->path(), root, error).generic_string();
        // Exclusions match the whole relative path exactly, in generic form with '/' separators.
        if (std::find(options.excluded.begin(), options.excluded.end(), relative) != options.excluded.end()) continue;
        const std::size_t slash = relative.rfind('/');
        // "bin/x/a.dll" gives folder "/bin/x/" and name "a.dll"; a root file "a.txt" gives folder
        // "/" and name "a.txt".
        const std::string folder = slash == std::string::npos ? "/" : std::string("/").append(relative, 0, slash + 1);
        FileEntry entry;
        entry.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        std::string bytes;
        if (!ReadFile(it->path().string(), bytes)) return false;
        FillHashes(bytes, entry);
        const auto flags = options.flagsByPath.find(relative);
        entry.flags = flags == options.flagsByPath.end() ? options.defaultFlags : flags->second;
        folders[folder].push_back(entry);
    }
    // An iteration error ends the loop early and fails the scan before the model is touched.
    if (error) return false;
    for (auto& [name, files] : folders) {
        std::sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
        model.folders.push_back(FolderEntry {name, files});
    }
    return true;
}

}  // namespace VersionWriter
