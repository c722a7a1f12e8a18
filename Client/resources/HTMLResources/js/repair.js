// The repair after a full check that found damaged files: "Repair" asks the server
// for the repair set (60), downloads the damaged files (600, shown by the download
// panel) and puts them in place (6000), each once the step before has reported; a
// locked game file is asked about in a dialog (800 try again; 8000 either skips the
// file or stops the repair: the repair ends there in both cases, and the page says
// which the player chose). A version file that cannot be read is fetched again (6),
// and the files are checked once more. A damaged file of the launcher itself is
// not repaired: the panel offers the reinstall of the game. The server's repair files
// are those of its newest version: a game behind it is updated first, through the
// update road's install when the update is downloaded, else its download. While a
// game the launcher started runs, the files are put in place once it has ended.
//
// The repair runs on the check's main step, which keeps the damaged files it found.
// A command that puts another step in its place ends the repair: it asks first
// (steps.js), and the panel then says that the repair stopped and offers Repair again.
// Once another step has taken the check's place, Repair (and the version file's
// repair) checks the files again first and goes on when the check has reported.
(function () {
    var phase = "";  // "", "request", "download", "moving", "version"
    var lockedAnswer = "";  // "", "skip" or "stop": how the last locked file was answered
    // The check's step, which the repair needs, is still the main one.
    var holdsMain = false;
    // What to go on with once the files have been checked again: "", "repair", "version".
    var afterCheck = "";
    var before = "";  // the status before a start the launcher asked about

    function element(id) { return document.getElementById(id); }

    function setStatus(key, failed) {
        var status = element("repairStatus");
        status.setAttribute("data-text", key);
        status.textContent = key ? Texts.get(key) : "";
        element("repair").classList.toggle("failed", !!failed);
    }

    function showButtons(repair, version, reinstall) {
        element("repairRun").hidden = !repair;
        element("repairVersion").hidden = !version;
        element("repairReinstall").hidden = !reinstall;
        element("repairUpdate").hidden = true;
        element("repairRun").disabled = false;
        element("repairVersion").disabled = false;
    }

    function busy() {
        element("repairRun").disabled = true;
        element("repairVersion").disabled = true;
        element("fullCheckRun").disabled = true;
    }

    function idle() {
        phase = "";
        element("fullCheckRun").disabled = false;
        element("repairRun").disabled = false;
        element("repairVersion").disabled = false;
    }

    // The files being put in place; the download has a panel of its own.
    function showProgress(percent) {
        var progress = element("repairProgress");
        progress.hidden = false;
        Progress.show(progress, percent);
    }

    // Four arguments per file: path, size, code (0 once repaired), index.
    function showResults(args) {
        var list = element("repairResults");
        list.textContent = "";
        for (var i = 0; i + 3 < args.length; i += 4) {
            var item = document.createElement("li");
            var outcome = document.createElement("span");
            var key = args[i + 2] === "0" ? "repair.file.0" : "fullcheck.code." + args[i + 2];
            outcome.setAttribute("data-text", key);
            outcome.textContent = Texts.get(key);
            outcome.className = args[i + 2] === "0" ? "repaired" : "";
            item.textContent = args[i] + " ";
            item.appendChild(outcome);
            list.appendChild(item);
        }
        list.hidden = list.children.length === 0;
        element("damagedFiles").hidden = true;
    }

    // While the repair runs, its lines take the place of the check's list, and the
    // download panel shows below them.
    function showRepairing(on) { document.body.classList.toggle("repairing", on); }

    function reset() {
        phase = "";
        showRepairing(false);
        element("repair").hidden = true;
        element("repairProgress").hidden = true;
        element("repairResults").hidden = true;
        element("repairLocked").hidden = true;
        setStatus("");
    }

    // The road ends here, failed or sent elsewhere first.
    function stop(key, failed) {
        setStatus(key, failed);
        element("repairProgress").hidden = true;
        // Without a download in view the check's list comes back, for another try.
        if (element("download").hidden) showRepairing(false);
        idle();
    }

    function fail(key) { stop(key, true); }

    function answerLocked(command, answer) {
        lockedAnswer = answer;
        element("repairLocked").hidden = true;
        App.send(command);
    }

    function startRepair(agreed) {
        before = element("repairStatus").getAttribute("data-text") || "";
        busy();
        phase = "request";
        lockedAnswer = "";
        element("repairResults").hidden = true;
        showRepairing(true);
        App.send(PageCommand.RipRequest, agreed);
    }

    function startVersionRepair(agreed) {
        before = element("repairStatus").getAttribute("data-text") || "";
        busy();
        phase = "version";
        App.send(PageCommand.RepairGameVersion, agreed);
    }

    // The launcher asked about work the page did not know of, and the player said no.
    function undoStart() {
        showRepairing(false);
        setStatus(before);
        idle();
    }

    // The check's list is gone with its step: the files are checked again first.
    function checkFirst(next, agreed) {
        afterCheck = next;
        FullCheck.start(agreed);
    }

    function repairOrCheck(next, start) {
        Steps.run("repair", function (agreed) {
            if (holdsMain) start(agreed);
            else checkFirst(next, agreed);
        }, undoStart);
    }

    // Another step has taken the check's place: a repair that ran on it stopped.
    function stepGone() {
        holdsMain = false;
        if (!phase) return;
        var was = phase;
        element("repairLocked").hidden = true;
        element("repairProgress").hidden = true;
        if (Download.kind() === "repair") Download.stop();
        showRepairing(false);
        setStatus("repair.stopped");
        showButtons(was !== "version", was === "version");
        idle();
    }

    // A step other than the check asked for takes its place: nothing follows it.
    function otherStep() {
        afterCheck = "";
        stepGone();
    }

    Steps.own("repair", { running: function () { return phase !== ""; }, stopped: stepGone });
    MainStep.replaced(function (by) {
        if (by === "check") stepGone();
        else otherStep();
    });
    App.module("Game", { OnEpayCheck: otherStep });
    App.module("FastCheck", { OnSuccess: otherStep, OnFail: otherStep });
    Layout.tones({ "repair.stopped": "warning", "repair.waitgame": "warning" });

    document.addEventListener("DOMContentLoaded", function () {
        element("repairRun").addEventListener("click", function () { repairOrCheck("repair", startRepair); });
        element("repairVersion").addEventListener("click", function () {
            repairOrCheck("version", startVersionRepair);
        });
        element("repairUpdate").addEventListener("click", function () {
            element("repairUpdate").disabled = true;
            if (UpdateRoad.downloaded()) UpdateRoad.install();
            else UpdateRoad.update();
        });
        element("repairRetry").addEventListener("click", function () {
            answerLocked(PageCommand.RepairLockRetry, "");
        });
        element("repairSkip").addEventListener("click", function () {
            answerLocked(PageCommand.RepairLockAbort, "skip");
        });
        element("repairAbort").addEventListener("click", function () {
            answerLocked(PageCommand.RepairLockAbort, "stop");
        });
    });

    // The check's own step: the repair's from now on. What was to follow it goes on.
    App.module("FullCheck", {
        OnStart: function () {
            reset();
            holdsMain = true;
        },
        OnComplete: function () {
            element("repair").hidden = false;
            showButtons(true, false);
            if (afterCheck === "repair") startRepair();
            afterCheck = "";
        },
        OnFailGameVersion: function () {
            reset();
            holdsMain = true;
            element("repair").hidden = false;
            showButtons(false, true);
            if (afterCheck === "version") startVersionRepair();
            afterCheck = "";
        },
        OnSuccess: function () { afterCheck = ""; },
        OnSystemCrash: function () { afterCheck = ""; }
    });

    App.module("Repair", {
        OnRequest: function () { setStatus(phase === "version" ? "" : "repair.asking"); },
        OnAnswer: function () {
            if (phase !== "request") return;
            phase = "download";
            App.send(PageCommand.RipDownload);
        },
        OnDownloadStart: function () { setStatus("repair.downloading"); },
        // Comes on every tick once the files are there: the first one moves them.
        OnDownloadComplete: function () {
            if (phase !== "download") return;
            phase = "moving";
            App.send(PageCommand.RipApply);
        },
        OnApply: function () {
            // The download is over: its panel makes room for the files' outcome.
            element("download").hidden = true;
            setStatus("repair.moving");
            showProgress(0);
        },
        // A game the launcher started runs: the moves wait for its end.
        OnWaitForGame: function () {
            element("download").hidden = true;
            element("repairProgress").hidden = true;
            setStatus("repair.waitgame");
        },
        OnProgress: function (percent) { showProgress(percent); },
        OnLockedFile: function (source, target) {
            element("repairLockedSource").textContent = source;
            element("repairLockedTarget").textContent = target;
            element("repairLocked").hidden = false;
            element("repairRetry").focus();
        },
        OnSuccess: function () {
            // The check's list of damaged files is out of date now: the repair's own
            // list says what became of each file.
            var checkResult = element("fullCheckResult");
            checkResult.setAttribute("data-text", "");
            checkResult.textContent = "";
            element("fullCheck").hidden = true;
            showProgress(100);
            setStatus("repair.success");
            showResults(Array.prototype.slice.call(arguments));
            showButtons(false, false);
            idle();
        },
        OnFail: function (code) {
            element("repairLocked").hidden = true;
            var key = "repair.fail." + code + (code === "2" && lockedAnswer === "skip" ? ".skipped" : "");
            setStatus(Texts.get(key) !== key ? key : "repair.fail.0", true);
            showResults(Array.prototype.slice.call(arguments, 1));
            showButtons(false, false);
            idle();
        },
        OnGameVersionRepaired: function () {
            setStatus("repair.versionrepaired");
            showButtons(false, false);
            idle();
            FullCheck.run();
        },
        // The server has not answered for a while: the request goes on, and the button
        // that started it asks anew.
        OnSlowAnswer: function () {
            if (phase !== "request" && phase !== "version") return;
            setStatus(phase === "request" ? "repair.slow" : "repair.slow.version");
            element(phase === "request" ? "repairRun" : "repairVersion").disabled = false;
        },
        OnServerError: function (code) { fail(Texts.coded("patching.network.", code)); },
        OnLogicError: function (code) { fail(Texts.coded("patching.server.", code)); },
        OnSaveError: function () { fail("repair.saveerror"); },
        // The download panel tells why the download failed; Repair tries again.
        OnError: function () { if (phase === "download") fail("repair.downloadfailed"); },
        OnLauncherRepair: function () {
            fail("repair.launcher");
            showButtons(false, false, true);
        },
        OnUpdateFirst: function () {
            var ready = UpdateRoad.downloaded();
            stop(ready ? "repair.updatefirst.ready" : "repair.updatefirst", false);
            showButtons(false, false, false);
            var update = element("repairUpdate");
            update.setAttribute("data-text", ready ? "patching.install" : "repair.update");
            update.textContent = Texts.get(update.getAttribute("data-text"));
            update.disabled = false;
            update.hidden = false;
        }
    });

    Layout.tones({ "repair.updatefirst": "warning", "repair.slow": "warning" });

    App.module("Launcher", {
        OnDiskSpaceError: function () {
            if (phase === "download") fail("");
        }
    });

    // The download panel names the folder and the cause; Repair tries again.
    App.module("Downloader", {
        OnFileError: function () {
            if (phase === "download") fail("repair.downloadfailed");
        }
    });
})();
