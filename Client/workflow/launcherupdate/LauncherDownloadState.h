#pragma once
// The launcher download at the root's main-flow key: 2700 fetches the launcher's
// torrent, 2701 downloads its files into the torrent's folder, 2702 starts the new
// launcher there ("1": update, "2": reinstall) and closes the window, so that the new
// one can take over. One view serves both steps, so their timers count on. A download
// that does not end in the new launcher's start leaves nothing behind: its folder goes
// (through the checks of "/droptemp") when the download fails, starts over or the
// container ends.
//
// Nothing of the download starts before it has passed its check (DownloadedLauncherCheck.h),
// read on a thread of its own: a download that fails it is refused
// ("LauncherDownload.OnRefused"), its folder goes, and the window stays open.
#include <functional>
#include <string>

#include "shell/CheckedStart.h"
#include "shell/html/IMainWindow.h"
#include "workflow/SingleState.h"
#include "workflow/launcherupdate/LauncherDownloadFilesFunctor.h"
#include "workflow/launcherupdate/LauncherDownloadTorrentFunctor.h"
#include "workflow/launcherupdate/LauncherDownloadView.h"

struct LauncherDownloadSteps {
    std::function<RefPtr<LauncherDownloadTorrentFunctor>(LauncherDownloadView*)> torrentFetch;
    std::function<RefPtr<LauncherDownloadFilesFunctor>(LauncherDownloadView*, const WideString& torrentPath)>
        filesDownload;
    // The running launcher's executable: the game root is its folder's parent.
    std::function<std::string()> ownPath;

    // The run's update server, the player's torrent settings, /proc/self/exe.
    static LauncherDownloadSteps Default();
};

class LauncherDownloadState final : public SingleState {
public:
    explicit LauncherDownloadState(IMainWindow* window, LauncherDownloadSteps steps = LauncherDownloadSteps::Default());

    bool OnCommand(int code, const WideString& argument) override;

    bool StartTorrentFetch();
    bool StartFilesDownload();
    // Starts the new launcher after a finished download, with mode 1 or 2, once it has
    // passed its check, and ends the window; without a finished download or with
    // another mode nothing starts and the window ends at once. A refused download
    // keeps the window open.
    void RunDownloadedLauncher(const WideString& argument);

protected:
    bool StartsStep(int code) const override;

private:
    ~LauncherDownloadState() override;

    // Ends the current step and deletes the folder it downloaded into, unless the new
    // launcher runs from there.
    void EndDownload();
    void DeleteDownloadFolder(const WideString& torrentPath) const;

    // The files step reported a failure: the download ends, and its folder goes.
    void OnFilesFailed();
    void OnRefused();

    IMainWindow* window_;
    LauncherDownloadSteps steps_;
    RefPtr<LauncherDownloadView> view_;
    RefPtr<CheckedStart> launcherCheck_;
    bool launched_ = false;  // the new launcher was started from the download folder
};
