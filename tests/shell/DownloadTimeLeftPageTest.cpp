// The download panel's time left in the real page in the real WebKitGTK, on a private
// Xvfb: the engine's reports of one download (bytes done, total, speed), as the launcher
// sends them, and the time left the panel then shows, in both languages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/runtime/StrUtil.h"
#include "shell/SourcePageOnXvfb.h"

using DownloadTimeLeftPage = SourcePageOnXvfb;

// One download's reports (done, total, speed; bytes), then the time left the panel shows.
TEST_F(DownloadTimeLeftPage, TheTimeLeftFollowsTheSpeedOverTheReportsAndIsGoneWithoutOne) {
    // kMiB is 64-bit, so every size built from it, up to the 100000 MiB case, is computed without
    // overflow.
    constexpr std::int64_t kMiB = 1 << 20;
    struct Report {
        std::int64_t done, total, speed;
    };
    // Each case runs from its own Patching.OnDownloadStart; english and russian are the whole text
    // of downloadTimeLeft afterwards, and an empty string means no time left is shown.
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::string english, russian;
        const char16_t* then = nullptr;  // an event after the reports
    };
    // Worked numbers: steady leaves 600 MiB at 1 MiB/s, 600 s = 10 min; averaged fits 1 + (2 − 1)
    // / 3 = 4/3 MiB/s, so 1200 MiB takes 900 s = 15 min; the jump from 100 KiB/s to 10 MiB/s
    // counts 10 MiB/s alone, 120 s = 2 min; flowing again is 1200 / 4 = 300 s; 8400 s is 2 h 20
    // min and 8400 MiB is past 4096 MiB; 100000 s is past the 86400 of a day.
    const std::vector<Case> cases = {
        {"steady", {{40 * kMiB, 640 * kMiB, kMiB}, {42 * kMiB, 640 * kMiB, kMiB}}, "10 min left", "осталось 10 мин"},
        {"averaged: one quick report moves it by a third",
         {{0, 1200 * kMiB, kMiB}, {0, 1200 * kMiB, 2 * kMiB}}, "15 min left", "осталось 15 мин"},
        {"a jump of more than four times starts anew",
         {{0, 1200 * kMiB, 100 * 1024}, {0, 1200 * kMiB, 10 * kMiB}}, "2 min left", "осталось 2 мин"},
        {"no bytes flow", {{40 * kMiB, 640 * kMiB, kMiB}, {40 * kMiB, 640 * kMiB, 0}}, "", ""},
        {"flowing again: only the new speed counts",
         {{0, 1200 * kMiB, 10 * kMiB}, {0, 1200 * kMiB, 0}, {0, 1200 * kMiB, 4 * kMiB}}, "5 min left",
         "осталось 5 мин"},
        {"under a minute", {{600 * kMiB, 640 * kMiB, kMiB}}, "under a minute left", "осталось меньше минуты"},
        {"hours, past 4 GiB", {{0, 8400ll * kMiB, kMiB}}, "2 h 20 min left", "осталось 2 ч 20 мин"},
        {"over a day", {{0, 100000ll * kMiB, kMiB}}, "over a day left", "осталось больше суток"},
        {"every byte is there", {{640 * kMiB, 640 * kMiB, kMiB}}, "", ""},
        {"the files are checked again", {{40 * kMiB, 640 * kMiB, kMiB}}, "", "", u"Downloader.OnChecking"},
        {"no room on the disk", {{40 * kMiB, 640 * kMiB, kMiB}}, "", "", u"Launcher.OnDiskSpaceError"},
    };
    // The probe answers Test.Report with command 4343, carrying the panel's time-left text as it
    // stands then.
    ASSERT_TRUE(files->AddProbeScript(R"JS(
        App.module("Test", {
            Report: function () { App.send(4343, document.getElementById("downloadTimeLeft").textContent); }
        });
    )JS"));
    const auto decimal = [](std::int64_t value) { return StrUtil::ToWide(String(std::to_string(value).c_str())); };
    // Each language gets a page of its own, so nothing of the English run's speeds or events
    // reaches the Russian one.
    for (const char16_t* locale : {u"en", u"ru"}) {
        std::vector<std::string> shown;
        PageDialog dialog(Toolkit(), &timers, "vfs://Launcher/res/launcher.htm", "");
        dialog.onCommand = [&](PageDialog& d, int code, const WideString& argument) {
            // On command 10 the locale is set and every case is sent at once; the reports come
            // back as 4343 commands in the order the cases were sent.
            if (code == 10) {
                d.View().SendEventArgs(WideString(u"Locale.OnLoad"), Args({locale}));
                for (const Case& c : cases) {
                    // The expected times count only this case's own reports, so this start must
                    // drop the speed left by the case before.
                    d.View().SendEvent(WideString(u"Patching.OnDownloadStart"));
                    for (const Report& r : c.reports) {
                        WideStringVector arguments;
                        // Only done, total and speed vary; the first, fifth and sixth arguments
                        // stay 0.
                        for (const WideString& text : {WideString(u"0"), decimal(r.done), decimal(r.total),
                                                       decimal(r.speed), WideString(u"0"), WideString(u"0")})
                            arguments.PushBack(text);
                        d.View().SendEventArgs(WideString(u"Downloader.OnProgress"), arguments);
                    }
                    if (c.then) d.View().SendEvent(WideString(c.then));
                    d.View().SendEvent(WideString(u"Test.Report"));
                }
            }
            if (code == 4343) {
                shown.push_back(StrUtil::ToNarrow(argument).Std());
                // There is one report per case, so the last case's report ends the run with 2, the
                // value RunBounded is expected to return.
                if (shown.size() == cases.size()) d.EndDialog(2);
            }
        };
        EXPECT_EQ(RunBounded(dialog, 30000), 2);
        ASSERT_EQ(shown.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(shown[i], std::u16string(locale) == u"en" ? cases[i].english : cases[i].russian) << cases[i].name;
        }
    }
}
