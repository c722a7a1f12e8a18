// The update road as the page runs it: once the launcher answers, the initial check
// (80), then the attribute check (45), then the patch request (30), each with a status
// line that says in words how it went; a step that fails stops the road and can be
// tried again. After the server's answer the player can also patch from a folder
// (3001), and once the patches are downloaded install them (3000): the launcher then
// closes and the patch applier takes over. An installed version that no patch leads
// from offers the reinstall of the game.
//
// Trying again runs the failed step alone while the road's own step is still the
// launcher's main one (80 makes it; a game step, a check or a launcher download
// replaces it). Otherwise the road starts over at 80, which replaces a game step too:
// one that stood there before is made again (70) once the road has answered, unless
// updates are to be downloaded on the road's step.
//
// The install needs the road's own step, which holds the downloaded patches: once
// another step has replaced it, Install runs the road again (the patches on the disk
// are checked, not fetched again) and installs when the download is complete. While a
// game the launcher started runs, the install waits for its end and says so.
//
// A step that replaces the road's ends what runs on it: a step of the road, the
// download, an install that waits for the game. Commands that would end the download
// or the install ask first (the rule of steps.js; the road's short steps before the
// download are asked for anew at no cost); once it is ended, the panel says that it
// stopped, and Try again runs it anew (the download goes on from where it stopped,
// also at the next start). Play asks also while the road's update waits for Install.
//
// The road's first step looks at what earlier runs left: while the patcher still works
// on the game it says so and waits for its end; an installation that the patcher did
// not finish is told under the road, with the version the game stayed at and the
// patcher's log; after a reinstall the road stops there for the check and the repair
// (reinstalled.js).
//
// The road's lines and buttons are made here, inside the "patching" panel (and the
// manual patch among the update tools when the page has such a group), so that the
// page's layout stays free to place the panel. Other panels reach the road through
// UpdateRoad.
var UpdateRoad = (function () {
    // A step whose command the launcher could not take sends nothing at all.
    var kNoAnswerMs = 10000;

    var steps = [
        { id: "roadInitial", name: "road.initial", command: PageCommand.VersionUpdate },
        { id: "roadAttributes", name: "road.attributes", command: PageCommand.CheckAttributesRun },
        { id: "roadRequest", name: "road.request", command: PageCommand.PatchesRequest }
    ];
    var noAnswer = 0;
    // The step that Try again runs: the one that failed, or one whose server is slow.
    var failedStep = -1;
    // 80 made the road's step the main one and nothing has replaced it since.
    var roadHoldsMain = false;
    // A game step is the main one; a game step to make again once the road has answered.
    var gameStepHeld = false;
    var gameStepToRestore = false;
    // The road's patches are being downloaded, or are downloaded; the install waits
    // for the download's end.
    var downloading = false;
    var downloaded = false;
    var installWhenDownloaded = false;
    // The road's step that runs (its index), -1 for none.
    var stepRunning = -1;
    // The install was handed over and waits for the game to end.
    var waitingForGame = false;

    function element(id) { return document.getElementById(id); }

    function make(tag, id, textKey) {
        var node = document.createElement(tag);
        if (id) node.id = id;
        if (textKey) {
            node.setAttribute("data-text", textKey);
            node.textContent = Texts.get(textKey);
        }
        return node;
    }

    function button(id, textKey, onClick) {
        var node = make("button", id, textKey);
        node.type = "button";
        node.hidden = true;
        node.addEventListener("click", onClick);
        return node;
    }

    function buildMarkup() {
        var panel = element("patching");
        var road = make("ol", "updateRoad");
        steps.forEach(function (step) {
            var line = make("li", step.id);
            line.className = "waiting";
            line.appendChild(make("span", null, step.name)).className = "stepName";
            var state = line.appendChild(make("span"));
            state.className = "stepState";
            state.setAttribute("role", "status");
            // Names from the launcher (folders) go here, as text.
            line.appendChild(make("span")).className = "stepDetail";
            road.appendChild(line);
        });
        panel.insertBefore(road, panel.firstChild);
        // An installation the patcher did not finish: its words, and its log's path as text.
        var notice = make("p", "roadNotice");
        notice.hidden = true;
        notice.appendChild(make("span")).className = "noticeText";
        var log = notice.appendChild(make("span"));
        log.className = "noticeLog";
        log.appendChild(make("span", null, "road.unfinished.log"));
        log.appendChild(make("span")).className = "path";
        panel.insertBefore(notice, road.nextSibling);
        var actions = make("div", "patchingActions");
        var installButton = actions.appendChild(button("patchInstall", "patching.install", install));
        installButton.setAttribute("data-title", "patching.install.hint");
        installButton.title = Texts.get("patching.install.hint");
        actions.appendChild(button("roadRetry", "road.retry", retry));
        actions.appendChild(Reinstall.button("roadReinstall"));
        panel.appendChild(actions);
        // The manual patch is a tool: among the update tools when the page has them.
        var manual = button("patchManual", "patching.manual", function () {
            Steps.run("manual", function (agreed) { App.send(PageCommand.PatchesApplyManually, agreed); });
        });
        var tools = element("toolsUpdate");
        if (tools) {
            manual.className = "tool";
            tools.appendChild(manual);
        } else {
            actions.appendChild(manual);
        }
    }

    function line(index) { return element(steps[index].id); }

    // The line's state names its text by key, so a change of language re-renders it.
    function setStep(index, state, key, detail) {
        var node = line(index);
        node.className = state;
        var text = node.querySelector(".stepState");
        text.setAttribute("data-text", key);
        text.textContent = Texts.get(key);
        node.querySelector(".stepDetail").textContent = detail || "";
    }

    function clearGuard() {
        window.clearTimeout(noAnswer);
        noAnswer = 0;
    }

    // agreed: the player's yes to ending the work in progress, when asked.
    function runStep(index, agreed) {
        clearGuard();
        setStep(index, "running", "road.running");
        stepRunning = index;
        noAnswer = window.setTimeout(function () { fail(index, "road.noanswer"); }, kNoAnswerMs);
        if (index === 0) {
            roadHoldsMain = true;
            gameStepHeld = false;
        }
        App.send(steps[index].command, agreed);
    }

    // The road has answered: a game step that the road replaced comes back.
    function roadAnswered() {
        if (!gameStepToRestore) return;
        gameStepToRestore = false;
        App.send(PageCommand.GameSetReady);
    }

    // Told by the step itself: no more guard for it.
    function answered(index, key) {
        clearGuard();
        setStep(index, "running", key);
    }

    function done(index, key) {
        clearGuard();
        stepRunning = -1;
        setStep(index, "done", key);
        // A step told as slow has answered after all.
        if (failedStep === index) {
            failedStep = -1;
            element("roadRetry").hidden = true;
        }
    }

    // The update server has not answered for a while: the step goes on waiting, and
    // Try again asks anew.
    function slow(index) {
        if (line(index).className !== "running") return;
        setStep(index, "running", "road.slow");
        failedStep = index;
        element("roadRetry").hidden = false;
    }

    function fail(index, key, detail) {
        clearGuard();
        stepRunning = -1;
        installWhenDownloaded = false;
        setStep(index, "failed", key, detail);
        failedStep = index;
        element("roadRetry").hidden = false;
        roadAnswered();
    }

    // The version the game stayed at ("" when its description cannot be read) and the
    // patcher's log ("" when it left none); null hides the notice.
    var unfinished = null;

    function showNotice() {
        var notice = element("roadNotice");
        notice.hidden = !unfinished;
        if (!unfinished) return;
        notice.querySelector(".noticeText").textContent = unfinished.version
            ? Texts.get("road.unfinished").replace("{version}", unfinished.version)
            : Texts.get("road.unfinished.noversion");
        notice.querySelector(".noticeLog").hidden = !unfinished.log;
        notice.querySelector(".path").textContent = unfinished.log;
    }

    function startRoad(agreed) {
        unfinished = null;
        showNotice();
        element("patching").hidden = false;
        // What the road said before is over: the footer follows the road that runs.
        showStatus("");
        element("roadRetry").hidden = true;
        element("patchInstall").hidden = true;
        element("patchManual").hidden = true;
        element("roadReinstall").hidden = true;
        failedStep = -1;
        downloading = false;
        downloaded = false;
        installWhenDownloaded = false;
        waitingForGame = false;
        for (var i = 0; i < steps.length; ++i) setStep(i, "waiting", "road.waiting");
        runStep(0, agreed);
    }

    function retry() {
        Steps.run("update", function (agreed) {
            if (roadHoldsMain && failedStep > 0) {
                element("roadRetry").hidden = true;
                element("roadReinstall").hidden = true;
                showStatus("");
                for (var i = failedStep; i < steps.length; ++i) setStep(i, "waiting", "road.waiting");
                runStep(failedStep, agreed);
                return;
            }
            restartRoad(agreed);
        });
    }

    function restartRoad(agreed) {
        gameStepToRestore = gameStepToRestore || gameStepHeld;
        startRoad(agreed);
    }

    // Another main step replaces the road's own, and ends what runs on it: a step of the
    // road, the download, or the install that waits for the game.
    function mainStepReplaced() {
        var held = roadHoldsMain;
        roadHoldsMain = false;
        // A patch from a folder waits on a road's step that the page did not start.
        if (waitingForGame) {
            waitingForGame = false;
            showStatus("patching.install.stopped");
            element("patchInstall").disabled = false;
        }
        if (!held) return;
        if (stepRunning >= 0) {
            var index = stepRunning;
            clearGuard();
            stepRunning = -1;
            finish();
            // The game step it was to make again would take the new step's place.
            gameStepToRestore = false;
            setStep(index, "failed", "road.stopped");
            showStatus("patching.checkstopped");
            failedStep = index;
            element("roadRetry").hidden = false;
        }
        if (downloading) {
            downloading = false;
            setStep(2, "failed", "road.request.stopped");
            showStatus("patching.stopped");
            failedStep = 2;
            element("roadRetry").hidden = false;
            Download.stop();
        }
    }

    function install() {
        if (!roadHoldsMain) {
            Steps.run("install", function (agreed) {
                restartRoad(agreed);
                installWhenDownloaded = true;
            });
            return;
        }
        var installButton = element("patchInstall");
        installButton.disabled = true;
        showStatus("patching.installing");
        App.send(PageCommand.PatchesApply);
    }

    // The status names its text by key, so a change of language re-renders it.
    function showStatus(key) {
        var status = element("patchingStatus");
        status.setAttribute("data-text", key);
        status.textContent = Texts.get(key);
        Texts.errorCode(element("patchingCode"), "");
    }

    function showVersion(id, version) {
        element(id).textContent = version || "";
        element(id).parentNode.hidden = !version;
    }

    function showChain(versions) { Texts.list(element("patchChain"), versions); }

    // A code without a text of its own still says which it was.
    function showError(prefix, code) {
        var key = Texts.coded(prefix, code);
        showStatus(key);
        Texts.errorCode(element("patchingCode"), code);
    }

    function finish() {
        element("patching").classList.remove("busy");
    }

    // The download panel tells why; Try again asks for the patches anew.
    function downloadFailed() {
        downloading = false;
        fail(2, "road.request.download");
    }

    document.addEventListener("DOMContentLoaded", buildMarkup);

    App.module("Game", {
        OnEpayCheck: function () {
            mainStepReplaced();
            gameStepHeld = true;
        }
    });
    MainStep.replaced(function (by) { if (by !== "road") mainStepReplaced(); });
    Steps.own("update", { running: function () { return roadHoldsMain && downloading; }, stopped: mainStepReplaced });
    Steps.own("install", { running: function () { return waitingForGame; }, stopped: mainStepReplaced });
    // Nothing is lost when another step takes the road's place once the update is
    // downloaded (Install runs the road again), but the game would start without it.
    Steps.own("installable", {
        only: ["play"],
        running: function () { return roadHoldsMain && downloaded; },
        stopped: mainStepReplaced
    });

    App.onReady(function () { startRoad(); });
    Layout.tones({ "road.request.download": "error", "road.request.stopped": "warning", "patching.stopped": "warning",
                   "road.stopped": "warning", "patching.checkstopped": "warning", "patching.waitgame": "warning",
                   "patching.install.stopped": "warning", "road.slow": "warning",
                   "patching.refused.": "error", "patching.applyrefused": "error" });

    Layout.tones({ "road.initial.inprogress": "busy", "road.initial.reinstalled": "ok",
                   "road.initial.reinstallunfinished": "warning", "road.initial.stopped": "warning" });
    // The notice's words follow the language.
    App.module("Locale", { OnLoad: function () { if (element("roadNotice")) showNotice(); } });

    App.module("InitialCheck", {
        OnCheckRequest: function () { answered(0, "road.initial.checking"); },
        // The patcher holds the game: the step waits for it, however long it takes.
        OnInstallInProgress: function () { answered(0, "road.initial.inprogress"); },
        OnUnfinishedInstall: function (version, log) {
            unfinished = { version: version || "", log: log || "" };
            showNotice();
        },
        // The road stops here: the game's files are checked and downloaded first.
        OnReinstalled: function () {
            done(0, "road.initial.reinstalled");
            roadAnswered();
        },
        OnReinstallUnfinished: function () { fail(0, "road.initial.reinstallunfinished"); },
        OnReadyToUpdate: function () {
            // The road goes on, whatever the patcher left: the notice below tells of it.
            if (unfinished) {
                clearGuard();
                setStep(0, "failed", "road.initial.stopped");
            } else {
                done(0, "road.initial.none");
            }
            runStep(1);
        },
        OnNeedRepair: function () { fail(0, "road.initial.repair"); },
        OnSlowAnswer: function () { slow(0); }
    });

    App.module("CheckAttributes", {
        OnStartChecking: function () { answered(1, "road.attributes.running"); },
        OnSuccessChecking: function () {
            done(1, "road.attributes.done");
            runStep(2);
        },
        // Up to three folders whose files stay read-only.
        OnFailedChecking_ResetAttrError: function () {
            fail(1, "road.attributes.readonly", Array.prototype.slice.call(arguments).join(", "));
        },
        OnFailedChecking_UnknownError: function () { fail(1, "road.attributes.unknown"); }
    });

    App.module("Patching", {
        OnRequest: function (installed) {
            answered(2, "road.request.asking");
            element("patching").classList.add("busy");
            showVersion("installedVersion", installed);
            showVersion("announcedVersion", "");
            showChain([]);
            showStatus("patching.asking");
        },
        // The too-old flag, then the version each patch leads to; the last one is
        // the version the server announces.
        OnAnswer: function (tooOld) {
            var versions = Array.prototype.slice.call(arguments, 1);
            finish();
            showVersion("announcedVersion", versions[versions.length - 1]);
            showChain(versions);
            if (tooOld === "true") {
                fail(2, "road.request.tooold");
                showStatus("patching.tooold");
                element("roadReinstall").hidden = false;
                return;
            }
            done(2, "road.request.updates");
            showStatus("patching.chain");
            element("patchManual").hidden = false;
            // The download that follows needs the road's step: no game step in its place.
            gameStepToRestore = false;
            downloading = versions.length > 0;
        },
        OnResponse: function (futureOnOffer) {
            finish();
            done(2, "road.request.uptodate");
            showStatus(futureOnOffer === "true" ? "patching.future" : "patching.uptodate");
            roadAnswered();
        },
        OnUpdateLauncher: function () {
            finish();
            done(2, "road.request.launcher");
            showStatus("patching.launcher");
            roadAnswered();
        },
        OnSlowAnswer: function () { slow(2); },
        OnServerError: function (code) {
            finish();
            fail(2, "road.request.failed");
            showError("patching.network.", code);
        },
        OnLogicError: function (code) {
            finish();
            fail(2, "road.request.failed");
            showError("patching.server.", code);
            // No patch leads from the installed version.
            element("roadReinstall").hidden = code !== "-2";
        },
        // Every patch of the chain is on disk: they can be installed.
        OnDownloadComplete: function () {
            downloading = false;
            downloaded = true;
            var installButton = element("patchInstall");
            installButton.hidden = false;
            installButton.disabled = false;
            showStatus("patching.downloaded");
            if (installWhenDownloaded) {
                installWhenDownloaded = false;
                install();
            }
        },
        // The road's download cannot start or go on: the patches are asked for again.
        // With what was refused ("version", "chain", "applier"), the patches arrived but
        // are not what the signed version files vouch for: nothing is installed.
        OnTorrentError: function (refused) {
            downloadFailed();
            if (refused) showStatus("patching.refused." + refused);
        },
        // The launcher stays open: the applier or the plan could not be put in place, or
        // ("applier") the applier is not the one the signed version files list.
        OnApplyFailed: function (refused) {
            waitingForGame = false;
            element("patchInstall").disabled = false;
            showStatus(refused === "applier" ? "patching.applyrefused" : "patching.applyfailed");
        },
        // A game the launcher started runs: the hand-over comes once it has ended.
        OnWaitForGame: function () {
            waitingForGame = true;
            element("patchInstall").disabled = true;
            showStatus("patching.waitgame");
        }
    });
    // A folder of the road's download cannot be written: once that is put right, Try again.
    App.module("Downloader", {
        OnFileError: function () { if (downloading) downloadFailed(); }
    });

    // The repair and other panels: whether the update waits to be installed, its install,
    // and the road run again to fetch it.
    return { downloaded: function () { return downloaded; }, install: install,
             update: function () { Steps.run("update", restartRoad); } };
})();
