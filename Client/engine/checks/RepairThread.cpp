#include "engine/checks/RepairThread.h"

#include <system_error>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "engine/checks/ListedPlacement.h"
#include "platform/names/OutsideNames.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/TreeDeletion.h"

namespace {

std::uint8_t Percent(std::size_t done, std::size_t total) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

}  // namespace

String ConfinedEntryPath(const WideString& path) {
    String relative = StrUtil::ToNarrow(path);
    Path::ReplaceChar(relative, '\\', '/');
    if (!OutsideNames::IsRelativePath(relative.View())) return String();
    return relative;
}

RepairThread::RepairThread(IRepairer* listener, RipPatch* job, DiskSpaceChecker::FreeBytes free)
    : listener_(listener), job_(job), free_(std::move(free)) {}

RepairThread::~RepairThread() {
    if (thread_.joinable()) {
        gate_.Stop();
        thread_.join();
    }
}

bool RepairThread::Start() {
    if (started_ || !listener_ || !job_ || !job_->GetRip()) return false;
    started_ = true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int RepairThread::PlaceFile(Game::PlacementOrder order, const String& target, std::uint32_t size) {
    for (;;) {
        if (!WaitWhilePaused()) return kGivenUp;
        order.kind = Game::PlacementKind::Move;
        Game::Placement placed = Game::PlaceListedFile(order);
        order.kind = Game::PlacementKind::Copy;
        for (int i = 0; i < kCopyTries && placed.outcome == Game::PlacementOutcome::Failed && WaitWhilePaused(); ++i)
            placed = Game::PlaceListedFile(order);
        switch (placed.outcome) {
        case Game::PlacementOutcome::Placed:
            return 0;
        case Game::PlacementOutcome::NoSource:
            return kBadDownload;
        // The repair torrent is not signed: what it brought goes in only as the version
        // file lists it. A stop that cut the reading short is no bad download.
        case Game::PlacementOutcome::NotListed:
            return WaitWhilePaused() ? kBadDownload : kGivenUp;
        // A link in the place of one of the target's folders is followed only when it is
        // the running user's or root's (a packs folder on another disk); anybody else's
        // fails the entry.
        case Game::PlacementOutcome::NoFolder:
            return kGivenUp;
        case Game::PlacementOutcome::Failed:
            break;
        }
        if (!WaitWhilePaused()) return kGivenUp;
        // Twice the size: the copy and the file it replaces may both be there for a while.
        const RefPtr<DiskSpaceChecker> space = DiskSpaceChecker::Create(WideString(target), free_);
        if (placed.error.IsNoSpace() || !space || !space->HasFreeSpace(2.0 * static_cast<double>(size)))
            return kNoDiskSpace;
        if (!listener_->AskLockedFile(WideString(placed.source), WideString(target))) return kGivenUp;
    }
}

int RepairThread::RepairEntry(RipEntry& entry, const String& gameFolder) {
    const String relative = ConfinedEntryPath(entry.path);
    if (relative.IsEmpty()) return kBadDownload;
    if (entry.size == 0) {
        // Nothing to download: the empty file is made in place. Its check code stays, as
        // the page shows what the check found.
        const Game::Placement made = Game::PlaceEmptyFile(gameFolder, relative);
        if (made.outcome == Game::PlacementOutcome::Placed) return 0;
        return made.outcome == Game::PlacementOutcome::Failed && made.error.IsNoSpace() ? kNoDiskSpace : kGivenUp;
    }
    Game::PlacementOrder order;
    order.source = Path::Join(String(job_->Folder()), relative);
    order.root = gameFolder;
    order.relative = relative;
    order.records = {entry.record.Get()};
    order.gate = &gate_;
    const int code = PlaceFile(order, Path::Join(gameFolder, relative), entry.size);
    if (code == 0) entry.code = 0;
    return code;
}

void RepairThread::Run() {
    Vector<RipEntry>& entries = job_->GetRip()->entries;
    const String gameFolder = StrUtil::ToNarrow(listener_->GetGameFolder());
    const std::size_t count = entries.Size();
    int code = 0;
    std::size_t i = 0;
    while (code == 0 && i < count && WaitWhilePaused()) {
        code = RepairEntry(entries[i], gameFolder);
        listener_->SetProgress(Percent(i, count));
        ++i;
    }
    // A stop before the last entry is no success.
    if (code == 0 && i < count) code = kGivenUp;
    // The folder's name comes with a trailing '/', which would resolve a link in its place.
    if (!job_->Folder().IsEmpty()) {
        const Posix::FileErrorOr<std::string> folder = Posix::CanonicalEntry(StrUtil::ToNarrow(job_->Folder()).Std());
        if (folder.Ok()) Posix::DeleteTree(*folder);
    }
    if (code != 0) {
        listener_->SetFailed(code);
    } else {
        listener_->SetSuccess();
    }
}
