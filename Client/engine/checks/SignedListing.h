#pragma once
// The one rule of trust. Documents, torrents and web seeds come over plain HTTP, and
// anybody on the way can change them; a version file signed with the studio's key is
// the one thing nobody else can make. So a program is started, and a file from outside
// is put into the game, only when a signed version file that the launcher accepts lists
// it with its size and MD5, and the check is made on the very bytes that then run or
// stay: a file to place is checked where its bytes will stay, before they take the
// target's name (ListedPlacement.h); a program to start is checked, and started only
// when its file is still the one read (FileIdentity).
//
//   const RefPtr<Game::IGameVersion> listing = Game::LoadSignedVersion(versionFilePath);
//   const Game::GameFolder::Content* record = listing ? Game::ListedRecord(*listing, "bin/ZIrira.exe") : nullptr;
//   Game::FileIdentity read;
//   if (record && Game::IsListedFile(programPath, {record}, &read)) ... start when Game::StillTheFile(programPath, read)
//
// Every call reads files: none belongs on the window's thread (ProgramCheck runs them).
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "base/runtime/String.h"
#include "engine/gamedata/CheckGate.h"
#include "engine/gamedata/IGameVersion.h"

namespace Game {

using Records = std::vector<const GameFolder::Content*>;

// The version file at path read whole, its signature checked against the built-in key,
// with every record (no flags mask); null when it is missing, cut short or not signed.
RefPtr<IGameVersion> LoadSignedVersion(const String& path);

// The record of the file at relativePath ("bin/Launcher.exe"): '\' counts as '/', and
// ASCII letter case is ignored, as the names of version files are matched on disk. Null
// when the version file does not list it.
const GameFolder::Content* ListedRecord(const IGameVersion& version, const String& relativePath);

// What tells one state of a file's bytes from another: a file replaced, rewritten or
// touched since has another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileIdentity& other) const = default;
};

// The identity of the regular file at path (a link followed); false for anything else.
bool IdentifyFile(const String& path, FileIdentity& identity);
// The file at path is still the one identity was taken of.
bool StillTheFile(const String& path, const FileIdentity& identity);

// Whether the regular file at path has the size and the whole-file MD5 of one of the
// records. identity, when given, receives the identity of the bytes read: the file was
// the same before and after the reading, or the answer is false. A stopped gate makes
// the answer false.
bool IsListedFile(const String& path, const Records& records, FileIdentity* identity = nullptr,
                  CheckGate* gate = nullptr);

// The MD5 of every byte of the regular file at path (a link followed); false when it
// cannot be read whole.
bool Md5OfFile(const String& path, std::uint8_t digest[16]);

}  // namespace Game
