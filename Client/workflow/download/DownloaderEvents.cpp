/*
 * Turns download notifications into named page events on the main window, each carrying its values
 * as wide-string arguments. Every public function builds an argument vector and hands it to Send,
 * which drops the event when there is no window. Numbers become decimal texts, and OnFileError
 * names its error through ErrorName.
 */
#include "workflow/download/DownloaderEvents.h"

#include <cinttypes>
#include <cstring>

#include "base/runtime/StrUtil.h"

namespace DownloaderEvents {
namespace {

// A null window means there is no page to tell, so the event is dropped and callers need not check
// first.
void Send(IMainWindow* window, const char16_t* name, const WideStringVector& arguments = WideStringVector()) {
    if (window) window->SendEventArgs(WideString(name), arguments);
}

// PRId64 gives the right format for a 64-bit value on each platform, so byte counts above 4 GiB
// keep all their digits.
WideString Decimal(std::int64_t value) { return StrUtil::FormatW("%" PRId64, value); }

}  // namespace

void OnChecking(IMainWindow* window) { Send(window, u"Downloader.OnChecking"); }

void OnConnecting(IMainWindow* window) { Send(window, u"Downloader.OnConnecting"); }

void OnProgress(IMainWindow* window, const TorrentProgress& progress, std::int64_t total) {
    WideStringVector arguments;
    // A negative percent is sent as "0" rather than being cast straight to unsigned, which would
    // turn -1 into a huge number.
    arguments.PushBack(StrUtil::FormatW("%u", static_cast<unsigned>(progress.percent < 0 ? 0 : progress.percent)));
    arguments.PushBack(Decimal(progress.totalDone));
    arguments.PushBack(Decimal(total));
    arguments.PushBack(StrUtil::FormatW("%d", progress.downloadRate));
    arguments.PushBack(Decimal(progress.uploadRate));
    arguments.PushBack(Decimal(progress.uploaded));
    Send(window, u"Downloader.OnProgress", arguments);
}

void OnPeersInfo(IMainWindow* window, const Vector<TorrentPeerInfo>& peers) {
    WideStringVector arguments;
    // Only the first kMaxPeers peers are sent, five texts each, so 30 peers give 100 arguments. An
    // empty list still sends the event, with no arguments.
    for (std::size_t i = 0; i < peers.Size() && i < kMaxPeers; ++i) {
        const TorrentPeerInfo& peer = peers[i];
        arguments.PushBack(peer.endpoint);
        arguments.PushBack(StrUtil::FormatW("%u", static_cast<unsigned>(peer.totalDownload)));
        arguments.PushBack(StrUtil::FormatW("%d", peer.downSpeed));
        arguments.PushBack(StrUtil::FormatW("%u", static_cast<unsigned>(peer.totalUpload)));
        arguments.PushBack(StrUtil::FormatW("%d", peer.upSpeed));
    }
    Send(window, u"Downloader.OnPeersInfo", arguments);
}

void OnPeersLost(IMainWindow* window) { Send(window, u"Downloader.OnPeersLost"); }

void OnDamagedData(IMainWindow* window) { Send(window, u"Downloader.OnDamagedData"); }

void OnSourcesFailed(IMainWindow* window, bool damaged) {
    WideStringVector arguments;
    arguments.PushBack(WideString(damaged ? u"1" : u"0"));
    Send(window, u"Downloader.OnSourcesFailed", arguments);
}

void OnDiskSpaceError(IMainWindow* window) { Send(window, u"Launcher.OnDiskSpaceError"); }

void OnFileError(IMainWindow* window, const String& folder, int code) {
    WideStringVector arguments;
    arguments.PushBack(WideString(folder));
    arguments.PushBack(WideString(ErrorName(code)));
    Send(window, u"Downloader.OnFileError", arguments);
}

}  // namespace DownloaderEvents

String ErrorName(int code) {
    // Code 0 is not looked up and prints as "0". A code the system has no name for gives null and
    // prints as its number, so 9999 gives "9999".
    const char* name = code != 0 ? ::strerrorname_np(code) : nullptr;
    return name ? String(name) : StrUtil::Format("%d", code);
}
