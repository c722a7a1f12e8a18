// The firewall dialog's page: it asks the launcher for the user's language
// (FirewallCommand.LocaleLoad), shows its texts in it, and answers with
// FirewallCommand.Accept (accept, or go on) or PageCommand.Exit (cancel).
(function () {
    document.addEventListener("DOMContentLoaded", function () {
        Texts.use("");
        Texts.apply();
        // A button's data-command names its command: the dialog's own (FirewallCommand),
        // else one that every page dialog takes (PageCommand).
        document.querySelectorAll("[data-command]").forEach(function (button) {
            var name = button.getAttribute("data-command");
            var own = Object.prototype.hasOwnProperty.call(FirewallCommand, name);
            button.addEventListener("click", function () { App.send(own ? FirewallCommand[name] : PageCommand[name]); });
        });
        document.addEventListener("contextmenu", function (event) { event.preventDefault(); });
        document.addEventListener("dragstart", function (event) { event.preventDefault(); });
        document.addEventListener("keydown", function (event) {
            if (event.key === "Escape") App.send(PageCommand.Exit);
        });
    });

    App.onReady(function () { App.send(FirewallCommand.LocaleLoad); });

    App.module("FWLocale", {
        OnLoad: function (locale) {
            Texts.use(locale);
            Texts.apply();
            document.getElementById("accept").focus();
        }
    });
})();
