// The game start: the login fields (shown when the text table's "option.login" is
// "true"), the Play button and the start's progress and outcome. Play creates the
// game step (70), refreshes the payment updater when the edition has one
// ("option.epay", 770), then starts the game (700, "LOGIN<=>PASSWORD").
//
// While a demo fetches its full version (the demo state "2"), that download runs on
// the game step: Play then uses the step there and never makes a new one, as long as
// no other step has taken its place.
//
// The game step takes the main step's place and ends the work on it: Play asks first
// through the rule of steps.js while a download, a check or a repair runs, and also
// while the road's update waits for Install (the game then starts at its installed
// version). Cancel leaves everything as it was; "Play now" starts the game.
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

    var lastCode;

    function showState(key, code) {
        lastCode = code;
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

    // Play on the step that holds the full version's download ends nothing.
    function keepsStep() { return keepStep && stepMade; }

    function play() {
        // Enter in the password field, too, waits while Play cannot be pressed.
        if (starting || element("gamePlay").disabled || Steps.asking()) return;
        if (keepsStep()) begin();
        else Steps.run("play", begin, unbegin);
    }

    var before = { key: "", code: undefined };

    function begin(agreed) {
        var line = element("gameState");
        before = { key: line.getAttribute("data-text") || "", code: lastCode };
        starting = true;
        element("gamePlay").disabled = true;
        showState("game.preparing");
        if (keepsStep()) ready();
        else App.send(PageCommand.GameSetReady, agreed);
    }

    // The launcher asked about work the page did not know of, and the player said no.
    function unbegin() {
        starting = false;
        element("gamePlay").disabled = false;
        showState(before.key, before.code);
    }

    // The game step is there: refresh the payment updater first when the edition has one.
    function ready() {
        if (Texts.get("option.epay") === "true") App.send(PageCommand.GameStartEpayAutoupdate);
        else start();
    }

    function start() {
        if (!starting) return;
        var argument = loginShown() ? element("gameLoginName").value + "<=>" + element("gamePassword").value : "";
        App.send(PageCommand.GameRun, argument);
    }

    document.addEventListener("DOMContentLoaded", function () {
        element("gamePlay").addEventListener("click", play);
        element("gamePassword").addEventListener("keydown", function (event) {
            if (event.key === "Enter") play();
        });
    });

    App.onReady(function () { element("gameLogin").hidden = !loginShown(); });

    App.module("Locale", {
        // The table of the chosen locale may offer the fields or not.
        OnLoad: function () { element("gameLogin").hidden = !loginShown(); }
    });

    App.module("App", {
        SetDemoState: function (state) { keepStep = keepStep || state === "2"; }
    });

    // Another step took the game step's place: Play makes a new one.
    function stepGone() {
        stepMade = false;
        if (starting) finish(started ? "game.unwatched" : "");
    }
    MainStep.replaced(stepGone);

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
