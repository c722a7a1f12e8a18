// One rule for every command that ends the work in progress. The launcher runs one main
// step at a time (the update road's, a check, a repair, a launcher download, a game
// step): a command that puts another step in its place ends what that step was doing,
// a download, a check or a repair. Such a command asks first (#stepConfirm), saying
// what stops and whether it goes on later; No leaves everything as it was; Yes tells
// the panel of the work that it stopped (its buttons come back) and sends the command
// with the argument "stop", the player's yes, without which the launcher ends nothing.
//
// Scripts whose work runs on a main step tell the rule about it:
//     Steps.own("check", { running: function () {...}, stopped: function () {...} });
// and send the commands that end work through it:
//     Steps.run("check", function (agreed) { App.send(PageCommand.FullCheckRun, agreed); }, undo);
// go runs at once when nothing runs, or after the yes with agreed "stop". The launcher
// asks too ("Steps.OnAskToStop": the code and the work) when work runs that the page
// did not know of: the same question then sends the command again with the yes, and
// No hands the script's undo the command it had sent.
var Steps = (function () {
    // The question's words by what the player asked for; the commands the launcher
    // names when it asks are told by the same names.
    var ACTIONS = {
        play: [PageCommand.GameSetReady],
        check: [PageCommand.FullCheckRun, PageCommand.ProgressiveFullCheckRun, PageCommand.ProgressiveMinimumCheckRun],
        quickcheck: [PageCommand.FastCheckRun],
        repair: [PageCommand.RipRequest, PageCommand.RepairGameVersion, PageCommand.RipDownload, PageCommand.RipApply],
        install: [PageCommand.PatchesApply],
        update: [PageCommand.VersionUpdate, PageCommand.CheckAttributesRun, PageCommand.PatchesRequest,
                 PageCommand.PatchesDownload],
        manual: [PageCommand.PatchesApplyManually],
        launcher: [PageCommand.NewLauncher, PageCommand.DownloadLauncher, PageCommand.LauncherUpdate],
        full: [PageCommand.FullDownload, PageCommand.FullDownloaded],
        future: [PageCommand.PatchesRequestFuture]
    };
    // Play keeps its own words about the road's update.
    var PLAY_TEXTS = { update: "game.ask.downloading", installable: "game.ask.downloaded" };

    var owners = [];
    var question = null;  // { action, kind, go }
    var undos = {};       // action -> undo of a command sent without the yes

    function element(id) { return document.getElementById(id); }

    // running(): the work runs now. stopped(): another step has ended it. only: the
    // actions that ask about it (all when absent).
    function own(kind, handlers) {
        owners.push({ kind: kind, running: handlers.running, stopped: handlers.stopped, only: handlers.only });
    }

    function runningKind(action) {
        for (var i = 0; i < owners.length; ++i) {
            var owner = owners[i];
            if (owner.only && owner.only.indexOf(action) < 0) continue;
            if (owner.running()) return owner.kind;
        }
        return "";
    }

    function tellStopped(kind) {
        owners.forEach(function (owner) {
            if (owner.kind === kind && owner.stopped) owner.stopped();
        });
    }

    function actionOf(code) {
        var found = "other";
        Object.keys(ACTIONS).forEach(function (action) {
            if (ACTIONS[action].indexOf(Number(code)) >= 0) found = action;
        });
        return found;
    }

    function asking() { return !element("stepConfirm").hidden; }

    function textKey(prefix, action, fallback) {
        var key = prefix + action;
        return Texts.get(key) !== key ? key : fallback;
    }

    function show(action, kind) {
        var playWords = action === "play" && PLAY_TEXTS[kind];
        element("stepConfirmTitle").setAttribute("data-text",
            playWords ? "game.ask.title" : textKey("steps.title.", action, "steps.title.other"));
        element("stepConfirmText").setAttribute("data-text",
            playWords || textKey("steps.stops.", kind, "steps.stops.other"));
        element("stepYes").setAttribute("data-text", textKey("steps.yes.", action, "steps.yes.other"));
        Texts.apply(element("stepConfirm"));
        element("stepConfirm").hidden = false;
        element("stepNo").focus();
    }

    function ask(action, kind, go) {
        // A newer question replaces one still open: the older command is dropped.
        if (question) decline();
        question = { action: action, kind: kind, go: go };
        show(action, kind);
    }

    function agree() {
        if (!question) return;
        var asked = question;
        question = null;
        element("stepConfirm").hidden = true;
        tellStopped(asked.kind);
        asked.go("stop");
    }

    function decline() {
        if (!question) return;
        var asked = question;
        question = null;
        element("stepConfirm").hidden = true;
        if (asked.undo) asked.undo();
    }

    // The command of action, which ends what runs: go(agreed) sends it.
    function run(action, go, undo) {
        var kind = runningKind(action);
        if (!kind) {
            undos[action] = undo || null;
            go(undefined);
            return;
        }
        ask(action, kind, go);
    }

    document.addEventListener("DOMContentLoaded", function () {
        element("stepYes").addEventListener("click", agree);
        element("stepNo").addEventListener("click", decline);
        // Escape closes the question as No does (Cancel comes with launcher.js, after this).
        Cancel.add(asking, decline);
    });

    App.module("Steps", {
        // The launcher ended nothing: it waits for the player's yes.
        OnAskToStop: function (code, kind) {
            var action = actionOf(code);
            var undo = undos[action];
            undos[action] = null;
            ask(action, kind, function (agreed) { App.send(code, agreed); });
            question.undo = undo;
        }
    });

    return { own: own, run: run, asking: asking };
})();
