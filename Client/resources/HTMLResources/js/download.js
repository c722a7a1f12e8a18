// The download panel: one component for every download the launcher runs (the patches,
// the repair, the launcher's own files, the full version of a demo). Each download
// step opens it with its start event; the shared "Downloader." events then fill one
// progress bar, the downloaded and total sizes, the speeds, the peers and a peer
// table, and the state line (checking, connecting, peers lost, a source that sends
// damaged data, no source left for the rest, no room on the disk, a folder that cannot
// be written and why) with the time left while bytes flow. A download that has no
// source left is told by its step's failure event first, which offers the way on, and
// then by "Downloader.OnSourcesFailed", which says why.
// A download whose own events do not tell which it is (the full version runs as a
// repair download) is announced first: Download.expect("full").
//
// The patch road: once the update server has named the patches, they are downloaded
// (300).
var Download = (function () {
    var kMaxPeers = 20;
    var current = "";       // the kind of download in view, "" when none ran
    var stateKey = "";
    var stateLook = "";
    var stateValues = null;  // what the state's text names: { folder, cause }
    var lastProgress = null;
    var lastPeers = [];
    var expected = "";      // the kind the next repair download is
    var averageSpeed = 0;   // bytes per second, for the time left; 0: none known

    function element(id) { return document.getElementById(id); }

    // Byte counts come as decimal texts; a number is exact far past 4 GiB.
    function number(text) {
        var value = Number(text);
        return isFinite(value) && value > 0 ? value : 0;
    }

    function size(bytes) {
        var units = ["download.unit.b", "download.unit.kb", "download.unit.mb", "download.unit.gb", "download.unit.tb"];
        var value = bytes;
        var unit = 0;
        while (value >= 1024 && unit < units.length - 1) {
            value /= 1024;
            unit += 1;
        }
        var digits = unit === 0 || value >= 100 ? 0 : 1;
        return Texts.decimal(value, digits) + " " + Texts.get(units[unit]);
    }

    function speed(bytesPerSecond) { return size(bytesPerSecond) + Texts.get("download.persecond"); }

    // The speed the time left counts with: the engine's speed of each report (every 2 s),
    // averaged so that one quick or slow report does not throw the estimate about. A
    // speed that jumps by more than four times (a source came or went) starts the
    // average anew; without bytes flowing there is no estimate.
    var kSmoothing = 0.3;
    var kJump = 4;

    function followSpeed(speed) {
        if (!(speed > 0)) averageSpeed = 0;
        else if (!(averageSpeed > 0) || speed > averageSpeed * kJump || speed * kJump < averageSpeed) averageSpeed = speed;
        else averageSpeed += kSmoothing * (speed - averageSpeed);
    }

    // "12 min left", from the bytes still to come; "" while no estimate can be made.
    function timeLeft(p) {
        if (!(averageSpeed > 0) || !(p.total > p.done) || stateKey !== "download.downloading") return "";
        var seconds = (p.total - p.done) / averageSpeed;
        if (seconds < 60) return Texts.get("download.left.underminute");
        var minutes = Math.round(seconds / 60);
        if (minutes < 60) return fill(Texts.get("download.left.minutes"), { minutes: String(minutes) });
        if (minutes >= 24 * 60) return Texts.get("download.left.overday");
        return fill(Texts.get("download.left.hours"), { hours: String(Math.floor(minutes / 60)),
                                                        minutes: String(minutes % 60) });
    }

    function fill(template, values) {
        return template.replace(/\{(\w+)\}/g, function (all, name) {
            return Object.prototype.hasOwnProperty.call(values, name) ? values[name] : all;
        });
    }

    // A folder from the disk and the system's name of a cause ("EROFS"): shown as text.
    function stateText() {
        var text = Texts.get(stateKey);
        if (!stateValues) return text;
        var cause = Texts.get(Texts.coded("download.cause.", stateValues.cause)).replace("{code}", stateValues.cause);
        return fill(text, { folder: stateValues.folder, cause: cause });
    }

    function showState(key, look, values) {
        stateKey = key;
        stateLook = look || "";
        stateValues = values || null;
        var panel = element("download");
        ["lost", "failed", "done"].forEach(function (name) { panel.classList.toggle(name, name === stateLook); });
        var line = element("downloadState");
        line.setAttribute("data-text", key);
        line.textContent = stateText();
        element("downloadTimeLeft").textContent = lastProgress ? timeLeft(lastProgress) : "";
    }

    function render() {
        var panel = element("download");
        if (!current) return;
        element("downloadTitle").textContent = Texts.get("download.title." + current);
        if (stateKey) showState(stateKey, stateLook, stateValues);
        var p = lastProgress || { percent: 0, done: 0, total: 0, down: 0, up: 0, peers: 0 };
        Progress.show(panel, p.percent);
        element("downloadSizes").textContent =
            p.total > 0 ? fill(Texts.get("download.sizes"), { done: size(p.done), total: size(p.total) }) : "";
        element("downloadSpeeds").textContent =
            fill(Texts.get("download.speeds"), { down: speed(p.down), up: speed(p.up) });
        element("downloadPeers").textContent = fill(Texts.get("download.peers"), { count: String(lastPeers.length) });
        renderPeers();
    }

    // Endpoints come from the network: they are shown as text, never as markup.
    function renderPeers() {
        var body = element("downloadPeerRows");
        body.textContent = "";
        lastPeers.forEach(function (peer) {
            var row = document.createElement("tr");
            [peer.endpoint, size(peer.downloaded), speed(peer.down), size(peer.uploaded), speed(peer.up)]
                .forEach(function (text) {
                    var cell = document.createElement("td");
                    cell.textContent = text;
                    row.appendChild(cell);
                });
            body.appendChild(row);
        });
        element("downloadPeerTable").hidden = lastPeers.length === 0;
    }

    function begin(kind) {
        current = kind;
        lastProgress = null;
        lastPeers = [];
        averageSpeed = 0;
        element("download").hidden = false;
        showState("download.starting", "");
        render();
    }

    function update(key, look, values) {
        if (!current) return;
        showState(key, look, values);
    }

    function finish(key) {
        if (!current) return;
        if (lastProgress) {
            lastProgress.percent = 100;
            lastProgress.done = lastProgress.total;
            lastProgress.down = 0;
        }
        showState(key, "done");
        render();
    }

    function launcherKind() { return LauncherUpdate.mode() === "2" ? "reinstall" : "launcher"; }

    // The step that ran the download in view was replaced: what arrived stays shown, but
    // no byte flows and no source is connected any more. key: the state's words, when the
    // download does not go on from what arrived.
    function stop(key) {
        if (!current || stateLook === "done" || stateLook === "failed") return;
        if (lastProgress) {
            lastProgress.down = 0;
            lastProgress.up = 0;
        }
        lastPeers = [];
        showState(key || "download.stopped", "lost");
        render();
    }

    // A failed, stalled or stopped download is its owner's: once the owner asks the server
    // anew, what the panel tells is over, and it steps aside until the next download
    // begins (the footer no longer names it).
    function dismiss(kinds) {
        if (kinds.indexOf(current) < 0 || (stateLook !== "failed" && stateLook !== "lost")) return;
        current = "";
        stateKey = "";
        stateLook = "";
        stateValues = null;
        element("download").hidden = true;
    }

    // A failure before its download began (a torrent refused at the start) opens the
    // panel of that kind of download, so that the failure is told, not dropped.
    function fail(key, kind, values) {
        if (kind && (!current || stateLook === "done" || stateLook === "failed")) begin(kind);
        // A failed download receives nothing more.
        if (lastProgress) {
            lastProgress.down = 0;
            lastProgress.up = 0;
        }
        update(key, "failed", values);
        render();
    }

    App.module("Downloader", {
        OnChecking: function () { update("download.checking", ""); },
        OnConnecting: function () { update("download.connecting", ""); },
        OnPeersLost: function () { update("download.peerslost", "lost"); },
        OnDamagedData: function () { update("download.damaged", "lost"); },
        // "1" when the sources sent damaged data.
        OnSourcesFailed: function (damaged) {
            if (!current) begin("patch");
            update(damaged === "1" ? "download.nosource.damaged" : "download.nosource", "failed");
        },
        // percent, bytes done, total bytes, download and upload rates, bytes uploaded
        OnProgress: function (percent, done, total, down, up) {
            if (!current) begin("patch");
            lastProgress = { percent: percent, done: number(done), total: number(total),
                             down: number(down), up: number(up) };
            followSpeed(lastProgress.down);
            // A report after peers were lost, or after damaged data, says whether bytes
            // flow again.
            var waiting = stateKey === "download.peerslost" || stateKey === "download.damaged";
            if (number(down) > 0 || !waiting) showState("download.downloading", "");
            render();
        },
        // Five texts per peer: endpoint, downloaded, download speed, uploaded, upload speed.
        OnPeersInfo: function () {
            var args = Array.prototype.slice.call(arguments);
            lastPeers = [];
            for (var i = 0; i + 4 < args.length && lastPeers.length < kMaxPeers; i += 5) {
                lastPeers.push({ endpoint: args[i], downloaded: number(args[i + 1]), down: number(args[i + 2]),
                                 uploaded: number(args[i + 3]), up: number(args[i + 4]) });
            }
            render();
        }
    });

    App.module("Launcher", {
        OnDiskSpaceError: function () {
            if (!current) begin("patch");
            fail("download.diskspace");
        }
    });

    // A file of the download could not be written for another cause than room (a
    // read-only file system, a folder the launcher may not write): its folder and the
    // cause. The download stops; its owner offers to try again.
    App.module("Downloader", {
        OnFileError: function (folder, cause) {
            if (!current) begin("patch");
            fail("download.fileerror", "", { folder: folder || "", cause: cause || "" });
        }
    });

    App.module("Patching", {
        OnRequest: function () { dismiss(["patch"]); },
        OnAnswer: function (tooOld) {
            if (tooOld !== "true" && arguments.length > 1) App.send(PageCommand.PatchesDownload);
        },
        OnDownloadStart: function () { begin("patch"); },
        OnDownloadComplete: function () { finish("download.complete.patch"); },
        OnTorrentError: function () { fail("download.torrenterror", "patch"); },
        OnDownloadCompleteTimeout: function () { fail("download.timeout"); }
    });

    App.module("FuturePatch", { OnRequest: function () { dismiss(["future"]); } });

    App.module("Repair", {
        OnRequest: function () { dismiss(["repair", "full"]); },
        OnDownloadStart: function () {
            begin(expected || "repair");
            expected = "";
        },
        OnDownloadComplete: function () { finish("download.complete." + (current || "repair")); },
        OnError: function () { fail("download.error", expected || "repair"); }
    });

    App.module("LauncherDownload", {
        OnStartTorrentDownload: function () { dismiss(["launcher", "reinstall"]); },
        // The launcher for a reinstall of the game, or for its own update.
        OnStartFilesDownload: function () { begin(launcherKind()); },
        OnFinishFilesDownload: function () { finish("download.complete." + (current || "launcher")); },
        // Before the files' download the launcher's own panel tells it: the panel here
        // is then another download's.
        OnTorrentError: function () {
            if (current === launcherKind()) fail("download.torrenterror");
        },
        OnDownloadCompleteTimeout: function () { fail("download.timeout"); }
    });

    App.module("Locale", { OnLoad: function () { window.setTimeout(render, 0); } });

    Layout.tones({ "download.damaged": "warning", "download.nosource": "error" });

    return { begin: begin, finish: finish, fail: fail, stop: stop, expect: function (kind) { expected = kind; },
             kind: function () { return current; } };
})();
