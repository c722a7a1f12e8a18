#include "engine/checks/SignedListing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "engine/gamedata/GameNames.h"
#include "engine/gamedata/GameVersion5.h"
#include "engine/gamedata/Md5Stream.h"
#include "platform/posix/RegularFile.h"
#include "platform/posix/UniqueFd.h"

namespace Game {

namespace {

// The form two names are compared in: '/' separators, ASCII lower case.
std::string Comparable(const String& path) {
    String generic = path;
    Path::ReplaceChar(generic, '\\', '/');
    return StrUtil::ToLowerAscii(generic.View());
}

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Whether the regular file at path has the record's size and whole-file digest (the
// MD5, or the CRC-32 of a "ver4" record): the full check's checker does the reading,
// with the whole file's digest always compared. False for no record or a record of
// another generation than the program's; a stop of the gate makes the answer false.
bool MatchesVersionRecord(const String& path, const GameFolder::Content* record, CheckGate* gate) {
    const CheckerFactory makeChecker = CheckerOfFormat(GameVersionFormat);
    if (!record || !makeChecker) return false;
    RefPtr<ICRCChecker> checker = makeChecker();
    checker->SetGate(gate);
    const bool matches = checker->CheckFile(path, record, true) == kCheckOk;
    return matches && !(gate && gate->Stopped());
}

}  // namespace

RefPtr<IGameVersion> LoadSignedVersion(const String& path) {
    if (path.IsEmpty()) return nullptr;
    return CreateGameVersion(GameVersionFormat, String(), path, 0);
}

const GameFolder::Content* ListedRecord(const IGameVersion& version, const String& relativePath) {
    const std::string wanted = Comparable(relativePath);
    if (wanted.empty()) return nullptr;
    for (const RefPtr<GameFolder>& folder : version.GetFolders()) {
        for (const RefPtr<GameFolder::Content>& content : folder->contents) {
            if (Comparable(RelativeGamePath(folder->name, content->name)) == wanted) return content.Get();
        }
    }
    return nullptr;
}

bool IdentifyFile(const String& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.CStr(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = Nanoseconds(info.st_mtim);
    identity.changedNs = Nanoseconds(info.st_ctim);
    return true;
}

bool StillTheFile(const String& path, const FileIdentity& identity) {
    FileIdentity now;
    return IdentifyFile(path, now) && now == identity;
}

bool IsListedFile(const String& path, const Records& records, FileIdentity* identity, CheckGate* gate) {
    FileIdentity before;
    if (!IdentifyFile(path, before)) return false;
    bool listed = false;
    for (const GameFolder::Content* record : records) {
        // The size first: a record of another size needs no reading.
        if (!record || static_cast<std::int64_t>(record->size) != before.size) continue;
        if (MatchesVersionRecord(path, record, gate)) {
            listed = true;
            break;
        }
        if (gate && gate->Stopped()) return false;
    }
    // A file changed while it was read is not the file that was read.
    if (!listed || !StillTheFile(path, before)) return false;
    if (identity) *identity = before;
    return true;
}

bool Md5OfFile(const String& path, std::uint8_t digest[16]) {
    // The path as it stands: a backslash in it is part of a name here.
    const Posix::FileErrorOr<Posix::UniqueFd> file = Posix::OpenRegularFile(path.CStr(), Posix::Links::Follow);
    if (!file.Ok()) return false;
    Md5Stream md5;
    std::vector<std::uint8_t> buffer(1u << 20);
    for (;;) {
        const ssize_t got = ::read(file->Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return md5.Finish(digest);
        md5.Add(buffer.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace Game
