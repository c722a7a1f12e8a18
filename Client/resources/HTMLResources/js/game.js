// The game start: the login fields (shown when the text table's "option.login" is
// "true"), the Play button and the start's progress and outcome. Play creates the
// game step (70), refreshes the payment updater when the edition has one
// ("option.epay", 770), then starts the game (700, "LOGIN<=>PASSWORD").
//
// While a demo fetches its full version (the demo state "2"), that download runs on
// the game step: Play then uses the step there and never makes a new one.
//
// The game step takes the update road's place, and ends the road's download with it:
// while the road holds an update that downloads or waits for Install, Play asks first
// (#playConfirm). Cancel leaves everything as it was; "Play now" starts the game.
//
// The launcher tells when the game was started, not when it ends: the panel says no
// more than that. Play starts another game once the last start is told. A step that
// takes the game step's place before then ends the watch on the start: the panel says
// what is known, and Play can be pressed again.
(function () {
    var starting = false;
    // The game's process runs; whether it got going is still to be told.
    var started = false;
    var keepStep = false;
    var stepMade = false;

    function element(id) { return document.getElementById(id); }

    function showState(key, code) {
        var line = element("gameState");
        line.setAttribute("data-text", key);
        line.textContent = key ? Texts.get(key).replace("%s", code === undefined ? "" : code) : "";
    }

    function loginShown() { return Texts.get("option.login") === "true"; }

    function finish(key, code) {
        starting = false;
        started = false;
        element("gamePlay").disabled = false;
        showState(key, code);
    }

    function asking() { return !element("playConfirm").hidden; }

    function closeQuestion() { element("playConfirm").hidden = true; }

    function ask() {
        var text = element("playConfirmText");
        text.setAttribute("data-text", UpdateRoad.downloaded() ? "game.ask.downloaded" : "game.ask.downloading");
        Texts.apply(element("playConfirm"));
        element("playConfirm").hidden = false;
        element("playNo").focus();
    }

    function play() {
        // Enter in the password field, too, waits while Play cannot be pressed.
        if (starting || element("gamePlay").disabled || asking()) return;
        if (!(keepStep && stepMade) && UpdateRoad.holdsUpdate()) {
            ask();
            return;
        }
        begin();
    }

    function begin() {
        starting = true;
        element("gamePlay").disabled = true;
        showState("game.preparing");
        if (keepStep && stepMade) ready();
        else App.send(70);
    }

    // The game step is there: refresh the payment updater first when the edition has one.
    function ready() {
        if (Texts.get("option.epay") === "true") App.send(770);
        else start();
    }

    function start() {
        if (!starting) return;
        var argument = loginShown() ? element("gameLoginName").value + "<=>" + element("gamePassword").value : "";
        App.send(700, argument);
    }

    document.addEventListener("DOMContentLoaded", function () {
        element("gamePlay").addEventListener("click", play);
        element("gamePassword").addEventListener("keydown", function (event) {
            if (event.key === "Enter") play();
        });
        element("playYes").addEventListener("click", function () {
            if (!asking()) return;
            closeQuestion();
            if (!starting) begin();
        });
        element("playNo").addEventListener("click", closeQuestion);
    });
    Cancel.add(asking, closeQuestion);

    App.onReady(function () { element("gameLogin").hidden = !loginShown(); });

    App.module("Locale", {
        // The table of the chosen locale may offer the fields or not.
        OnLoad: function () { element("gameLogin").hidden = !loginShown(); }
    });

    App.module("App", {
        SetDemoState: function (state) { keepStep = keepStep || state === "2"; }
    });

    MainStep.replaced(function () {
        if (starting) finish(started ? "game.unwatched" : "");
    });

    App.module("Launcher", {
        SetLogin: function (login) { element("gameLoginName").value = login; }
    });

    App.module("Game", {
        OnEpayCheck: function () {
            stepMade = true;
            if (starting) ready();
        },
        OnReady: start,
        OnPreRun: function () {
            started = true;
            showState("game.starting");
        },
        OnRun: function () { finish("game.started"); },
        // -3: the game's program is not the one the game's signed description lists, and
        // it was not started (programcheck.js names it and offers the check).
        OnStartError: function (code) {
            var known = code === "-1" || code === "-2" || code === "-3";
            finish(known ? "game.error." + code : "game.error", code);
        }
    });
})();
