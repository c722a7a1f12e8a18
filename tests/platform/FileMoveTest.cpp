// Putting files in place: a move within one file system and across two (/dev/shm is
// its own when it is mounted), the copy that keeps its source, and what a non-empty
// folder in the target's place does to each.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/FileMove.h"
#include "support/AnotherUser.h"
#include "support/LinkBait.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    explicit Folder(const fs::path& parent) {
        std::string pattern = (parent / "file-move-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder() {
        std::error_code error;
        if (!path.empty()) fs::remove_all(path, error);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::size_t Entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileMove, MovesWithinAndAcrossFileSystemsKeepingTheMode) {
    Folder game(fs::temp_directory_path());
    ASSERT_FALSE(game.path.empty());
    for (const fs::path& downloads : {fs::temp_directory_path(), fs::path("/dev/shm")}) {
        if (!fs::is_directory(downloads)) continue;
        SCOPED_TRACE(downloads.string());
        Folder from(downloads);
        const std::string bytes(3 << 20, 'r');
        Write(from / "new.exe", bytes);
        ASSERT_EQ(::chmod((from / "new.exe").c_str(), 0755), 0);
        Write(game / "old.exe", "old");

        EXPECT_EQ(MoveFileReplacing(from / "new.exe", game / "old.exe").Code(), 0);
        EXPECT_EQ(Read(game / "old.exe"), bytes);
        EXPECT_FALSE(fs::exists(from / "new.exe"));
        struct stat info {};
        ASSERT_EQ(::stat((game / "old.exe").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        EXPECT_EQ(Entries(game.path), 1u);  // no temporary file is left
    }
}

TEST(FileMove, ACopyKeepsItsSourceAndAnEmptyFileReplacesTheOldOne) {
    Folder folder(fs::temp_directory_path());
    Write(folder / "source", "bytes");
    Write(folder / "target", "old and longer");
    EXPECT_EQ(CopyFileReplacing(folder / "source", folder / "target").Code(), 0);
    EXPECT_EQ(Read(folder / "target"), "bytes");
    EXPECT_EQ(Read(folder / "source"), "bytes");
    EXPECT_EQ(WriteEmptyFileReplacing(folder / "target").Code(), 0);
    EXPECT_TRUE(fs::exists(folder / "target"));
    EXPECT_EQ(fs::file_size(folder / "target"), 0u);
    EXPECT_EQ(Entries(folder.path), 2u);
}

TEST(FileMove, ANonEmptyFolderInTheTargetsPlaceFailsEveryWayAndLeavesNoTemporaryFile) {
    Folder folder(fs::temp_directory_path());
    Write(folder / "source", "bytes");
    fs::create_directory(folder / "target");
    Write(folder / "target/keep", "kept");
    EXPECT_NE(MoveFileReplacing(folder / "source", folder / "target").Code(), 0);
    EXPECT_NE(CopyFileReplacing(folder / "source", folder / "target").Code(), 0);
    EXPECT_NE(WriteEmptyFileReplacing(folder / "target").Code(), 0);
    EXPECT_EQ(CopyFileReplacing(folder / "missing", folder / "other").Code(), ENOENT);
    EXPECT_EQ(Read(folder / "target/keep"), "kept");
    EXPECT_EQ(Read(folder / "source"), "bytes");
    EXPECT_EQ(Entries(folder.path), 2u);
    EXPECT_TRUE(Posix::FileError(ENOSPC).IsNoSpace());
    EXPECT_TRUE(Posix::FileError(EDQUOT).IsNoSpace());
    EXPECT_FALSE(Posix::FileError(EISDIR).IsNoSpace());
}

// The check sees the bytes that are to stay, where they are before they take the
// target's name: a move's source (and, across file systems, the copy beside the
// target), a copy's temporary file. A check that refuses leaves the target and the
// source as they were, and no temporary file.
TEST(FileMove, TheCheckSeesTheBytesThatLandAndARefusalLeavesTheTargetAndTheSource) {
    Folder game(fs::temp_directory_path());
    ASSERT_FALSE(game.path.empty());
    for (const fs::path& downloads : {fs::temp_directory_path(), fs::path("/dev/shm")}) {
        if (!fs::is_directory(downloads)) continue;
        Folder from(downloads);
        struct stat fromInfo {}, gameInfo {};
        ASSERT_EQ(::stat(from.path.c_str(), &fromInfo), 0);
        ASSERT_EQ(::stat(game.path.c_str(), &gameInfo), 0);
        const bool across = fromInfo.st_dev != gameInfo.st_dev;
        for (const bool move : {true, false}) {
            SCOPED_TRACE(downloads.string() + (move ? ", move" : ", copy"));
            const std::string source = from / "new.pak", target = game / "old.pak";
            Write(source, "the new bytes");
            Write(target, "old");
            // Lets the source itself through and refuses anything else.
            std::vector<std::string> seen;
            const ReplacementCheck check = [&](const std::string& path) {
                EXPECT_EQ(Read(path), "the new bytes") << path;
                seen.push_back(path);
                return Posix::FileError(path == source ? 0 : EBADMSG);
            };
            const int error = (move ? MoveFileReplacing(source, target, check)
                                    : CopyFileReplacing(source, target, CopyMode::OfSource(), check))
                                  .Code();

            const bool renamed = move && !across;
            EXPECT_EQ(error, renamed ? 0 : EBADMSG);
            EXPECT_EQ(Read(target), renamed ? "the new bytes" : "old");
            EXPECT_EQ(fs::exists(source), !renamed);
            EXPECT_EQ(Entries(game.path), 1u);
            ASSERT_EQ(seen.size(), move && across ? 2u : 1u);
            EXPECT_EQ(seen.front() == source, move);
            // A copy is looked at beside the target, at a name of its own.
            if (!renamed) {
                EXPECT_EQ(fs::path(seen.back()).parent_path(), fs::path(game.path));
                EXPECT_NE(seen.back(), target);
            }
        }
    }
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Each way of putting a file in place, with a link planted at the target by a player
// who wants a root launcher to write a file of the system.
TEST(FileMove, ALinkInPlaceOfTheTargetIsReplacedNeverFollowed) {
    Folder folder(fs::temp_directory_path());
    const std::string target = folder / "target";
    const std::vector<std::pair<const char*, std::function<Posix::FileError()>>> ways = {
        {"bytes", [&] { return ReplaceFileWithBytes(target, "new", 3, 0644); }},
        {"copy",
         [&] {
             Write(folder / "source", "new");
             return CopyFileReplacing(folder / "source", target);
         }},
        {"move",
         [&] {
             Write(folder / "source", "new");
             return MoveFileReplacing(folder / "source", target);
         }},
        {"empty", [&] { return WriteEmptyFileReplacing(target); }},
        {"fresh and open",
         [&] {
             const Posix::FileErrorOr<Posix::UniqueFd> fd = OpenFreshFileReplacing(target, 0644);
             if (!fd.Ok()) return fd.Error();
             return Posix::FileError(::write(fd->Get(), "new", 3) == 3 ? 0 : EIO);
         }},
        {"streamed",
         [&] {
             FileReplacement file(target, ReplacedFileMode(target, 0644));
             if (::write(file.Descriptor(), "new", 3) != 3) return Posix::FileError(EIO);
             return file.Commit();
         }},
    };
    for (const auto& [name, put] : ways) {
        const LinkBait bait(folder / "etc/shadow", target);
        EXPECT_EQ(put().Code(), 0) << name;
        EXPECT_TRUE(bait.Untouched()) << name;
        EXPECT_TRUE(bait.ReplacedByAFile()) << name;
        const std::string expected = std::string(name) == "empty" ? "" : "new";
        EXPECT_EQ(Read(target), expected) << name;
        EXPECT_EQ(ModeOf(target), 0644u) << name << ": the mode of the file a link points to is not taken";
        fs::remove(folder / "source");
        EXPECT_EQ(Entries(folder.path), 2u) << name;  // target and etc/: no temporary file is left
    }
}

// A source is read on behalf of root from folders the player can write: a link there
// could name any file of the machine, and a FIFO would hold the copy for ever.
TEST(FileMove, ASourceIsARegularFileReachedWithoutALink) {
    Folder folder(fs::temp_directory_path());
    Write(folder / "target", "old");
    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const LinkBait bait(folder / "etc/shadow", folder / "link");
    const std::vector<std::pair<std::string, int>> sources = {
        {"link", ELOOP}, {"fifo", EINVAL}, {"folder", EISDIR}, {"missing", ENOENT}};
    for (const auto& [name, error] : sources) {
        EXPECT_EQ(CopyFileReplacing(folder / name, folder / "target").Code(), error) << name;
        EXPECT_EQ(MoveFileReplacing(folder / name, folder / "target").Code(), error) << name;
        EXPECT_EQ(Read(folder / "target"), "old") << name;
    }
    EXPECT_TRUE(bait.Untouched());
    EXPECT_TRUE(bait.LeftAlone());
}

TEST(FileMove, ModesAreChosenAndNeverCarrySpecialBits) {
    Folder folder(fs::temp_directory_path());
    Write(folder / "setuid", "program");
    ASSERT_EQ(::chmod((folder / "setuid").c_str(), 04755), 0);
    Write(folder / "readonly", "data");
    ASSERT_EQ(::chmod((folder / "readonly").c_str(), 0444), 0);
    const struct {
        const char* source;
        CopyMode mode;
        mode_t expected;
    } copies[] = {
        {"setuid", CopyMode::OfSource(), 0755},
        {"readonly", CopyMode::OfSource(), 0444},
        {"readonly", CopyMode::OfSource(S_IRUSR | S_IWUSR), 0644},
        {"readonly", CopyMode::Fixed(0755), 0755},
    };
    for (const auto& c : copies) {
        EXPECT_EQ(CopyFileReplacing(folder / c.source, folder / "copy", c.mode).Code(), 0) << c.source;
        EXPECT_EQ(ModeOf(folder / "copy"), c.expected) << c.source;
    }
    EXPECT_EQ(ReplacedFileMode(folder / "setuid", 0600), 0755u);
    EXPECT_EQ(ReplacedFileMode(folder / "readonly", 0600), 0444u);
    EXPECT_EQ(ReplacedFileMode(folder / "missing", 0640), 0640u);
    ASSERT_EQ(::symlink((folder / "setuid").c_str(), (folder / "link").c_str()), 0);
    EXPECT_EQ(ReplacedFileMode(folder / "link", 0600), 0600u);
}

TEST(FileMove, AReplacementThatIsNotCommittedLeavesTheTargetAndNoTemporaryFile) {
    Folder folder(fs::temp_directory_path());
    Write(folder / "target", "old");
    {
        FileReplacement file(folder / "target", 0644);
        ASSERT_GE(file.Descriptor(), 0);
        EXPECT_EQ(::write(file.Descriptor(), "new", 3), 3);
        EXPECT_TRUE(fs::exists(file.TemporaryPath()));
    }
    {
        FileReplacement file(folder / "target", 0644);
        EXPECT_EQ(::write(file.Descriptor(), "new", 3), 3);
        file.Fail(Posix::FileError(ENOSPC));
        EXPECT_EQ(file.Commit().Code(), ENOSPC);
    }
    EXPECT_EQ(ReplaceFileThrough(folder / "target", 0644, [](int) { return Posix::FileError(EIO); }).Code(), EIO);
    FileReplacement nowhere(folder / "missing/target", 0644);
    EXPECT_EQ(nowhere.Descriptor(), -1);
    EXPECT_EQ(nowhere.Commit().Code(), ENOENT);
    EXPECT_EQ(Read(folder / "target"), "old");
    EXPECT_EQ(Entries(folder.path), 1u);
}

// What lies beside a replacement cut short, and whether the next start removes it.
struct Neighbour {
    const char* name;
    enum class Kind { File, Folder, Link, Fifo, AnotherUsersFile } kind;
    bool goes;
};

const Neighbour kNeighbours[] = {
    {".Profiles.cfg.launcher-q1W2e3", Neighbour::Kind::File, true},
    {".x.launcher-000000", Neighbour::Kind::File, true},
    {".x.launcher-AbCdEf", Neighbour::Kind::File, true},
    // A player's own files of a similar name stay.
    {".x.launcher-12345", Neighbour::Kind::File, false},
    {".x.launcher-1234567", Neighbour::Kind::File, false},
    {"x.launcher-123456", Neighbour::Kind::File, false},
    {".x.123456", Neighbour::Kind::File, false},
    {".bashrc.backup", Neighbour::Kind::File, false},
    {".launcher-123456", Neighbour::Kind::File, false},
    {"..launcher-123456", Neighbour::Kind::File, false},
    {".x.Launcher-123456", Neighbour::Kind::File, false},
    {".x.launcher_123456", Neighbour::Kind::File, false},
    {".x-launcher-123456", Neighbour::Kind::File, false},
    {".x.launcher-12345-", Neighbour::Kind::File, false},
    {".x.launcher-12 456", Neighbour::Kind::File, false},
    {".x.launcher-123456.bak", Neighbour::Kind::File, false},
    // Of the right shape, but no file of this user's.
    {".folder.launcher-AbCdEf", Neighbour::Kind::Folder, false},
    {".link.launcher-AbCdEf", Neighbour::Kind::Link, false},
    {".fifo.launcher-AbCdEf", Neighbour::Kind::Fifo, false},
    {".theirs.launcher-AbCdEf", Neighbour::Kind::AnotherUsersFile, false},
};

// A replacement cut short by a kill leaves its temporary file; the next start removes
// such files, and nothing else, whatever lies in the folder under a similar name.
TEST(FileMove, WhatAReplacementCutShortLeftIsRemovedAndNothingElse) {
    Folder folder(fs::temp_directory_path());
    Write(folder / "Launcher.exe", "the launcher");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileReplacement file(folder / "Launcher.exe", 0755);
        const bool written = file.Descriptor() >= 0 && ::write(file.Descriptor(), "half", 4) == 4;
        ::_exit(written ? 0 : 1);  // no destructor: as a kill would end it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(Entries(folder.path), 2u);

    Write(folder / "target", "linked");
    std::size_t going = 1;  // the one cut short
    std::vector<std::string> laidOut;
    for (const Neighbour& row : kNeighbours) {
        const std::string path = folder / row.name;
        switch (row.kind) {
        case Neighbour::Kind::File:
            Write(path, "a file");
            break;
        case Neighbour::Kind::Folder:
            ASSERT_TRUE(fs::create_directory(path));
            break;
        case Neighbour::Kind::Link:
            ASSERT_EQ(::symlink((folder / "target").c_str(), path.c_str()), 0);
            break;
        case Neighbour::Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Neighbour::Kind::AnotherUsersFile:
            // Only root can lay out another user's file.
            if (!CanActAsAnotherUser()) continue;
            Write(path, "theirs");
            ASSERT_TRUE(GiveToAnotherUser(path));
            break;
        }
        laidOut.push_back(row.name);
        if (row.goes) ++going;
    }

    EXPECT_EQ(RemoveLeftReplacements(folder.path), static_cast<int>(going));
    for (const Neighbour& row : kNeighbours) {
        if (std::find(laidOut.begin(), laidOut.end(), row.name) == laidOut.end()) continue;
        std::error_code error;
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / row.name, error)), !row.goes) << row.name;
    }
    EXPECT_EQ(Read(folder / "Launcher.exe"), "the launcher");
    EXPECT_EQ(Read(folder / "target"), "linked");
    // Launcher.exe, target, and what stays of the rest.
    EXPECT_EQ(Entries(folder.path), 3 + laidOut.size() - going);

    // A link in the folder's place is not followed.
    ASSERT_EQ(::symlink(folder.path.c_str(), (folder / "linked-folder").c_str()), 0);
    Write(folder / ".again.launcher-AbCdEf", "left");
    EXPECT_EQ(RemoveLeftReplacements(folder / "linked-folder"), 0);
    EXPECT_TRUE(fs::exists(folder / ".again.launcher-AbCdEf"));
}

}  // namespace
