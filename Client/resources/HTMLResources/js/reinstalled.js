// What follows a reinstall of the game. The reinstall leaves the launcher and the new
// description of the game, and a mark that the launcher removes only once a check of
// every file has passed. The update road's first step finds that mark:
// - "InitialCheck.OnReinstalled": the page goes straight to the full check and, when it
//   finds files missing or damaged, to the repair, which downloads them; once the repair
//   has put them in place the files are checked again, and when that check passes the
//   update road runs anew. A step that fails stops here: its panel says why and offers
//   its own way on, and the next start of the launcher goes the same way;
// - "InitialCheck.OnReinstallUnfinished": the reinstall was cut short, and its download
//   still holds the new launcher: "Finish the reinstall" starts that launcher in the
//   reinstall mode again (2702 "2"), which the road's first step takes while it is the
//   launcher's main one. A launcher that does not start is told under the button.
(function () {
    var following = false;  // from the mark to the check that passes
    var repaired = false;   // the one repair of that road has run
    var passed = false;     // a check passed: the mark, if it is still there, is the player's to clear
    var finishing = false;  // the new launcher was asked to start

    function element(id) { return document.getElementById(id); }

    function stop() { following = false; }

    function offerFinish(show) {
        element("roadFinishReinstall").hidden = !show;
        element("roadFinishReinstall").disabled = false;
        if (!show) element("roadFinishFailed").hidden = true;
    }

    document.addEventListener("DOMContentLoaded", function () {
        var finish = document.createElement("button");
        finish.id = "roadFinishReinstall";
        finish.type = "button";
        finish.hidden = true;
        finish.setAttribute("data-text", "reinstall.finish");
        finish.textContent = Texts.get("reinstall.finish");
        finish.addEventListener("click", function () {
            finish.disabled = true;
            finishing = true;
            element("roadFinishFailed").hidden = true;
            App.send(PageCommand.RunDownloadedLauncher, "2");
        });
        var failed = document.createElement("p");
        failed.id = "roadFinishFailed";
        failed.className = "hint";
        failed.hidden = true;
        failed.setAttribute("data-text", "reinstall.finish.failed");
        failed.textContent = Texts.get("reinstall.finish.failed");
        var actions = element("patchingActions");
        actions.insertBefore(finish, actions.firstChild);
        actions.parentNode.insertBefore(failed, actions.nextSibling);
    });

    App.module("InitialCheck", {
        OnReinstalled: function () {
            offerFinish(false);
            // A check of the files the game needs to start (the progressive edition while
            // the hub downloads) passes without taking the mark away: no second round.
            if (passed) return;
            following = true;
            repaired = false;
            FullCheck.run();
        },
        OnReinstallUnfinished: function () {
            offerFinish(true);
            // Asked to start, the new launcher did not: the launcher's log says why.
            element("roadFinishFailed").hidden = !finishing;
            finishing = false;
        },
        OnCheckRequest: function () { offerFinish(false); },
        OnReadyToUpdate: function () { offerFinish(false); }
    });

    // Another main step (a check the player started aside, a launcher download) ends the
    // road's: the reinstall cannot be finished from there.
    MainStep.replaced(function (by) { if (by !== "road") offerFinish(false); });

    App.module("FullCheck", {
        // The repair's own panel has just offered its button: the page takes it, once.
        OnComplete: function () {
            if (!following) return;
            if (repaired) {
                following = false;
                return;
            }
            repaired = true;
            element("repairRun").click();
        },
        OnSuccess: function () {
            if (!following) return;
            following = false;
            passed = true;
            UpdateRoad.update();
        },
        OnSystemCrash: stop,
        OnFailGameVersion: stop
    });

    App.module("Repair", {
        OnSuccess: function () { if (following) FullCheck.run(); },
        OnFail: stop,
        OnServerError: stop,
        OnLogicError: stop,
        OnSaveError: stop,
        OnError: stop,
        OnLauncherRepair: stop,
        OnUpdateFirst: stop
    });

    App.module("Launcher", { OnDiskSpaceError: stop });
    App.module("Game", { OnEpayCheck: stop });
    App.module("LauncherDownload", { OnStartTorrentDownload: stop });
})();
