// The launcher's own update. At start the page asks the launcher whether it runs as a
// freshly downloaded copy (25): such a copy installs itself, and the page restarts into
// the installed one (26), which removes the download folder. When the update server
// asks for a newer launcher, the panel downloads it (2700, 2701) and starts it (2702)
// to update the launcher (mode "1"); a reinstall of the game downloads it the same way
// and starts it in its own mode ("2", LauncherUpdate.download). The download runs on a
// main step of its own, which ends the work of the one before: it asks first
// (steps.js). A step that takes its place ends the download, which starts anew.
var LauncherUpdate = (function () {
    var mode = "1";
    var retryCommand = null;
    var retryArgument;
    var removedDownload = false;
    var downloading = false;  // from the torrent's fetch to the files' end

    function element(id) { return document.getElementById(id); }

    // The status names its text by key, so a change of language re-renders it.
    function show(key, retry, argument) {
        var status = element("launcherUpdateStatus");
        status.setAttribute("data-text", key);
        status.textContent = Texts.get(key);
        element("launcherUpdate").hidden = false;
        retryCommand = retry === undefined ? null : retry;
        retryArgument = argument;
        element("launcherUpdateRetry").hidden = retryCommand === null;
        element("launcherUpdateDownload").hidden = true;
        Texts.errorCode(element("launcherUpdateCode"), "");
    }

    function busy(on) { element("launcherUpdate").classList.toggle("busy", on); }

    function showFiles(paths) { Texts.list(element("launcherUpdateFiles"), paths); }

    function showError(prefix, code) {
        var key = Texts.coded(prefix, code);
        downloading = false;
        busy(false);
        show(key, PageCommand.NewLauncher);
        Texts.errorCode(element("launcherUpdateCode"), code);
    }

    document.addEventListener("DOMContentLoaded", function () {
        element("launcherUpdateRetry").addEventListener("click", function () {
            if (retryCommand === null) return;
            var command = retryCommand;
            var argument = retryArgument;
            Steps.run("launcher", function (agreed) {
                showFiles([]);
                App.send(command, agreed === undefined ? argument : agreed);
            });
        });
        element("launcherUpdateDownload").addEventListener("click", function () { download("1"); });
    });

    // started runs once the download is asked for; undone when the launcher then asked
    // about work in progress and the player said no.
    function download(downloadMode, started, undone) {
        Steps.run("launcher", function (agreed) {
            mode = downloadMode;
            if (started) started();
            App.send(PageCommand.NewLauncher, agreed);
        }, undone);
    }

    // Another step took the download's place: it starts anew when tried again.
    function stopped() {
        if (!downloading) return;
        downloading = false;
        busy(false);
        show("launcherupdate.stopped", PageCommand.NewLauncher);
        if (Download.kind() === launcherKind()) Download.stop("download.stopped.anew");
    }

    function launcherKind() { return mode === "2" ? "reinstall" : "launcher"; }

    Steps.own("launcher", { running: function () { return downloading; }, stopped: stopped });
    App.module("Game", { OnEpayCheck: stopped });
    // MainStep and Layout come with launcher.js, after this script.
    document.addEventListener("DOMContentLoaded", function () {
        MainStep.replaced(function (by) { if (by !== "launcher") stopped(); });
        Layout.tones({ "launcherupdate.stopped": "warning", "download.stopped.anew": "warning" });
    });

    App.onReady(function () { App.send(PageCommand.LauncherUpdate); });

    App.module("LauncherUpdate", {
        OnNeedUpdate: function () {
            // This copy runs from its download folder only to install itself: the rest
            // of the page has nothing to offer here.
            document.body.classList.add("selfupdate");
            busy(true);
            show("launcherupdate.installing");
        },
        OnUpdated: function () {
            busy(true);
            show("launcherupdate.updated");
            App.send(PageCommand.RunNewLauncher);
        },
        OnNotUpdated: function () {
            busy(false);
            show("launcherupdate.failed", PageCommand.LauncherUpdate);
        },
        OnLockedFiles: function () {
            busy(false);
            show("launcherupdate.locked", PageCommand.LauncherUpdate);
            showFiles(Array.prototype.slice.call(arguments));
        },
        OnDeleteTempDir: function () { removedDownload = true; },
        OnNoNeedUpdate: function () {
            // Only the first start after a self-update has something to tell.
            if (removedDownload) show("launcherupdate.done");
        }
    });

    App.module("Patching", {
        OnUpdateLauncher: function () {
            show("launcherupdate.needed");
            element("launcherUpdateDownload").hidden = false;
        }
    });

    App.module("LauncherDownload", {
        OnStartTorrentDownload: function () {
            busy(true);
            show("launcherupdate.fetching");
            downloading = true;
        },
        OnFinishTorrentDownload: function () { App.send(PageCommand.DownloadLauncher); },
        // The download panel shows the files' download; this panel steps aside for it.
        OnStartFilesDownload: function () { element("launcherUpdate").hidden = true; },
        OnFinishFilesDownload: function () {
            downloading = false;
            App.send(PageCommand.RunDownloadedLauncher, mode);
        },
        // The server has not answered for a while: the fetch goes on, and Try again asks anew.
        OnSlowAnswer: function () { if (downloading) show("launcherupdate.slow", PageCommand.NewLauncher); },
        OnServerError: function (code) { showError("launcherupdate.network.", code); },
        OnLogicError: function (code) { showError("launcherupdate.server.", code); },
        OnTorrentError: function () {
            downloading = false;
            busy(false);
            show("launcherupdate.torrent", PageCommand.NewLauncher);
        },
        OnDownloadCompleteTimeout: function () {
            downloading = false;
            busy(false);
            show("launcherupdate.stuck", PageCommand.NewLauncher);
        },
        // The downloaded launcher is not what its signed description vouches for: it was
        // not started, and its download is gone.
        OnRefused: function () {
            downloading = false;
            busy(false);
            show("launcherupdate.refused", PageCommand.NewLauncher);
        }
    });

    // A download left without sources fails as a torrent error first, which offers to
    // start again; the shared event after it says why, here too.
    App.module("Downloader", {
        OnSourcesFailed: function (damaged) {
            if (element("launcherUpdateStatus").getAttribute("data-text") !== "launcherupdate.torrent") return;
            show(damaged === "1" ? "download.nosource.damaged" : "download.nosource", 2700);
        }
    });

    // A full disk is told by the shared event of every download; while the launcher
    // downloads it is this download's: it stopped, and starting again (2700) removes
    // what it left.
    App.module("Launcher", {
        OnDiskSpaceError: function () {
            if (!downloading) return;
            downloading = false;
            busy(false);
            show("launcherupdate.diskspace", PageCommand.NewLauncher);
        }
    });

    // A folder of the download cannot be written (the download panel says which and
    // why): once that is put right, starting again (2700) fetches anew.
    App.module("Downloader", {
        OnFileError: function () {
            if (!downloading) return;
            downloading = false;
            busy(false);
            show("launcherupdate.fileerror", PageCommand.NewLauncher);
        }
    });

    return { download: download, mode: function () { return mode; } };
})();
