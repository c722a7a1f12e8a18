// The fast check of the installed files against the description of the installed game:
// its button and its verdict in words. The launcher answers as soon as the check is
// done; without a readable description it sends nothing, so a check that stays
// unanswered is told as such after a while (a late verdict still replaces that text).
// The check is a main step of its own: it ends the work of the one before, and asks
// first (steps.js).
(function () {
    var kNoAnswerMs = 10000;
    var noAnswer = 0;

    function element(id) { return document.getElementById(id); }

    function showResult(key) {
        var result = element("fastCheckResult");
        result.setAttribute("data-text", key);
        result.textContent = Texts.get(key);
    }

    function finish(key) {
        window.clearTimeout(noAnswer);
        element("fastCheckRun").disabled = false;
        showResult(key);
    }

    var before = "";

    function run(agreed) {
        before = element("fastCheckResult").getAttribute("data-text") || "";
        element("fastCheckRun").disabled = true;
        showResult("fastcheck.running");
        window.clearTimeout(noAnswer);
        noAnswer = window.setTimeout(function () { finish("fastcheck.noanswer"); }, kNoAnswerMs);
        App.send(PageCommand.FastCheckRun, agreed);
    }

    // The launcher asked about work the page did not know of, and the player said no.
    function undo() {
        window.clearTimeout(noAnswer);
        element("fastCheckRun").disabled = false;
        showResult(before);
    }

    document.addEventListener("DOMContentLoaded", function () {
        element("fastCheckRun").addEventListener("click", function () { Steps.run("quickcheck", run, undo); });
    });

    // The full check looks at every file: what the quick check found before is out of
    // date, and no longer asks for attention.
    App.module("FullCheck", {
        OnStart: function () {
            if (element("fastCheckRun").disabled) return;
            showResult("");
            element("fastCheck").hidden = true;
        }
    });

    App.module("FastCheck", {
        OnSuccess: function () { finish("fastcheck.valid"); },
        // Which file failed is not told: the full check lists them.
        OnFail: function () { finish("fastcheck.damaged"); }
    });
})();
