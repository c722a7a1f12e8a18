/*
 * Watches a folder tree with inotify on a background thread and keeps the latest batch of changed
 * names for the owner to fetch. The constructor opens a non-blocking inotify descriptor and an
 * eventfd, adds watches recursively, and starts Run only when at least one watch exists. Run polls
 * both descriptors and hands each read to HandleBatch, which maps watch descriptors back to
 * folder-relative names, watches new sub-folders, removes duplicates and publishes the batch under
 * lock_. The destructor signals the eventfd to end the thread before closing both descriptors.
 */
#include "base/vfs/FileNotifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "base/io/FindFiles.h"
#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"

namespace NVFS {

namespace {
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF;
}

FileNotifier::FileNotifier(const String& folder) : folder_(folder) {
    // When the folder is missing, no descriptor is opened and no thread starts, so FetchChanges
    // reports nothing.
    if (!Posix::IsFolder(folder.Std(), Posix::Links::Follow)) return;
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotify_ < 0 || stop_ < 0) return;
    Watch("");
    if (watches_.empty()) return;
    thread_ = std::thread([this] { Run(); });
}

FileNotifier::~FileNotifier() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // Retries only on EINTR; any written value makes the eventfd readable, which Run takes as
        // the stop signal.
        while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {}
        thread_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (stop_ >= 0) ::close(stop_);
}

// Adds a watch for the folder and, since early events inside a new folder can be
// missed, for every sub-folder already in it.
void FileNotifier::Watch(const String& relative) {
    String full(folder_);
    Path::EnsureTrailingSeparator(full, '/');
    full.Append(relative);
    const int wd = ::inotify_add_watch(inotify_, full.CStr(), kEvents | IN_ONLYDIR);
    if (wd < 0) return;
    // The value is the folder relative to folder_ with a trailing '/', and empty for the root.
    watches_[wd] = relative;
    for (FindFiles find(full + "*"); find.IsValid(); find.Next()) {
        if (find.IsDirectory()) Watch(relative + find.Name() + "/");
    }
}

void FileNotifier::Run() {
    alignas(inotify_event) char buffer[32768];
    pollfd fds[2] = {{stop_, POLLIN, 0}, {inotify_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop signal is tested before the inotify read, so shutdown wins when both
        // descriptors are ready.
        if (fds[0].revents) return;
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length <= 0) continue;
        HandleBatch(buffer, static_cast<std::size_t>(length));
    }
}

void FileNotifier::HandleBatch(const char* events, std::size_t length) {
    StringVector batch;
    bool overflow = false;
    // Records vary in length: a header followed by len name bytes. A record whose name runs past
    // the bytes read is skipped by the at > length test.
    for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) overflow = true;
        // A watch whose folder is gone is erased before the lookup, so its final event adds no
        // name.
        if (event->mask & IN_IGNORED) watches_.erase(event->wd);
        const auto folder = watches_.find(event->wd);
        if (folder == watches_.end() || event->len == 0 || at > length) continue;
        const String name = folder->second + event->name;
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) Watch(name + "/");
        bool seen = false;
        for (const String& known : batch) seen = seen || known.Equals(name);
        if (!seen) batch.PushBack(name);
    }
    if (batch.Empty() && !overflow) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Replaces any batch not yet fetched. An overflow with no names still sets changed_, so
    // FetchChanges then returns true and adds nothing.
    names_ = std::move(batch);
    changed_ = true;
}

bool FileNotifier::FetchChanges(StringVector& out) {
    std::lock_guard<std::mutex> guard(lock_);
    // The flag is cleared in the same step that tests it, so each batch is reported once.
    if (!changed_.exchange(false)) return false;
    for (const String& name : names_) out.PushBack(Path::Concat('/', name));
    return true;
}

}  // namespace NVFS
