// The one rule of trust on real files: a signed version file's records, the check of a
// program's bytes (a change in its middle that leaves the size and the first and last
// 16 KiB as they were is caught), the copy that is checked at its temporary name before
// it takes the target's, and the check before a start on a thread of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/checks/ListedPlacement.h"
#include "engine/checks/ProgramCheck.h"
#include "engine/checks/SignedListing.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"
#include "support/versions/SignedVersions.h"

namespace {

using Outcome = ProgramCheck::Outcome;

const std::string kProgram = PatternBytes(100000, 7);

// The same size and the same first and last 16 KiB, one byte changed in the middle:
// the quick digest cannot tell it from the original.
std::string ChangedInTheMiddle(std::string bytes) {
    bytes[bytes.size() / 2] ^= 0x5A;
    return bytes;
}

class SignedListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The version file below is signed with the sample key, so loading it can only succeed
        // when the launcher carries that same key built in; otherwise the test is skipped rather
        // than failing in SetUp.
        if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the launcher was built with another version key");
        VersionWriter::Model model;
        model.version = "1.0.2";
        // The folders are written with forward slashes in one and backslashes in the other, so the
        // lookup test can show that both are found through the same forward-slash path.
        model.folders.push_back({"/bin/", {ListedFile("ZIrira.exe", kProgram), ListedFile("Launcher.exe", "launcher")}});
        model.folders.push_back({"\\data\\Packs\\", {ListedFile("World.pak", "world")}});
        dir.WriteFile("game.version", SignedVersionFile(model));
        // LoadSignedVersion gives null for a file that is missing or not signed, and the ASSERT
        // ends the test here instead of letting every test dereference a null listing.
        listing = Game::LoadSignedVersion(String(VersionPath().c_str()));
        ASSERT_NE(listing, nullptr);
    }

    std::string VersionPath() const { return dir / "game.version"; }
    String In(const std::string& name) const { return String((dir / name).c_str()); }
    // A one-entry record list holding the listing's record for the program; every byte check and
    // copy below compares against this record alone.
    Game::Records ProgramRecord() const { return {Game::ListedRecord(*listing, String("bin/ZIrira.exe"))}; }
    // The file at source copied into bin/ as name, made executable, as the program record lists it.
    Game::Placement CopyIntoBin(const std::string& source, const char* name) const {
        // Copy into bin/ under the given name, checked against the program's record; the resulting
        // Placement reports the outcome and leaves the target untouched unless the bytes match.
        Game::PlacementOrder order;
        order.source = In(source);
        order.root = In("bin");
        order.relative = String(name);
        order.records = ProgramRecord();
        order.kind = Game::PlacementKind::Copy;
        // The copy test below reads the placed file's permission bits back and expects exactly
        // 0755 from this setting.
        order.mode = CopyMode::Fixed(0755);
        return Game::PlaceListedFile(order);
    }

    TempDir dir;
    RefPtr<Game::IGameVersion> listing;
};

// Lookup is by the path below the root, matched without regard to letter case or separator style;
// a bare file name, an unlisted name and an empty path all find nothing.
TEST_F(SignedListingTest, RecordsAreFoundByTheirPathBelowTheRootWhateverTheSeparatorsAndLetterCase) {
    EXPECT_NE(Game::ListedRecord(*listing, String("bin/ZIrira.exe")), nullptr);
    EXPECT_NE(Game::ListedRecord(*listing, String("BIN\\zirira.EXE")), nullptr);
    EXPECT_NE(Game::ListedRecord(*listing, String("data/Packs/World.pak")), nullptr);
    EXPECT_EQ(Game::ListedRecord(*listing, String("bin/VaraRurezod.exe")), nullptr);
    EXPECT_EQ(Game::ListedRecord(*listing, String("ZIrira.exe")), nullptr);
    EXPECT_EQ(Game::ListedRecord(*listing, String("")), nullptr);

    // A version file that is not signed lists nothing at all.
    std::string bytes = dir.ReadFile("game.version");
    // Flipping one bit near the end alters the signed file, so the load must refuse the whole file
    // rather than return a listing with some records.
    bytes[bytes.size() - 3] ^= 1;
    dir.WriteFile("forged.version", bytes);
    EXPECT_EQ(Game::LoadSignedVersion(In("forged.version")), nullptr);
    EXPECT_EQ(Game::LoadSignedVersion(In("missing.version")), nullptr);
}

TEST_F(SignedListingTest, AProgramIsListedOnlyWithItsSizeAndTheMd5OfEveryByte) {
    struct Case {
        const char* name;
        std::string bytes;
        bool listed;
    };
    // Only the first case is listed: the middle-changed case keeps size, head and tail, so
    // refusing it shows the check reads every byte, while the two length cases are caught by size
    // alone.
    const Case cases[] = {
        {"the listed program", kProgram, true},
        {"changed in its middle, head, tail and size kept", ChangedInTheMiddle(kProgram), false},
        {"one byte longer", kProgram + "x", false},
        {"cut short", kProgram.substr(0, kProgram.size() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("ZIrira.exe", c.bytes);
        Game::FileIdentity read;
        // read is filled with the identity of the file as it was checked; it only matters when the
        // check passes.
        EXPECT_EQ(Game::IsListedFile(In("ZIrira.exe"), ProgramRecord(), &read), c.listed);
        if (c.listed) {
            // Right after a passing check, with nothing written since, the identity taken by the
            // check must still match the file on disk.
            EXPECT_TRUE(Game::StillTheFile(In("ZIrira.exe"), read));
        }
    }
    // No record, and no file, list nothing.
    EXPECT_FALSE(Game::IsListedFile(In("ZIrira.exe"), {nullptr}));
    EXPECT_FALSE(Game::IsListedFile(In("nothing.exe"), ProgramRecord()));
}

TEST_F(SignedListingTest, AFileRewrittenAfterItsCheckIsNoLongerTheFileChecked) {
    dir.WriteFile("ZIrira.exe", kProgram);
    Game::FileIdentity read;
    ASSERT_TRUE(Game::IsListedFile(In("ZIrira.exe"), ProgramRecord(), &read));
    // Another file renamed into its place; then the same bytes written again.
    dir.WriteFile("other.exe", ChangedInTheMiddle(kProgram));
    // The rename puts a different file in the path, so an identity taken from the checked file no
    // longer matches even though the name is the same.
    ASSERT_EQ(::rename((dir / "other.exe").c_str(), (dir / "ZIrira.exe").c_str()), 0);
    EXPECT_FALSE(Game::StillTheFile(In("ZIrira.exe"), read));
    dir.WriteFile("ZIrira.exe", kProgram);
    // The check is run again so read describes the freshly written file before the next rewrite.
    ASSERT_TRUE(Game::IsListedFile(In("ZIrira.exe"), ProgramRecord(), &read));
    // The clock of the file system moves in ticks of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dir.WriteFile("ZIrira.exe", kProgram);
    EXPECT_FALSE(Game::StillTheFile(In("ZIrira.exe"), read));
}

TEST_F(SignedListingTest, ACopyTakesTheTargetsPlaceOnlyAsTheRecordsListItAndLeavesNothingElse) {
    // A file already installed at the target, so a refused copy can be seen to leave it exactly as
    // it was.
    dir.WriteFile("bin/ZIrira.exe", "the installed program");
    struct Case {
        const char* name;
        std::string source;
        Game::PlacementOutcome outcome;
    };
    // The order matters: the refused case runs first and must leave "the installed program" in
    // place; the listed case then replaces it with kProgram.
    const Case cases[] = {
        {"bytes no record lists", ChangedInTheMiddle(kProgram), Game::PlacementOutcome::NotListed},
        {"the listed bytes", kProgram, Game::PlacementOutcome::Placed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = dir.ReadFile("bin/ZIrira.exe");
        dir.WriteFile("download/ZIrira.exe", c.source);
        const Game::Placement placed = CopyIntoBin("download/ZIrira.exe", "ZIrira.exe");
        EXPECT_EQ(placed.outcome, c.outcome);
        // A placed copy must hold the source's bytes; any other outcome must leave the bytes read
        // before the copy.
        EXPECT_EQ(dir.ReadFile("bin/ZIrira.exe"), c.outcome == Game::PlacementOutcome::Placed ? c.source : before);
        // The copy is written under a temporary name beside the target before it takes the
        // target's name, and that temporary file must be gone whether the copy was placed or
        // refused.
        EXPECT_FALSE(HasTemporaryFileBeside(dir / "bin/ZIrira.exe"));
        EXPECT_EQ(dir.ReadFile("download/ZIrira.exe"), c.source) << "the source stays";
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir / "bin/ZIrira.exe").c_str(), &info), 0);
    // Only the listed case placed a file, so these bits come from that copy's fixed mode of 0755.
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    // A link in the source's place is never read through.
    ASSERT_EQ(::symlink((dir / "download/ZIrira.exe").c_str(), (dir / "link.exe").c_str()), 0);
    const Game::Placement linked = CopyIntoBin("link.exe", "Other.exe");
    EXPECT_EQ(linked.outcome, Game::PlacementOutcome::NoSource);
    EXPECT_FALSE(dir.Exists("bin/Other.exe"));
}

TEST_F(SignedListingTest, TheStartCheckFollowsItsListingsAndItsRules) {
    // Changed.exe's bytes are listed only in older.version, never in game.version, which lists
    // ZIrira.exe and Launcher.exe.
    dir.WriteFile("bin/ZIrira.exe", kProgram);
    dir.WriteFile("bin/Launcher.exe", "launcher");
    dir.WriteFile("bin/Changed.exe", "changed");
    VersionWriter::Model older;
    older.version = "1.0.1";
    older.folders.push_back({"/bin/", {ListedFile("Changed.exe", "changed")}});
    dir.WriteFile("older.version", SignedVersionFile(older));

    // Builds a test for the listing's version text that accepts only the given version;
    // game.version carries "1.0.2", so named("1.0.3") never accepts it.
    const auto named = [](const char* version) {
        return [version](const WideString& text) { return text == WideString(String(version)); };
    };
    // Going by the cases, the second field marks a listing as required and the third, when set,
    // must accept the listing's version.
    const ProgramCheck::Listing installed{In("game.version"), false, {}};
    const ProgramCheck::Listing olderOptional{In("older.version"), false, {}};
    struct Case {
        const char* name;
        std::vector<ProgramCheck::Listing> listings;
        std::vector<std::string> files;
        bool everyFileListed;
        Outcome outcome;
        std::string about;
    };
    // An unlisted file passes unless everyFileListed is set, a missing or unlisted file then
    // differs, and a required listing that is missing or of another version fails as NotVouched,
    // naming the listing rather than a file.
    const Case cases[] = {
        {"a listed program", {installed}, {"bin/ZIrira.exe"}, false, Outcome::Passed, "bin/ZIrira.exe"},
        {"a program nothing lists", {installed}, {"bin/Changed.exe"}, false, Outcome::Passed, "bin/Changed.exe"},
        {"no version file at all", {{In("none.version"), false, {}}}, {"bin/ZIrira.exe"}, false, Outcome::Passed, "bin/ZIrira.exe"},
        {"a program that must be listed", {installed}, {"bin/Changed.exe"}, true, Outcome::Differs, "bin/Changed.exe"},
        {"listed by the second listing", {installed, olderOptional}, {"bin/ZIrira.exe", "bin/Changed.exe"}, true,
         Outcome::Passed, "bin/ZIrira.exe"},
        {"a required listing that is missing", {{In("none.version"), true, {}}}, {"bin/ZIrira.exe"}, false,
         Outcome::NotVouched, "none.version"},
        {"a required listing of another version", {{In("game.version"), true, named("1.0.3")}}, {"bin/ZIrira.exe"},
         false, Outcome::NotVouched, "game.version"},
        {"an optional listing of another version lists nothing",
         {{In("game.version"), false, named("1.0.3")}, olderOptional}, {"bin/ZIrira.exe"}, true, Outcome::Differs,
         "bin/ZIrira.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCheck::Request request;
        request.listings = c.listings;
        // Each file is passed both as its full path for reading and as its path below the root for
        // lookup in the listings.
        for (const std::string& file : c.files) request.files.push_back({In(file), String(file.c_str())});
        request.everyFileListed = c.everyFileListed;
        Game::CheckGate gate;
        // Run checks on the calling thread with the given gate and returns once the verdict is
        // known.
        const ProgramCheck::Verdict verdict = ProgramCheck::Run(request, gate);
        EXPECT_EQ(verdict.outcome, c.outcome);
        const std::string about = verdict.file.Std();
        // Only the tail is compared because the reported file may be a full path; std::min keeps
        // substr in range when the report is shorter than expected, e.g. a 3-character report
        // against "none.version" takes substr(0), the whole string, and fails the comparison
        // instead of throwing.
        EXPECT_EQ(about.substr(about.size() - std::min(about.size(), c.about.size())), c.about);
    }

    // Changed in its middle: the program differs, on the check's own thread too.
    dir.WriteFile("bin/ZIrira.exe", ChangedInTheMiddle(kProgram));
    ProgramCheck::Request request;
    request.listings = {installed};
    request.files = {{In("bin/ZIrira.exe"), String("bin/ZIrira.exe")}};
    // Start runs the same check on a thread of its own; null would mean no check was started.
    RefPtr<ProgramCheck> check = ProgramCheck::Start(request);
    ASSERT_NE(check, nullptr);
    // Polls up to 2000 times at 5 ms, about ten seconds, before giving up.
    for (int i = 0; i < 2000 && !check->Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(check->Done());
    EXPECT_EQ(check->Result().outcome, Outcome::Differs);
    // The verdict names the file by the relative name given in the request, not its full path.
    EXPECT_EQ(check->Result().file.Std(), "bin/ZIrira.exe");
}

TEST_F(SignedListingTest, ACheckReleasedWhileItReadsStopsAndIsJoined) {
    // A job that waits at its gate until it is stopped: only the release can end it.
    bool stopped = false;
    {
        // This Start overload runs the given job in place of a file check; the job gets the
        // check's gate and returns the verdict.
        RefPtr<ProgramCheck> check = ProgramCheck::Start([&stopped](Game::CheckGate& gate) {
            while (gate.Pass()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
            return ProgramCheck::Verdict();
        });
        ASSERT_NE(check, nullptr);
        // The job cannot finish by itself, so the check must still be running here.
        EXPECT_FALSE(check->Done());
    }
    // stopped is only true here if releasing the last reference stopped the gate and joined the
    // thread before the scope ended.
    EXPECT_TRUE(stopped);
}

}  // namespace
