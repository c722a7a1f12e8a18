// The one placement of a file from outside, on real files: a move and a copy from a
// download folder (on the game's file system and on another one) into a game tree,
// with every way a placement can end. Whatever fails, the game's old file is whole, no
// temporary file is left and nothing is made for a file that is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/checks/ListedPlacement.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "support/versions/SignedVersions.h"

namespace fs = std::filesystem;

namespace {

using Game::PlacementKind;
using Game::PlacementOutcome;

const std::string kListed = PatternBytes(70000, 3);

// The same size, head and tail as the listed bytes, another middle.
std::string ChangedInTheMiddle() {
    std::string bytes = kListed;
    bytes[bytes.size() / 2] ^= 0x5A;
    return bytes;
}

// A download folder of its own on /dev/shm, another file system than the game's.
class FolderOnAnotherFileSystem {
public:
    FolderOnAnotherFileSystem() {
        std::string pattern = "/dev/shm/placement-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern + "/";
    }
    ~FolderOnAnotherFileSystem() {
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(ListedPlacement, EveryWayAPlacementEndsLeavesTheGameWholeOrPlacesTheListedBytes) {
    struct Case {
        const char* name;
        std::string bytes;       // what the download holds
        const char* downloaded;  // where it is in the download folder, or null
        const char* relative;    // where it goes in the game, and the name it is asked for by
        std::function<void(const TempDir& game)> plant;  // what stands in the way
        PlacementOutcome outcome;
        bool stopped = false;  // the gate is stopped before the placement reads anything
    };
    const auto nothing = [](const TempDir&) {};
    const Case cases[] = {
        {"the listed bytes over the old file", kListed, "data/a.pak", "data/a.pak", nothing, PlacementOutcome::Placed},
        {"into folders that are missing", kListed, "new/sub/a.pak", "new/sub/a.pak", nothing, PlacementOutcome::Placed},
        {"over a read-only file", kListed, "data/a.pak", "data/a.pak",
         [](const TempDir& game) { ASSERT_EQ(::chmod((game / "data/a.pak").c_str(), 0444), 0); },
         PlacementOutcome::Placed},
        {"a download named in other letters", kListed, "DATA/A.pak", "data/a.pak", nothing, PlacementOutcome::Placed},
        {"over a link, which is replaced", kListed, "data/link.pak", "data/link.pak",
         [](const TempDir& game) { fs::create_symlink(game / "data/a.pak", game / "data/link.pak"); },
         PlacementOutcome::Placed},
        {"bytes no record lists", ChangedInTheMiddle(), "new/sub/a.pak", "new/sub/a.pak", nothing,
         PlacementOutcome::NotListed},
        {"the listed bytes after a stop", kListed, "data/a.pak", "data/a.pak", nothing, PlacementOutcome::NotListed,
         true},
        {"no download", "", nullptr, "data/a.pak", nothing, PlacementOutcome::NoSource},
        {"a file where a folder of the target goes", kListed, "data/a.pak/inner.pak", "data/a.pak/inner.pak", nothing,
         PlacementOutcome::NoFolder},
        {"a folder in the target's place", kListed, "data/full.pak", "data/full.pak",
         [](const TempDir& game) { game.WriteFile("data/full.pak/keep", "kept"); }, PlacementOutcome::Failed},
    };
    FolderOnAnotherFileSystem shm;
    for (const Case& c : cases) {
        for (const PlacementKind kind : {PlacementKind::Move, PlacementKind::Copy}) {
            for (const bool across : {false, true}) {
                if (across && shm.Path().empty()) continue;
                SCOPED_TRACE(std::string(c.name) + (kind == PlacementKind::Move ? ", move" : ", copy") +
                             (across ? ", across file systems" : ""));
                TempDir game;
                TempDir here;
                const std::string downloads = across ? shm.Path() + "rip/" : here / "rip/";
                fs::remove_all(downloads);
                game.WriteFile("data/a.pak", "the game's own");
                c.plant(game);
                if (c.downloaded) {
                    ASSERT_TRUE(WriteWholeFile(downloads + c.downloaded, c.bytes));
                }
                const std::string target = game / c.relative;
                const std::string before = ReadWholeFile(target);

                Game::PlacementOrder order;
                const RefPtr<Game::GameFolder::Content> record = VersionRecord(kListed);
                order.source = String((downloads + c.relative).c_str());
                order.root = String(game.Path().c_str());
                order.relative = String(c.relative);
                order.records = {record.Get()};
                order.kind = kind;
                Game::CheckGate gate;
                if (c.stopped) gate.Stop();
                order.gate = &gate;
                const Game::Placement placed = Game::PlaceListedFile(order);

                EXPECT_EQ(placed.outcome, c.outcome);
                const bool ok = c.outcome == PlacementOutcome::Placed;
                if (ok) {
                    EXPECT_TRUE(ReadWholeFile(target) == kListed);
                    EXPECT_FALSE(fs::is_symlink(target));
                    EXPECT_EQ(placed.source.Std(), downloads + c.downloaded);
                } else {
                    EXPECT_TRUE(ReadWholeFile(target) == before);
                }
                const bool replacedOwn = ok && c.relative == std::string("data/a.pak");
                EXPECT_TRUE(game.ReadFile("data/a.pak") == (replacedOwn ? kListed : "the game's own"));
                if (c.downloaded) {
                    EXPECT_EQ(FileExistsAt(downloads + c.downloaded), !ok || kind == PlacementKind::Copy);
                }
                EXPECT_FALSE(HasTemporaryFileBeside(target));
                // A move is refused before anything in the game changes.
                if (kind == PlacementKind::Move && !ok) {
                    EXPECT_FALSE(fs::exists(game / "new"));
                }
                if (c.outcome == PlacementOutcome::Failed) {
                    EXPECT_EQ(game.ReadFile("data/full.pak/keep"), "kept");
                }
            }
        }
    }
}

}  // namespace
