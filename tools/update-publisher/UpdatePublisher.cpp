// update_publisher: writes an update server's folder from sample game trees, for the
// tests and the demo. See Usage() for the command line and the folder it writes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GameTreeScan.h"
#include "TorrentMaker.h"
#include "VersionFileWriter.h"
#include "base/io/FileStream.h"
#include "base/xml/ObjectRef.h"
#include "base/xml/XMLChunkSaver.h"
#include "base/xml/XMLOutput.h"
#include "engine/servers/CurrentVersion.h"
#include "engine/servers/PatchesTree.h"
#include "platform/names/OutsideNames.h"

namespace fs = std::filesystem;

namespace {

// Prints the command-line help to stderr and returns 2, which main passes on as the exit status
// for any command line that ParseOptions rejects.
int Usage() {
    std::fprintf(stderr,
        "usage: update_publisher --out DIR --current VERSION --tree VERSION=DIR... [options]\n"
        "\n"
        "Writes an update server's folder DIR, to be served over HTTP as it is:\n"
        "  CurrentVersion.xdb       the current version (--current), the future one on offer\n"
        "                           (--prepatch) and the launcher's (--launcher-version)\n"
        "  PatchesHistory.xdb       every --tree version in the order given, each with its patches\n"
        "  patches/FROM-TO.torrent  one torrent per --patch, of the folder Patch_FROM-TO/ beside it:\n"
        "                           game.version (the signed version file of TO's tree), the applier\n"
        "                           (--applier, as VaraRurezod.exe) and the files of the patch's PAYLOAD\n"
        "                           folder (its .patch files; their content is the caller's)\n"
        "  Every signed version file lists the --applier as bin/VaraRurezod.exe, as a launcher\n"
        "  needs before it runs it (a tree's own bin/VaraRurezod.exe must be that file).\n"
        "  rip/Rip_CURRENT.torrent  the repair torrent of the folder Rip_CURRENT/, a copy of the\n"
        "                           current version's tree (with the --applier as bin/VaraRurezod.exe)\n"
        "  versions/CURRENT/game.version  the current version's signed version file\n"
        "  Launcher.torrent         with --launcher-tree: the folder Launcher/, a copy of that tree\n"
        "The torrents are v1 with 16 KiB pieces; their files lie in DIR too, so that DIR served at\n"
        "URL is also their web seed (--web-seed URL).\n"
        "\n"
        "options:\n"
        "  --tree VERSION=DIR         a sample game tree of that version (repeatable)\n"
        "  --patch FROM,TO,PAYLOAD[,weight=N][,id=N][,beaten]\n"
        "                             a patch between two --tree versions (repeatable; weight 1, id 0)\n"
        "  --applier FILE             the patch applier put into every patch torrent\n"
        "  --prepatch VERSION         the future version on offer\n"
        "  --launcher-version TEXT    the launcher version the server names\n"
        "  --launcher-tree DIR        the launcher's files, for Launcher.torrent\n"
        "  --old-version VERSION      the oldest version the history patches (default: the first tree's)\n"
        "  --exclude REL              a path of every tree that no version file lists (repeatable;\n"
        "                             Profiles/game.version always)\n"
        "  --web-seed URL             a web seed of every torrent (repeatable)\n"
        "  --tracker URL              a tracker of every torrent (repeatable)\n"
        "  --key PRIVATE.der          the key that signs the version files (default: the sample key)\n");
    return 2;
}

// One --patch value as ParsePatch reads it; weight 1, id 0 and not beaten stay in force for each
// suffix the value leaves out.
struct PatchOption {
    std::string from, to, payload;
    int weight = 1;
    int id = 0;
    bool beaten = false;
};

// Everything the command line gives. excluded starts with Profiles/game.version, so --exclude can
// only add paths, and key holds the sample key constant until --key replaces it.
struct Options {
    std::string out, current, prepatch, launcherVersion, launcherTree, oldVersion, applier;
    std::string key = SAMPLE_VERSION_PRIVATE_KEY;
    // Kept in command-line order, which becomes the order of the history's versions; the front
    // entry is the default --old-version.
    std::vector<std::pair<std::string, std::string>> trees;  // version, folder
    std::vector<PatchOption> patches;
    std::vector<std::string> excluded = {"Profiles/game.version"};
    TorrentSources sources;
};

// Keeps empty pieces: "a,,b" gives "a", "", "b"; a trailing separator gives a trailing empty
// piece, and empty text gives one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Base 0 means "0x10" reads as 16 and "010" as 8; "12x" fails because end stops at 'x'. The range
// test keeps the value inside a 32-bit int even where long is wider.
bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value < -2147483647L - 1 || value > 2147483647L) return false;
    out = static_cast<int>(value);
    return true;
}

// The first three pieces are FROM, TO and PAYLOAD and must be non-empty. Later pieces may come in
// any order, a repeated key keeps its last value, and one unknown piece rejects the whole option:
// "1.0,1.1,p,weight=3,beaten" gives weight 3, id 0, beaten.
bool ParsePatch(const std::string& text, PatchOption& patch) {
    const std::vector<std::string> pieces = SplitAt(text, ',');
    if (pieces.size() < 3 || pieces[0].empty() || pieces[1].empty() || pieces[2].empty()) return false;
    patch.from = pieces[0];
    patch.to = pieces[1];
    patch.payload = pieces[2];
    for (std::size_t i = 3; i < pieces.size(); ++i) {
        if (pieces[i] == "beaten") {
            patch.beaten = true;
        } else if (pieces[i].rfind("weight=", 0) == 0) {
            if (!ParseInt(pieces[i].substr(7), patch.weight)) return false;
        } else if (pieces[i].rfind("id=", 0) == 0) {
            if (!ParseInt(pieces[i].substr(3), patch.id)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Version texts name folders and files of the output ("Patch_FROM-TO", "versions/CURRENT"),
// so each must be a plain name: a "../x" would write, or delete, outside it.
bool CheckVersionNames(const Options& options) {
    // Checks the current version, every tree version and both ends of every patch, and stops at
    // the first name that is not plain.
    std::vector<std::string> names = {options.current};
    for (const auto& tree : options.trees) names.push_back(tree.first);
    for (const PatchOption& patch : options.patches) names.insert(names.end(), {patch.from, patch.to});
    for (const std::string& name : names) {
        if (!OutsideNames::IsPlainName(name)) {
            std::fprintf(stderr, "update_publisher: the version text \"%s\" is not a plain name\n", name.c_str());
            return false;
        }
    }
    return true;
}

// Every option takes exactly one value, so an option in last place with no value, or any unknown
// option, rejects the command line. A repeated single-valued option keeps its last value. --out,
// --current and at least one --tree are required.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (option == "--out") {
            options.out = value;
        } else if (option == "--current") {
            options.current = value;
        } else if (option == "--tree" && value.find('=') != std::string::npos && value.find('=') > 0) {
            options.trees.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
        } else if (option == "--patch") {
            PatchOption patch;
            if (!ParsePatch(value, patch)) return false;
            options.patches.push_back(patch);
        } else if (option == "--applier") {
            options.applier = value;
        } else if (option == "--prepatch") {
            options.prepatch = value;
        } else if (option == "--launcher-version") {
            options.launcherVersion = value;
        } else if (option == "--launcher-tree") {
            options.launcherTree = value;
        } else if (option == "--old-version") {
            options.oldVersion = value;
        } else if (option == "--exclude") {
            options.excluded.push_back(value);
        } else if (option == "--web-seed") {
            options.sources.webSeeds.push_back(value);
        } else if (option == "--tracker") {
            options.sources.trackers.push_back(value);
        } else if (option == "--key") {
            options.key = value;
        } else {
            return false;
        }
    }
    return !options.out.empty() && !options.current.empty() && !options.trees.empty();
}

// Returns the first tree with that version, so a repeated version's later folders are never used.
// The pointer points into options.trees.
const std::string* TreeOf(const Options& options, const std::string& version) {
    for (const auto& [treeVersion, folder] : options.trees)
        if (treeVersion == version) return &folder;
    return nullptr;
}

// Always false, so a caller can write "return Fail(...)" or "ok || Fail(...)".
bool Fail(const std::string& message) {
    std::fprintf(stderr, "update_publisher: %s\n", message.c_str());
    return false;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    return WriteFileReplacing(String(path.c_str()), bytes.data(), bytes.size()) || Fail("cannot write " + path.string());
}

// The applier that the patches carry is listed as the game's bin/VaraRurezod.exe: the
// launcher runs no applier that the signed version file does not list. A tree that
// holds an applier of its own must hold that one.
bool ListApplier(const Options& options, const std::string& tree, VersionWriter::Model& model) {
    if (options.applier.empty()) return true;
    std::string bytes;
    if (!VersionWriter::ReadFile(options.applier, bytes)) return Fail("cannot read the applier " + options.applier);
    VersionWriter::FileEntry applier;
    applier.name = "VaraRurezod.exe";
    VersionWriter::FillHashes(bytes, applier);
    VersionWriter::FolderEntry* bin = nullptr;
    for (VersionWriter::FolderEntry& folder : model.folders)
        if (folder.name == "/bin/") bin = &folder;
    if (!bin) {
        model.folders.push_back({"/bin/", {}});
        bin = &model.folders.back();
    }
    for (const VersionWriter::FileEntry& file : bin->files) {
        if (file.name != applier.name) continue;
        const bool same = file.size == applier.size && std::equal(std::begin(file.md5), std::end(file.md5), applier.md5);
        return same || Fail("the tree " + tree + " holds another bin/VaraRurezod.exe than --applier");
    }
    bin->files.push_back(applier);
    std::sort(bin->files.begin(), bin->files.end(),
              [](const VersionWriter::FileEntry& a, const VersionWriter::FileEntry& b) { return a.name < b.name; });
    return true;
}

// The repair set holds every file its version file lists: the applier too.
bool AddApplier(const Options& options, const fs::path& tree) {
    // A VaraRurezod.exe already in the copy is kept; if it differs from --applier, the later
    // SignedVersionFile of the same source tree fails through ListApplier. A failure of
    // create_directories shows up as a failure of copy_file.
    if (options.applier.empty() || fs::exists(tree / "bin/VaraRurezod.exe")) return true;
    std::error_code error;
    fs::create_directories(tree / "bin", error);
    return fs::copy_file(options.applier, tree / "bin/VaraRurezod.exe", error) ||
           Fail("cannot copy the applier " + options.applier);
}

// Scans the tree with the --exclude paths, adds the applier entry and composes the signed file; an
// empty result from Compose counts as failure.
bool SignedVersionFile(const Options& options, const std::string& version, const std::string& tree,
                       const std::string& key, std::string& bytes) {
    VersionWriter::ScanOptions scan;
    scan.excluded = options.excluded;
    VersionWriter::Model model;
    model.version = version;
    if (!VersionWriter::ScanTree(tree, scan, model)) return Fail("cannot read the tree " + tree);
    if (!ListApplier(options, tree, model)) return false;
    bytes = VersionWriter::Compose(model, 5, 9, key);
    return !bytes.empty() || Fail("cannot sign the version file of " + tree);
}

// A fresh folder target holding a copy of source's files.
bool CopyTree(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::remove_all(target, error);
    fs::create_directories(target, error);
    if (!error) fs::copy(source, target, fs::copy_options::recursive, error);
    return !error || Fail("cannot copy " + source.string() + ": " + error.message());
}

// Makes a torrent of the folder top inside the output folder and saves it at the output-relative
// path torrent. On success it prints that path to stdout, where successful outputs are listed one
// per line.
bool Torrent(const Options& options, const std::string& top, const std::string& torrent) {
    std::string error;
    if (!MakeTorrent(options.out, top, options.sources, (fs::path(options.out) / torrent).string(), error))
        return Fail("cannot make " + torrent + ": " + error);
    std::printf("%s\n", torrent.c_str());
    return true;
}

// A document of the launcher's own XML serialiser.
template <class Record>
bool WriteDocument(const fs::path& path, Record& record) {
    // The saver is closed in the inner scope and its reference ends there, before the sink's text
    // is read and written to the file.
    NLXML::CXMLStringSink sink;
    {
        ObjectRef<CXMLChunkSaver> saver(CXMLChunkSaver::OpenWriting(&sink, String()));
        record.Serialize(*saver);
        if (!saver->Close()) return Fail("cannot print " + path.string());
    }
    if (!WriteBytes(path, sink.Text().Std())) return false;
    std::printf("%s\n", path.filename().c_str());
    return true;
}

// Passes through a C string, so the text stops at its first NUL byte.
WideString Wide(const std::string& text) { return WideString(String(text.c_str())); }

// A patch's folder and torrent, and its record in the history.
bool PublishPatch(const Options& options, const PatchOption& patch, const std::string& key, PatchesTree& history) {
    const std::string* target = TreeOf(options, patch.to);
    if (!TreeOf(options, patch.from) || !target) return Fail("the patch " + patch.from + "," + patch.to + " needs both --tree versions");
    const fs::path out = options.out;
    const std::string top = "Patch_" + patch.from + "-" + patch.to;
    std::string versionFile;
    if (!CopyTree(patch.payload, out / top) || !SignedVersionFile(options, patch.to, *target, key, versionFile) ||
        !WriteBytes(out / top / "game.version", versionFile))
        return false;
    std::error_code error;
    // copy_file with default options fails when the target exists, so a payload that already holds
    // a VaraRurezod.exe fails here.
    if (!options.applier.empty() && !fs::copy_file(options.applier, out / top / "VaraRurezod.exe", error))
        return Fail("cannot copy the applier " + options.applier);
    const std::string torrent = "patches/" + patch.from + "-" + patch.to + ".torrent";
    if (!Torrent(options, top, torrent)) return false;
    UpdateItem update;
    update.beaten = patch.beaten;
    update.varaRurezodID = patch.id;
    update.weight = patch.weight;
    update.patchedTo = Wide(patch.to);
    update.torrentFile = Wide(torrent);
    for (VersionItem& item : history.versions)
        if (item.versionNumber.Equals(Wide(patch.from))) item.updates.PushBack(update);
    return true;
}

// The history gets one item per tree before any patch is published, because PublishPatch attaches
// updates to those items. The rip folder, its torrent and the current version file come next, then
// the optional launcher torrent. The two .xdb documents are written only after all of these
// succeed.
bool Publish(const Options& options) {
    const fs::path out = options.out;
    const std::string* currentTree = TreeOf(options, options.current);
    if (!currentTree) return Fail("the current version " + options.current + " has no --tree");
    std::string key;
    if (!VersionWriter::ReadFile(options.key, key)) return Fail("cannot read the key " + options.key);
    std::error_code error;
    // An error here is not checked; the first write into the folder reports it.
    fs::create_directories(out, error);

    RefPtr<PatchesTree> history(new PatchesTree());
    for (const auto& [version, tree] : options.trees) {
        VersionItem item;
        item.versionNumber = Wide(version);
        history->versions.PushBack(item);
    }
    for (const PatchOption& patch : options.patches)
        if (!PublishPatch(options, patch, key, *history)) return false;

    // With "--current 1.1" these are Rip_1.1, rip/Rip_1.1.torrent and versions/1.1/game.version.
    const std::string ripTop = "Rip_" + options.current;
    const std::string ripTorrent = "rip/" + ripTop + ".torrent";
    const std::string versionFile = "versions/" + options.current + "/game.version";
    std::string versionBytes;
    // The version file is signed from the source tree, not from the rip copy; AddApplier has put
    // the applier into the copy, matching the entry ListApplier adds.
    if (!CopyTree(*currentTree, out / ripTop) || !AddApplier(options, out / ripTop) ||
        !Torrent(options, ripTop, ripTorrent) ||
        !SignedVersionFile(options, options.current, *currentTree, key, versionBytes) ||
        !WriteBytes(out / versionFile, versionBytes))
        return false;
    std::printf("%s\n", versionFile.c_str());
    if (!options.launcherTree.empty() &&
        (!CopyTree(options.launcherTree, out / "Launcher") || !Torrent(options, "Launcher", "Launcher.torrent")))
        return false;

    history->ripTorrentFile = Wide(ripTorrent);
    history->versionFile = Wide(versionFile);
    history->repairInstallerFile = WideString(u"RepairInstaller.exe");  // named, never fetched
    // trees is never empty here, since ParseOptions requires at least one --tree.
    history->oldVersionNumber = Wide(options.oldVersion.empty() ? options.trees.front().first : options.oldVersion);
    RefPtr<CurrentVersion> current(new CurrentVersion());
    current->gameVersion = Wide(options.current);
    current->prepatchVersion = Wide(options.prepatch);
    current->launcherVersion = Wide(options.launcherVersion);
    return WriteDocument(out / "PatchesHistory.xdb", *history) && WriteDocument(out / "CurrentVersion.xdb", *current);
}

}  // namespace

// Exit 2 for a rejected command line or version name, 1 if publishing fails, 0 on success.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    if (!CheckVersionNames(options)) return 2;
    return Publish(options) ? 0 : 1;
}
