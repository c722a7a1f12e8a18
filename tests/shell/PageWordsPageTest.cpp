// The words the real page shows in the real WebKitGTK, read in both languages after the
// launcher's events: what the file check found of each file (by its check code), the
// footer's status line following the current activity, sizes and speeds with the
// language's decimal mark and one unit spelling (also in the settings), the error code
// named in words (and renamed when the language changes), a finished check's bar in its
// outcome's colour, the speed-limit hint under the speeds, and the demo's offer naming
// the game as the language writes it. Skipped when no display can be had.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

#include "base/runtime/StrUtil.h"
#include "shell/SourcePageOnXvfb.h"

namespace {

constexpr int kBoundMs = 30000;
constexpr int kReport = 4343;

// "Test.Report" answers with command 4343: the step's name, then "key=value" lines.
constexpr char kProbeScript[] = R"JS(
(function () {
    function text(selector) {
        var element = document.querySelector(selector);
        return element ? element.textContent : "(none)";
    }
    function texts(selector) {
        return Array.prototype.map.call(document.querySelectorAll(selector), function (e) { return e.textContent; }).join(",");
    }
    App.module("Test", {
        Report: function (step) {
            var hint = document.querySelector("#prefsForm [data-text='prefs.limitHint']");
            var above = hint && hint.previousElementSibling;
            var lines = [
                step,
                "status=" + text("#status"),
                "damaged=" + texts("#damagedFiles li span"),
                "repaired=" + texts("#repairResults li span"),
                "checkBar=" + getComputedStyle(document.querySelector("#fullCheckProgress .fill")).backgroundColor,
                "sizes=" + text("#downloadSizes"),
                "speeds=" + text("#downloadSpeeds"),
                "limit=" + text("#prefsForm [data-text='prefs.limitActive']"),
                "code=" + text("#patchingCode"),
                "hintUnder=" + (above && above.querySelector("[name]") ? above.querySelector("[name]").name : "(none)"),
                "offer=" + text("#fullVersionState")
            ];
            App.send(4343, lines.join("\n"));
        }
    });
})();
)JS";

void Send(PageDialog& dialog, const char16_t* name, std::initializer_list<const char16_t*> arguments = {}) {
    dialog.View().SendEventArgs(WideString(name), Args(arguments));
}

using Report = std::map<std::string, std::string>;

Report Parse(const std::string& text) {
    Report report;
    std::size_t start = text.find('\n');
    report["step"] = text.substr(0, start);
    while (start != std::string::npos) {
        const std::size_t end = text.find('\n', start + 1);
        const std::string line = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        const std::size_t equals = line.find('=');
        report[line.substr(0, equals)] = line.substr(equals + 1);
        start = end;
    }
    return report;
}

// What each language shows.
struct Words {
    std::u16string locale, other;
    std::string ready, checking, damagedStatus, damaged, downloading, sizes, speeds, unit, errorStatus,
        code, otherCode, repaired, offer;
};

const Words kEnglish = {
    u"en", u"ru", "Ready", "File check…", "File check: needs attention",
    "(missing or unreadable),(size or content changed),(content changed)",
    "Downloading the update…", "6.8 MB of 100 MB", "↓ 50.0 KB/s  ↑ 0 B/s", "KB/s", "Game update: error",
    "(error 8)", "(ошибка 8)", "(repaired),(size or content changed)",
    "This is the demo of Brennic Online. The full version can be downloaded and installed here."};
const Words kRussian = {
    u"ru", u"en", "Готово", "Проверка файлов…", "Проверка файлов: требует внимания",
    "(отсутствует или не читается),(изменён размер или содержимое),(изменено содержимое)",
    "Загрузка обновления…", "6,8 МБ из 100 МБ", "↓ 50,0 КБ/с  ↑ 0 Б/с", "КБ/с", "Обновление игры: ошибка",
    "(ошибка 8)", "(error 8)", "(восстановлен),(изменён размер или содержимое)",
    "Это демоверсия игры «Бренник Онлайн». Полную версию можно скачать и установить здесь."};

constexpr char kGold[] = "rgb(201, 178, 124)";
constexpr char kAmber[] = "rgb(217, 164, 65)";
constexpr char kGreen[] = "rgb(127, 176, 105)";

using PageWords = SourcePageOnXvfb;

TEST_F(PageWords, EachLanguageShowsTrueLabelsItsOwnNumbersAndAStatusThatFollowsTheActivity) {
    ASSERT_TRUE(files->AddToStartPageHead("<script src=\"vfs://Test/probe.js\"></script>\n"));
    files->inlinePages["Test/probe.js"] = kProbeScript;

    for (const Words* words : {&kEnglish, &kRussian}) {
        const Words& w = *words;
        SCOPED_TRACE(StrUtil::ToNarrow(WideString(w.locale.c_str())).Std());
        std::map<std::string, Report> reports;
        PageDialog dialog(Toolkit(), &timers, "vfs://Launcher/res/launcher.htm", "");
        dialog.onCommand = [&](PageDialog& d, int code, const WideString& argument) {
            if (code == 10) {
                Send(d, u"Locale.OnLoad", {w.locale.c_str()});
                Send(d, u"Test.Report", {u"start"});
                // The road finds an update and downloads it.
                for (const char16_t* name : {u"InitialCheck.OnReadyToUpdate", u"CheckAttributes.OnStartChecking",
                                             u"CheckAttributes.OnSuccessChecking"})
                    Send(d, name);
                Send(d, u"Patching.OnRequest", {u"1.0.0"});
                Send(d, u"Patching.OnAnswer", {u"false", u"1.0.1"});
                Send(d, u"Patching.OnDownloadStart");
                Send(d, u"Downloader.OnProgress", {u"6", u"7130317", u"104857600", u"51200", u"0", u"0"});
                Send(d, u"Test.Report", {u"download"});
                Send(d, u"Downloader.OnProgress", {u"100", u"104857600", u"104857600", u"0", u"0", u"0"});
                Send(d, u"Patching.OnDownloadComplete");
                Send(d, u"FullCheck.OnStart");
                Send(d, u"FullCheck.OnProgress", {u"40"});
                Send(d, u"Test.Report", {u"checking"});
                // A missing file, one whose size or quick digest differs, one whose content differs.
                Send(d, u"FullCheck.OnProgress", {u"100"});
                Send(d, u"FullCheck.OnComplete", {u"data/world.map", u"3", u"3", u"0", u"data/textures.pak", u"4096",
                                                  u"4", u"1", u"Profiles/Launcher.cfg", u"52", u"5", u"2"});
                Send(d, u"Test.Report", {u"damaged"});
                // The repair leaves one file as it found it.
                Send(d, u"Repair.OnFail", {u"1", u"data/world.map", u"3", u"0", u"0", u"data/textures.pak", u"4096",
                                           u"4", u"1"});
                Send(d, u"Test.Report", {u"repaired"});
                Send(d, u"FullCheck.OnStart");
                Send(d, u"FullCheck.OnProgress", {u"100"});
                Send(d, u"FullCheck.OnSuccess");
                Send(d, u"Test.Report", {u"valid"});
                // The road, asked again, cannot reach the update server.
                Send(d, u"Patching.OnRequest", {u"1.0.0"});
                Send(d, u"Patching.OnServerError", {u"8"});
                Send(d, u"Test.Report", {u"error"});
                Send(d, u"App.SetDemoState", {u"1"});
                Send(d, u"Test.Report", {u"demo"});
                Send(d, u"Locale.OnLoad", {w.other.c_str()});
                Send(d, u"Test.Report", {u"switched"});
            }
            if (code == kReport) {
                const Report report = Parse(StrUtil::ToNarrow(argument).Std());
                reports[report.at("step")] = report;
                if (report.at("step") == "switched") d.EndDialog(2);
            }
        };
        EXPECT_EQ(RunBounded(dialog, kBoundMs), 2);
        ASSERT_EQ(reports.size(), 9u);

        EXPECT_EQ(reports["start"]["hintUnder"], "downLimitGameRun");
        EXPECT_TRUE(reports["start"]["limit"].ends_with(", " + w.unit)) << reports["start"]["limit"];
        EXPECT_EQ(reports["checking"]["status"], w.checking);
        EXPECT_EQ(reports["checking"]["checkBar"], kGold);
        EXPECT_EQ(reports["damaged"]["status"], w.damagedStatus);
        EXPECT_EQ(reports["damaged"]["damaged"], w.damaged);
        EXPECT_EQ(reports["damaged"]["checkBar"], kAmber);
        EXPECT_EQ(reports["repaired"]["repaired"], w.repaired);
        // Nothing runs and nothing is wrong.
        EXPECT_EQ(reports["valid"]["status"], w.ready);
        EXPECT_EQ(reports["valid"]["checkBar"], kGreen);
        EXPECT_EQ(reports["download"]["status"], w.downloading);
        EXPECT_EQ(reports["download"]["sizes"], w.sizes);
        EXPECT_EQ(reports["download"]["speeds"], w.speeds);
        EXPECT_NE(reports["download"]["speeds"].find(w.unit), std::string::npos);
        EXPECT_EQ(reports["error"]["status"], w.errorStatus);
        EXPECT_EQ(reports["error"]["code"], w.code);
        EXPECT_EQ(reports["demo"]["offer"], w.offer);
        // Another language renames the code and the activity.
        EXPECT_EQ(reports["switched"]["code"], w.otherCode);
        EXPECT_NE(reports["switched"]["status"], reports["demo"]["status"]);
    }
}

}  // namespace
