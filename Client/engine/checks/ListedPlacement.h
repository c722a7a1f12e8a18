#pragma once
// Putting a file from outside into the game, the one way the repair, the full version,
// the patch applier's hand-over and the patch from a folder all do it. A placement
// takes four steps, each the same for every caller:
//   1. it finds the source: a regular file, never one reached through a link in its own
//      name, in the letter case on disk when only that differs from the name asked for
//      (a torrent's files keep the torrent's letters);
//   2. it checks the bytes against the signed version file's records, size and MD5
//      (SignedListing.h): the bytes that stay, before they take the target's name;
//   3. it opens the target's folder below the root one folder at a time, making what
//      is missing; a link in a folder's place leads on only when it is the running
//      user's or root's (Posix::ParentFolder);
//   4. it renames the bytes over the target (FileMove.h): a move renames the source
//      itself, checked before the folder is even opened (across file systems, a copy
//      checked at its temporary name); a copy is checked at its temporary name beside
//      the target. The target's name is never written through: a link there is
//      replaced.
// Whatever fails, the old file at the target is whole and no temporary file is left.
// What follows a failure (a question, a retry, a stop, the page's words) is the
// caller's.
//
//   Game::PlacementOrder order;
//   order.source = downloaded;
//   order.root = gameRoot;
//   order.relative = "data/Packs/World.pak";
//   order.records = {record};
//   if (Game::PlaceListedFile(order).outcome == Game::PlacementOutcome::Placed) ...
//
// Every placement reads the whole file it places (an MD5 of its bytes): a worker's job,
// or a small file's on the window's thread.
#include "base/runtime/String.h"
#include "engine/checks/SignedListing.h"
#include "engine/gamedata/CheckGate.h"
#include "platform/posix/FileMove.h"

namespace Game {

enum class PlacementOutcome {
    Placed,
    NoSource,   // no regular file of its own at the source: nothing was touched
    NotListed,  // the bytes are none that the records list (or the gate stopped their check)
    NoFolder,   // the target's folder could not be opened or made (error says why)
    Failed,     // the bytes could not be read, copied or renamed (error says why)
};

struct Placement {
    PlacementOutcome outcome = PlacementOutcome::Failed;
    Posix::FileError error;  // why NoFolder or Failed
    String source;  // where the source was found; empty with NoSource
};

enum class PlacementKind {
    Move,  // the source goes; a read-only one is made writable by its owner first
    Copy,  // the source stays
};

struct PlacementOrder {
    String source;
    // The target: relative (names joined by '/', the last one the file's) below root,
    // a folder of the caller's own, opened as it is named.
    String root;
    String relative;
    Records records;
    PlacementKind kind = PlacementKind::Move;
    CopyMode mode = CopyMode::OfSource();  // the permission bits of a copy
    CheckGate* gate = nullptr;             // holds the reading while paused; a stop refuses the bytes
};

// The four steps above. A read-only file in the target's place is made writable by its
// owner before it is replaced.
Placement PlaceListedFile(const PlacementOrder& order);

// An empty file in relative's place below root, its folder reached as for any
// placement: an entry with nothing to download. Nothing from outside, nothing checked.
Placement PlaceEmptyFile(const String& root, const String& relative);

}  // namespace Game
