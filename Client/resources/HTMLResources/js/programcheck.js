// A program of the game that the launcher did not start: before every start (the game,
// the payment updater, the game hub, the launcher itself) the launcher reads the
// program and compares it with the installed game's signed description, and one that
// differs is not started ("Launcher.OnProgramDiffers" with its name below the game
// folder). The panel names the files and offers the full check, whose repair puts the
// described file back.
(function () {
    function element(id) { return document.getElementById(id); }

    var files = [];

    function show() {
        var state = element("programCheckState");
        state.setAttribute("data-text", "programcheck.differs");
        state.textContent = Texts.get("programcheck.differs");
        Texts.list(element("programCheckFiles"), files);
        element("programCheck").hidden = false;
    }

    document.addEventListener("DOMContentLoaded", function () {
        element("programCheckRun").addEventListener("click", function () {
            files = [];
            element("programCheck").hidden = true;
            element("fullCheckRun").click();
        });
    });

    App.module("Launcher", {
        OnProgramDiffers: function (file) {
            if (files.indexOf(file) < 0) files.push(file);
            show();
        }
    });

    Layout.tones({ "programcheck.differs": "error" });
})();
