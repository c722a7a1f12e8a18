/*
 * Runs the full game check on one worker thread: Start keeps the folder and launches Run, which
 * lists the modules this process loaded from the game folder and then calls CheckFiles. CheckFiles
 * queues every checked content into a HashPool and reads the results back in the same
 * folder-and-content order, so one running index matches each result to its job. Damaged contents
 * go into a Rip, and the listener gets a percent after every content, then SetSuccess or
 * SetFailed. The gate is shared by the pool, the reporting loop and the destructor.
 */
#include "engine/checks/FullCheckThread.h"

#include <system_error>
#include <vector>

#include "base/runtime/StrUtil.h"
#include "engine/checks/HashPool.h"
#include "engine/checks/Rip.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "engine/gamedata/GameNames.h"
#include "engine/gamedata/GameVersion5.h"

namespace {

// A zero or negative total gives 100 instead of dividing by zero; for example, done 3 of total 8
// gives 37.5, which truncates to 37.
std::uint8_t Percent(int done, int total) {
    if (total <= 0) return 100;
    return static_cast<std::uint8_t>(static_cast<unsigned>(done * 100.0 / total));
}

}  // namespace

FullCheckThread::FullCheckThread(Game::IGameVersion* version, IChecker* listener, bool minimalSetOnly,
                                 unsigned threads)
    : version_(version), listener_(listener), minimalSetOnly_(minimalSetOnly), threads_(threads) {}

FullCheckThread::~FullCheckThread() {
    if (thread_.joinable()) {
        gate_.Stop();
        thread_.join();
    }
}

bool FullCheckThread::Start(const WideString& gameFolder) {
    // A null version or listener refuses the start, and a second call is refused because started_
    // is already set.
    if (started_ || !version_ || !listener_) return false;
    started_ = true;
    gameFolder_ = gameFolder;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void FullCheckThread::SetPaused(bool paused) { gate_.SetPaused(paused); }

bool FullCheckThread::WaitWhilePaused() { return gate_.Pass(); }

void FullCheckThread::ListLoadedModules() { modules_.List(String(gameFolder_)); }

bool FullCheckThread::IsChecked(const Game::GameFolder::Content& content) const {
    // Without minimalSetOnly_ every content is checked; with it, only contents whose flags carry
    // kMinimalSet are checked.
    return !minimalSetOnly_ || (content.Flags() & Game::kMinimalSet) != 0;
}

void FullCheckThread::CheckFiles(Rip& rip) {
    const String root(gameFolder_);
    const Game::FolderList& folders = version_->GetFolders();
    std::vector<Game::HashPool::Job> jobs;
    for (const RefPtr<Game::GameFolder>& folder : folders) {
        const String folderPath = root + folder->name;
        for (const RefPtr<Game::GameFolder::Content>& content : folder->contents) {
            // Every content that goes to the checker gets the hash comparison forced on.
            if (IsChecked(*content)) jobs.push_back({folderPath, content.Get(), true});
        }
    }
    // The threads end with the pool, before the last report.
    Game::HashPool pool(std::move(jobs), Game::CheckerOfFormat(Game::GameVersionFormat), &gate_, threads_);
    // The total is the version's content count, and done rises for every content, checked or not,
    // so skipped contents still move the progress.
    const int total = version_->GetContentCount();
    int done = 0;
    // The second walk goes over the same folders with the same IsChecked filter as the job list,
    // so the nth checked content meets result next == n.
    std::size_t next = 0;
    for (const RefPtr<Game::GameFolder>& folder : folders) {
        for (const RefPtr<Game::GameFolder::Content>& content : folder->contents) {
            if (!WaitWhilePaused()) return;
            if (IsChecked(*content)) {
                int code = Game::kCheckOk;
                // A false Result ends the check here, with no further progress reported.
                if (!pool.Result(next++, code)) return;
                if (code != Game::kCheckOk) {
                    const String relative = Game::RelativeGamePath(folder->name, content->name);
                    rip.Append(StrUtil::ToWide(relative), content->size, code, content.Get());
                    // Once any damaged file is one this process has loaded, systemFile stays true
                    // for the rest of the walk.
                    if (!rip.systemFile) rip.systemFile = IsLoadedModule(relative);
                }
            }
            listener_->SetProgress(Percent(++done, total));
        }
    }
}

void FullCheckThread::Run() {
    ListLoadedModules();
    RefPtr<Rip> rip(new Rip());
    // If the gate stops while paused before the first file, CheckFiles is skipped and the empty
    // rip reports success.
    if (WaitWhilePaused()) CheckFiles(*rip);
    // A stop before the end reports what was found so far.
    if (rip->entries.Empty()) {
        listener_->SetSuccess();
    } else {
        listener_->SetFailed(rip.Get());
    }
}
