// The full-check worker against a recording listener: progress, report order, damaged
// files, the minimal set, pause, stop and the loaded-module flag; the reports of several
// hashing threads against those of one.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "SpreadTree.h"
#include "VersionFixtures.h"
#include "engine/checks/FullCheckThread.h"
#include "engine/checks/Rip.h"
#include "engine/gamedata/CRCChecker5.h"
#include "engine/gamedata/GameVersion.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// Turns every callback of the worker into a string in one list, under one mutex, and wakes any
// waiter through the condition variable. Progress events go only into the list; success and
// failure also count as reports and keep the last rip, so a test can wait for either kind and
// check that only one report came.
class RecordingChecker final : public IChecker {
public:
    // Runs on the worker's thread. The pause target is taken out under the lock but SetPaused is
    // called after the lock is released, so the listener's mutex is never held while the worker
    // changes its pause state.
    void SetProgress(std::uint8_t percent) override {
        FullCheckThread* pauseTarget = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back("progress " + std::to_string(percent));
            // The exchange clears the target, so only the first progress report pauses the worker
            // and later ones pass.
            pauseTarget = std::exchange(pauseOnProgress_, nullptr);
        }
        if (pauseTarget) pauseTarget->SetPaused(true);
        changed_.notify_all();
    }
    void SetSuccess() override { Finish("success", nullptr); }
    void SetFailed(Rip* rip) override { Finish("failed", rip); }

    // The worker pauses itself at its first progress report.
    void PauseOnFirstProgress(FullCheckThread* worker) { pauseOnProgress_ = worker; }

    // Counts every event, progress included, and returns false when the bound runs out first; a
    // short bound lets a test show that nothing more arrived.
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds bound = 20s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return events_.size() >= count; });
    }
    // Waits at most 20 s for success or failure; progress events alone never satisfy it.
    bool WaitForReport() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return reports_ > 0; });
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    int Reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    // After a success this is null, because Finish stores the null rip that SetSuccess passes.
    RefPtr<Rip> TakenRip() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rip_;
    }

private:
    // Both outcomes end here. The rip is stored on every call, so a second report would replace
    // the first; reports_ counts them, which lets a test see that exactly one came.
    void Finish(const char* event, Rip* rip) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(event);
            rip_ = rip;
            ++reports_;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    RefPtr<Rip> rip_;
    int reports_ = 0;
    FullCheckThread* pauseOnProgress_ = nullptr;
};

// A listed file: folder is written with a slash on both sides, such as "/bin/" or "/", and name is
// appended to it. In the minimal-set test, flags of 2 mark the file that is checked and 0 the one
// that is skipped.
struct TreeFile {
    std::string folder;
    std::string name;
    std::string bytes;
    std::uint8_t flags = 2;
};

// A ver5 version object describing the files; the tree holds them as written.
RefPtr<Game::IGameVersion> Describe(const TempDir& tree, const std::vector<TreeFile>& files) {
    // The records are built from the same bytes that are written to the tree, so every file
    // matches until a test changes it afterwards.
    VersionWriter::Model model;
    model.version = "1";
    for (const TreeFile& file : files) {
        // Only a file whose folder differs from the previous one opens a new folder entry, so the
        // files of one folder must be given one after another.
        if (model.folders.empty() || model.folders.back().name != file.folder) model.folders.push_back({file.folder, {}});
        VersionWriter::FileEntry entry;
        entry.name = file.name;
        entry.flags = file.flags;
        VersionWriter::FillHashes(file.bytes, entry);
        model.folders.back().files.push_back(entry);
        // Dropping the leading slash makes the path relative to the tree: "/bin/" with "a.dll"
        // gives "bin/a.dll", and "/" with "root.txt" gives "root.txt".
        tree.WriteFile(file.folder.substr(1) + file.name, file.bytes);
    }
    // The model is signed with the sample key and parsed as a ver5 file rooted at the tree;
    // callers assert the result, which is null when parsing fails.
    return ParseVersion(5, VersionWriter::Compose(model, 5, 1, SamplePrivateKey()), tree.Path());
}

WideString Wide(const std::string& path) { return WideString(String(path.c_str())); }

std::string Narrow(const WideString& text) { return String(text).Std(); }

}  // namespace

// Three files give progress steps of one third, truncated: 1/3 is 33, 2/3 is 66 and 3/3 is 100.
// The listed flags of 2 are expected to read 3 afterwards, so the full check adds one bit to every
// content it hashes.
TEST(FullCheckThread, ThreeGoodFilesReportThirdsThenSuccessAndForceTheHashBit) {
    TempDir tree;
    RefPtr<Game::IGameVersion> version =
        Describe(tree, {{"/bin/", "a.dll", "a"}, {"/bin/", "b.dll", "b"}, {"/data/", "c.pak", "c"}});
    ASSERT_TRUE(version);
    RecordingChecker listener;
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener);
        ASSERT_TRUE(worker->Start(Wide(tree.Path())));
        // A second Start while the first run is under way is refused.
        EXPECT_FALSE(worker->Start(Wide(tree.Path())));
        // The listener is read only after the worker is released at the end of this block.
        ASSERT_TRUE(listener.WaitForReport());
    }
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 33", "progress 66", "progress 100", "success"}));
    for (const auto& folder : version->GetFolders()) {
        for (const auto& content : folder->contents) EXPECT_EQ(content->Flags(), 3);
    }
}

// Five files give progress steps of 20. a.dll is longer than listed, hash.pak has one byte changed
// in its middle and gone.bin is deleted, while good.dll and root.txt stay as listed. Exactly the
// three changed files must appear, in the order they were checked, with paths relative to the tree
// and no leading slash.
TEST(FullCheckThread, DamagedFilesAreListedInCheckOrderWithRelativePaths) {
    TempDir tree;
    // 0x9000 bytes, so byte 0x4800 lies in the middle, away from both the head and the tail.
    const std::string big = PatternBytes(0x9000, 1);
    RefPtr<Game::IGameVersion> version = Describe(tree, {{"/bin/", "a.dll", "aaaa"},
                                                         {"/bin/", "good.dll", "g"},
                                                         {"/bin/", "hash.pak", big},
                                                         {"/", "root.txt", "r"},
                                                         {"/data/", "gone.bin", "x"}});
    ASSERT_TRUE(version);
    tree.WriteFile("bin/a.dll", "aaaaa");
    std::string changed = big;
    changed[0x4800] ^= 1;  // outside the quick digest: only the forced full hash sees it
    tree.WriteFile("bin/hash.pak", changed);
    std::filesystem::remove(tree / "data/gone.bin");

    RecordingChecker listener;
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener);
        ASSERT_TRUE(worker->Start(Wide(tree.Path())));
        ASSERT_TRUE(listener.WaitForReport());
    }
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 20", "progress 40", "progress 60", "progress 80",
                                                            "progress 100", "failed"}));
    RefPtr<Rip> rip = listener.TakenRip();
    ASSERT_TRUE(rip);
    // None of these files is a module loaded by this process.
    EXPECT_FALSE(rip->systemFile);
    ASSERT_EQ(rip->entries.Size(), 3u);
    EXPECT_EQ(Narrow(rip->entries[0].path), "bin/a.dll");
    // The size reported is the listed 4, not the 5 bytes now on disk.
    EXPECT_EQ(rip->entries[0].size, 4u);
    // Each kind of damage here has its own code: 4 for the longer file, 5 for the changed middle
    // and 3 for the deleted file.
    EXPECT_EQ(rip->entries[0].code, 4);
    EXPECT_EQ(Narrow(rip->entries[1].path), "bin/hash.pak");
    EXPECT_EQ(rip->entries[1].code, 5);
    EXPECT_EQ(Narrow(rip->entries[2].path), "data/gone.bin");
    EXPECT_EQ(rip->entries[2].code, 3);
}

// With the minimal set only, other.dll is deleted yet the run still succeeds, because only
// minimal.dll is checked. Progress still counts both contents: 1/2 gives 50 and 2/2 gives 100.
TEST(FullCheckThread, MinimalSetOnlySkipsOtherContentsButCountsThem) {
    TempDir tree;
    RefPtr<Game::IGameVersion> version =
        Describe(tree, {{"/bin/", "minimal.dll", "m", 2}, {"/bin/", "other.dll", "o", 0}});
    ASSERT_TRUE(version);
    std::filesystem::remove(tree / "bin/other.dll");
    RecordingChecker listener;
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener, true);
        ASSERT_TRUE(worker->Start(Wide(tree.Path())));
        ASSERT_TRUE(listener.WaitForReport());
    }
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 50", "progress 100", "success"}));
    // The skipped content keeps its flags of 0 and is not given the bit the check adds.
    EXPECT_EQ(version->GetFolders()[0]->contents[1]->Flags(), 0);  // never went to the checker
}

// The listener pauses the worker from inside the first progress callback, on the worker's own
// thread. The worker must then wait before the next file and go on only after the test thread
// resumes it.
TEST(FullCheckThread, PauseHoldsTheWorkerAtTheNextFileUntilResumed) {
    TempDir tree;
    RefPtr<Game::IGameVersion> version = Describe(tree, {{"/", "a", "a"}, {"/", "b", "b"}, {"/", "c", "c"}});
    ASSERT_TRUE(version);
    RecordingChecker listener;
    auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener);
    listener.PauseOnFirstProgress(worker.get());
    ASSERT_TRUE(worker->Start(Wide(tree.Path())));
    ASSERT_TRUE(listener.WaitForEvents(1));
    // Held at the gate: nothing more arrives within a short bounded look.
    EXPECT_FALSE(listener.WaitForEvents(2, 100ms));
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 33"}));
    // Resuming from the test thread releases the worker, which reports the two remaining files and
    // the success.
    worker->SetPaused(false);
    ASSERT_TRUE(listener.WaitForReport());
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 33", "progress 66", "progress 100", "success"}));
}

// File a is deleted, so the first file is already damaged when the listener pauses the worker.
// Releasing the paused worker must end it with one failure that still lists the damage, and no
// further progress.
TEST(FullCheckThread, DestroyingAPausedWorkerEndsItWithOneReport) {
    TempDir tree;
    RefPtr<Game::IGameVersion> version = Describe(tree, {{"/", "a", "a"}, {"/", "b", "b"}});
    ASSERT_TRUE(version);
    std::filesystem::remove(tree / "a");
    RecordingChecker listener;
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener);
        listener.PauseOnFirstProgress(worker.get());
        ASSERT_TRUE(worker->Start(Wide(tree.Path())));
        ASSERT_TRUE(listener.WaitForEvents(1));
    }
    // What was found before the stop is still reported.
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 50", "failed"}));
    EXPECT_EQ(listener.Reports(), 1);
}

// The record of huge.pak is filled from 0x8001 zero bytes, yet its size says 3 GiB. A standalone
// checker first shows that a raised stop flag ends a hash of it at the first chunk; then releasing
// a worker while it reads the file must return within 2 s, and the file must not be listed as
// damaged.
TEST(FullCheckThread, StopInterruptsTheReadingOfALargeFile) {
    TempDir tree;
    // A sparse 3 GiB file: its quick digest matches zeros, so only the full hash reads it all.
    const std::uint64_t size = 3ull << 30;
    VersionWriter::Model model;
    model.version = "1";
    VersionWriter::FileEntry entry;
    VersionWriter::FillHashes("s", entry);
    entry.name = "small";
    model.folders.push_back({"/", {entry}});
    // The same entry is refilled: its hashes now come from the zeros and its size is set after.
    VersionWriter::FillHashes(std::string(0x8001, '\0'), entry);
    entry.name = "huge.pak";
    // 3ull << 30 is 3,221,225,472, below the 4,294,967,295 a uint32 can hold, so the cast keeps it
    // whole.
    entry.size = static_cast<std::uint32_t>(size);
    model.folders[0].files.push_back(entry);
    tree.WriteFile("small", "s");
    tree.WriteFile("huge.pak", "");
    // Extending the empty file makes it sparse, so every byte of it reads as zero.
    ASSERT_EQ(truncate((tree / "huge.pak").c_str(), static_cast<off_t>(size)), 0);
    RefPtr<Game::IGameVersion> version =
        ParseVersion(5, VersionWriter::Compose(model, 5, 1, SamplePrivateKey()), tree.Path());
    ASSERT_TRUE(version);

    // With the stop flag up, the checker gives up at its first chunk.
    std::atomic<bool> stop {true};
    RefPtr<Game::CRCChecker5> checker(new Game::CRCChecker5(Game::kCheckerBufferSize));
    checker->SetStopFlag(&stop);
    const auto& huge = version->GetFolders()[0]->contents[1];
    // Forcing the whole-file hash makes Check read the full 3 GiB rather than only the quick
    // digest.
    huge->AddFlags(Game::kCompareHash);
    // A result other than 0 means the check did not pass it: it stopped at the raised flag.
    EXPECT_NE(checker->Check(String(tree.Path().c_str()) + "/", huge.Get()), 0);

    RecordingChecker listener;
    std::chrono::steady_clock::duration stopTime {};
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener);
        ASSERT_TRUE(worker->Start(Wide(tree.Path())));
        // The one event is the progress 50 of the small file.
        ASSERT_TRUE(listener.WaitForEvents(1));  // now at, or reading, the large file
        const auto start = std::chrono::steady_clock::now();
        // Assigning null releases the worker; only the time that release takes is measured.
        worker = nullptr;
        stopTime = std::chrono::steady_clock::now() - start;
    }
    EXPECT_LT(stopTime, 2s);
    // The interrupted file was not checked, so it is not listed as damaged.
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 50", "success"}));
}

// The record names this test's own executable under its parent folder, written with backslashes,
// and with its name in upper case; its size of 1 does not match, and "not-a-module" does not
// exist. Both must be listed, and the rip must say that a loaded module is among them.
TEST(FullCheckThread, ADamagedModuleOfThisProcessSetsTheSystemFileFlag) {
    char exe[PATH_MAX];
    // realpath resolves links, so the folder names taken below are those of the real file.
    ASSERT_TRUE(realpath("/proc/self/exe", exe));
    const std::filesystem::path exePath(exe);
    // The game folder is two levels above the executable, so the record's folder is the
    // executable's own folder name.
    const std::string gameFolder = exePath.parent_path().parent_path().string() + "/";
    std::string upperName = exePath.filename().string();
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : upperName) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

    VersionWriter::Model model;
    model.version = "1";
    VersionWriter::FileEntry entry;
    entry.name = upperName;
    entry.size = 1;  // wrong on purpose
    model.folders.push_back({"\\" + exePath.parent_path().filename().string() + "\\", {entry}});
    entry.name = "not-a-module";
    model.folders.push_back({"/", {entry}});
    RefPtr<Game::IGameVersion> version = ParseVersion(5, VersionWriter::Compose(model, 5, 1, SamplePrivateKey()));
    ASSERT_TRUE(version);

    RecordingChecker listener;
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener);
        ASSERT_TRUE(worker->Start(Wide(gameFolder)));
        ASSERT_TRUE(listener.WaitForReport());
        const std::string relative = exePath.parent_path().filename().string() + "/" + exePath.filename().string();
        // The loaded-module question is answered for the path relative to the game folder, and not
        // for the bare file name.
        EXPECT_TRUE(worker->IsLoadedModule(String(relative.c_str())));
        EXPECT_FALSE(worker->IsLoadedModule(String(exePath.filename().string().c_str())));  // bare name: no
    }
    RefPtr<Rip> rip = listener.TakenRip();
    ASSERT_TRUE(rip);
    ASSERT_EQ(rip->entries.Size(), 2u);
    EXPECT_TRUE(rip->systemFile);
}

namespace {

// One run reduced to comparable values: the event list, each damaged entry as path, size and code,
// the system-file flag and the flags of every content.
struct Outcome {
    std::vector<std::string> events;
    std::vector<std::tuple<std::string, std::uint32_t, int>> damaged;
    bool systemFile = false;
    std::vector<int> flags;  // of every content afterwards
};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions that
// return void. The flags are read after the worker is released, so they include every bit the
// check added.
Outcome RunWholeCheck(const SpreadTree& tree, bool minimalSetOnly, unsigned threads) {
    RefPtr<Game::IGameVersion> version = tree.Version();
    RecordingChecker listener;
    {
        auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener, minimalSetOnly, threads);
        EXPECT_TRUE(worker->Start(Wide(tree.Tree().Path())));
        EXPECT_TRUE(listener.WaitForReport());
    }
    Outcome outcome;
    outcome.events = listener.Events();
    // After a success there is no rip, and damaged stays empty.
    if (RefPtr<Rip> rip = listener.TakenRip()) {
        for (const RipEntry& entry : rip->entries) outcome.damaged.emplace_back(Narrow(entry.path), entry.size, entry.code);
        outcome.systemFile = rip->systemFile;
    }
    for (const auto& folder : version->GetFolders()) {
        for (const auto& content : folder->contents) outcome.flags.push_back(content->Flags());
    }
    return outcome;
}

// Bytes this process has read through read calls so far.
std::uint64_t BytesRead() {
    // The rchar line of /proc/self/io counts every byte this process got through read calls,
    // whether or not it came from the page cache; 0 comes back when the line cannot be read.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// Waits, for at most bound, until the process has read more than bytes beyond from.
bool ReadsGoOnPast(std::uint64_t from, std::uint64_t bytes, std::chrono::milliseconds bound = 10s) {
    // Polls every 2 ms until the count grows by more than bytes, or the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (BytesRead() > from + bytes) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// /proc/self/task holds one entry per thread of this process; on an error the count found so far
// is returned.
std::size_t ThreadCount() {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error); !error && it != decltype(it)();
         it.increment(error)) {
        ++count;
    }
    return count;
}

}  // namespace

// A single-threaded run is the reference; runs with 2 and 8 hashing threads must give the same
// events in the same order, the same damaged entries, system-file flag and content flags. This
// holds both for every file and for the minimal set.
TEST(FullCheckThread, ParallelReportsAreThoseOfOneThread) {
    SpreadTree tree(5);
    for (bool minimalSetOnly : {false, true}) {
        SCOPED_TRACE(minimalSetOnly ? "minimal set only" : "every file");
        const Outcome reference = RunWholeCheck(tree, minimalSetOnly, 1);
        // One progress event per content and then the report, in both modes, so skipped contents
        // are counted too.
        ASSERT_EQ(reference.events.size(), static_cast<std::size_t>(tree.Version()->GetContentCount()) + 1);
        EXPECT_EQ(reference.events.back(), "failed");
        for (unsigned threads : {2u, 8u}) {
            const Outcome parallel = RunWholeCheck(tree, minimalSetOnly, threads);
            EXPECT_EQ(parallel.events, reference.events) << threads;
            EXPECT_EQ(parallel.damaged, reference.damaged) << threads;
            EXPECT_EQ(parallel.systemFile, reference.systemFile) << threads;
            EXPECT_EQ(parallel.flags, reference.flags) << threads;
        }
        // The minimal set skips some contents, so its damage list need not match the damage done.
        if (minimalSetOnly) continue;
        // The reference itself lists exactly the damage done, in list order.
        std::vector<std::pair<std::string, int>> listed;
        // The size is dropped because the tree's own list gives only path and code.
        for (const auto& [path, size, code] : reference.damaged) listed.push_back({path, code});
        EXPECT_EQ(listed, tree.Damaged());
    }
}

// After the small file, four threads read three sparse 2 GiB files. A pause must halt reading
// within 100 ms and report nothing; a resume must bring reading back; releasing the worker must
// end every thread within 1 s, report success and list none of the files cut short.
TEST(FullCheckThread, PauseAndStopInTheMiddleOfLargeFilesActWithinTheirBounds) {
    TempDir tree;
    // Three sparse 2 GiB files behind a small one: four threads are all in the middle
    // of a file for seconds. Their quick digests match zeros; nothing reads them whole.
    const std::uint64_t size = 2ull << 30;
    VersionWriter::Model model;
    model.version = "1";
    model.folders.push_back({"/", {ListedFile("first", "f")}});
    tree.WriteFile("first", "f");
    for (const char* name : {"huge1.pak", "huge2.pak", "huge3.pak"}) {
        // The record's digests come from 0x8001 zeros; 2ull << 30 is 2,147,483,648, which fits the
        // uint32 size.
        VersionWriter::FileEntry entry = ListedFile(name, std::string(0x8001, '\0'));
        entry.size = static_cast<std::uint32_t>(size);
        model.folders[0].files.push_back(entry);
        tree.WriteFile(name, "");
        ASSERT_EQ(truncate((tree / name).c_str(), static_cast<off_t>(size)), 0);
    }
    RefPtr<Game::IGameVersion> version =
        ParseVersion(5, VersionWriter::Compose(model, 5, 1, SamplePrivateKey()), tree.Path());
    ASSERT_TRUE(version);

    // The count is taken before the worker exists, so an equal count at the end shows its threads
    // are gone.
    const std::size_t threadsBefore = ThreadCount();
    RecordingChecker listener;
    auto worker = std::make_unique<FullCheckThread>(version.Get(), &listener, false, 4);
    ASSERT_TRUE(worker->Start(Wide(tree.Path())));
    ASSERT_TRUE(listener.WaitForEvents(1));
    // More than 16 << 20, that is 16,777,216, bytes read past this point show the threads are
    // inside the large files.
    ASSERT_TRUE(ReadsGoOnPast(BytesRead(), 16 << 20));

    // Within 100 ms every thread is held between two read chunks, and nothing is reported.
    worker->SetPaused(true);
    const auto paused = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(paused + 100ms);
    // The count is taken 100 ms after the pause, when every thread must already be held; growth
    // over the next 200 ms is then measured.
    const std::uint64_t held = BytesRead();
    std::this_thread::sleep_until(paused + 300ms);
    EXPECT_LT(BytesRead() - held, 64u << 10);  // what reading /proc/self/io itself counts
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 25"}));

    worker->SetPaused(false);
    EXPECT_TRUE(ReadsGoOnPast(BytesRead(), 16 << 20));

    // A stop ends every thread before the owner's release returns; the files cut short
    // are not listed.
    const auto stopping = std::chrono::steady_clock::now();
    worker = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
    // Every hashing thread has ended by the time the release returns.
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(listener.Events(), (std::vector<std::string> {"progress 25", "success"}));
}
