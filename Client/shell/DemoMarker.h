#pragma once
// The demo installation and its marker file, in one owner. A demo holds only the files
// the game needs to start, and the marker "bin/demo.bin" below the game root says so.
// The player may fetch the full version, which takes the installation through:
//
//   Demo      --BeginFetch (10001): the marker becomes "demo.old"; the next run fetches--> Fetching
//   Fetching  --FetchCompleted (the full version's download is in): the marker goes-----> Full
//   Fetching  --CancelFetch (10002)--> Cancelled --EndRun: the partial download goes,
//                                                  an empty "demo.bin" again-----------> Demo
//
// The run's parameters hold the marker (AppParams::demo); the start finds its state
// (Find), and the page hears it as its number. UI thread only.
#include <string_view>

#include "base/runtime/String.h"

enum class DemoState { Full = 0, Demo = 1, Fetching = 2, Cancelled = 3 };

class DemoMarker {
public:
    DemoMarker() = default;
    // A marker at path in that state, as Find finds one.
    DemoMarker(DemoState state, const WideString& path) : state_(state), path_(path) {}

    // The state the marker at markerPath ("bin/demo.bin" below the game root) gives the
    // run: Demo while it is a regular file; otherwise Fetching while the same name with
    // the extension "old" is one, else Full, both with that second name as the path.
    static DemoMarker Find(const WideString& markerPath);

    DemoState State() const { return state_; }
    // The page's number of the state ("App.SetDemoState").
    int PageState() const { return static_cast<int>(state_); }
    // The marker's path; in any state but Demo, the one with the extension "old".
    const WideString& Path() const { return path_; }
    bool IsDemo() const { return state_ == DemoState::Demo; }
    // A demo does not download the patch files that only the full version has.
    bool WithholdsDemoPatches() const { return IsDemo(); }

    // 10001, in a demo whose marker is a regular file: the marker takes the extension
    // "old" (never over a file of that name), so that the next run fetches the full
    // version; this run stays a demo. False, changing nothing, otherwise.
    bool BeginFetch();
    // 10002, while fetching: the fetch is given up, and at the run's end (EndRun) the
    // installation becomes a demo again. False, changing nothing, otherwise.
    bool CancelFetch();
    // The full version's download starts while fetching: the marker, when it exists,
    // names the download's folder (the stem of the repair torrent's name, when it is a
    // plain name), which a cancelled fetch removes at the run's end.
    void NameDownload(const WideString& torrentName) const;
    // The full version's download is in while fetching: the marker goes, and the
    // installation is a full one. True when the state changed (the page is told).
    bool FetchCompleted();
    // The full version was moved into the game: the marker goes, if it is still there.
    void FullVersionInstalled() const;
    // The end of the run: after a cancelled fetch, the download the marker names and the
    // full version's folder in patchesDir go, the marker goes and an empty "demo.bin"
    // marks the demo again. Failures are ignored.
    void EndRun(const WideString& patchesDir);

private:
    DemoState state_ = DemoState::Full;
    WideString path_;
};

// The folder name a marker's contents give, or "" when they do not name exactly one
// plain folder inside the patches folder (a plain name, OutsideNames.h; invalid UTF-8
// names nothing either).
WideString DemoDownloadFolderName(std::string_view markerContents);

// The patches folder's subfolder the full version is downloaded into.
inline constexpr char16_t kFullVersionFolder[] = u"Full";

// Deletes the download folder patchesDir/<name> with everything in it, when it is a
// folder; a link there, or inside it, is deleted as a name, never followed. Failures
// are ignored.
void RemoveDownloadFolder(const WideString& patchesDir, const WideString& name);
