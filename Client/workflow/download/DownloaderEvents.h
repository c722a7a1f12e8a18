#pragma once
// The page events that every download step shares ("Downloader." module and the
// disk-space error). Byte counts go to the page as whole decimal texts, 64-bit.
#include <cstdint>

#include "base/runtime/Vector.h"
#include "engine/torrent/TorrentProgress.h"
#include "shell/html/IMainWindow.h"

namespace DownloaderEvents {

// The peer report lists at most this many peers.
constexpr std::size_t kMaxPeers = 20;

void OnChecking(IMainWindow* window);
void OnConnecting(IMainWindow* window);
// percent, bytes done, total bytes, download rate, upload rate (bytes per second),
// bytes uploaded.
void OnProgress(IMainWindow* window, const TorrentProgress& progress, std::int64_t total);
// Five texts per peer, in list order: endpoint, downloaded, download speed, uploaded,
// upload speed; no arguments without peers.
void OnPeersInfo(IMainWindow* window, const Vector<TorrentPeerInfo>& peers);
void OnPeersLost(IMainWindow* window);
// A source sends damaged data; the download goes on with the others.
void OnDamagedData(IMainWindow* window);
// No source is left for the rest of the download: "1" when sources sent damaged data,
// else "0". The step's own failure event comes before it, with the way on.
void OnSourcesFailed(IMainWindow* window, bool damaged);
// "Launcher.OnDiskSpaceError".
void OnDiskSpaceError(IMainWindow* window);
// "Downloader.OnFileError": a file in folder could not be written or read for another
// cause than room; the page names the folder and the cause (ErrorName of code).
void OnFileError(IMainWindow* window, const String& folder, int code);

}  // namespace DownloaderEvents

// The system's name of an error number ("EROFS"), which the page and the log show; the
// number itself when the system names none, "0" for no error.
String ErrorName(int code);
