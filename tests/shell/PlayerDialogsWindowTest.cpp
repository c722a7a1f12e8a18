// The toolkit's own dialogs that the player meets (the "Patch from a folder" file chooser
// and the question after it) on a private Xvfb of 800 x 600, the smallest screen the
// launcher's window fits: each keeps inside the screen, buttons included, and speaks the
// page's language in its title and on its buttons. A screenshot of each is saved under
// the build folder's "screenshots". Skipped when no display can be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

// Before X11's headers, whose macro Bool would rename its class of that name.
#include "base/config/GlobalVar.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include "base/runtime/StrUtil.h"
#include "shell/LauncherOnDisplay.h"
#include "shell/SourcePage.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPollMs = 100;
// The toolkit paints on its own time once the dialog is shown.
constexpr int kPaintMs = 700;
constexpr int kBoundMs = 20000;

std::string Player(int id) { return StrUtil::ToNarrow(LoadPlayerString(id)).Std(); }

// What the test saw of the dialog while it was shown.
struct Seen {
    bool shown = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title, accept, decline;
};

// Watches the toolkit's dialogs while a prompt runs its modal loop: once one has been
// shown for a while, notes where the X server shows it and what it says, saves a
// screenshot and answers it with its declining response.
class DialogWatch {
public:
    DialogWatch(Display* display, std::string screenshot, int accept, int decline)
        : display_(display), screenshot_(std::move(screenshot)), accept_(accept), decline_(decline) {
        source_ = g_timeout_add(kPollMs, &DialogWatch::Poll, this);
    }
    ~DialogWatch() {
        if (source_) g_source_remove(source_);
    }

    Seen seen;

private:
    static GtkDialog* ShownDialog() {
        GList* windows = gtk_window_list_toplevels();
        GtkDialog* found = nullptr;
        for (GList* item = windows; item && !found; item = item->next)
            if (GTK_IS_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) found = GTK_DIALOG(item->data);
        g_list_free(windows);
        return found;
    }

    static std::string Label(GtkDialog* dialog, int response) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
        const char* label = button && GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
        return label ? label : "";
    }

    static gboolean Poll(gpointer data) {
        auto* self = static_cast<DialogWatch*>(data);
        self->waitedMs_ += kPollMs;
        GtkDialog* dialog = ShownDialog();
        if (!dialog) {
            if (self->waitedMs_ < kBoundMs) return G_SOURCE_CONTINUE;
            ADD_FAILURE() << "no dialog was shown";
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        self->shownMs_ += kPollMs;
        if (self->shownMs_ < kPaintMs) return G_SOURCE_CONTINUE;
        // Where the X server shows it, not where GTK believes it is.
        XWindowAttributes attributes;
        const Window id = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(dialog)));
        XSync(self->display_, False);
        if (XGetWindowAttributes(self->display_, id, &attributes)) {
            Window child = 0;
            XTranslateCoordinates(self->display_, id, DefaultRootWindow(self->display_), 0, 0, &self->seen.x,
                                  &self->seen.y, &child);
            self->seen.width = attributes.width;
            self->seen.height = attributes.height;
            self->seen.shown = attributes.map_state == IsViewable;
        }
        const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
        self->seen.title = title ? title : "";
        self->seen.accept = Label(dialog, self->accept_);
        self->seen.decline = Label(dialog, self->decline_);
        if (SaveScreenPng(self->display_, self->screenshot_)) std::cout << "screenshot: " << self->screenshot_ << std::endl;
        gtk_dialog_response(dialog, self->decline_);
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    Display* display_;
    std::string screenshot_;
    int accept_, decline_;
    guint source_ = 0;
    int waitedMs_ = 0;
    int shownMs_ = 0;
};

void ExpectInsideTheScreen(const Seen& seen) {
    ASSERT_TRUE(seen.shown);
    EXPECT_GE(seen.x, 0);
    EXPECT_GE(seen.y, 0);
    EXPECT_LE(seen.x + seen.width, kScreenWidth) << seen.width << " wide at " << seen.x;
    EXPECT_LE(seen.y + seen.height, kScreenHeight) << seen.height << " high at " << seen.y;
}

}  // namespace

TEST(PlayerDialogs, TheFileChooserAndTheQuestionFitASmallScreenAndSpeakThePagesLanguage) {
    PrivateXvfb xvfb;
    if (!xvfb.Start(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"))
        SKIP_UNLESS_REQUIRED("no Xvfb");
    // The file chooser keeps its settings (the size it was left at among them) in
    // memory here, not in the machine's settings.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    PageEnvironment environment(xvfb.Display());
    if (!environment.Toolkit()) SKIP_UNLESS_REQUIRED("GTK cannot open the display");
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_TRUE(display);
    const std::string folder = LAUNCHER_BUILD_DIR "/screenshots";
    std::filesystem::create_directories(folder);
    Global::WString localization("localization");
    IUserPrompt& prompts = environment.Toolkit()->Prompts();

    for (const char16_t* locale : {u"ru", u"en"}) {
        const std::string suffix = locale == std::u16string(u"ru") ? "-ru" : "-en";
        SCOPED_TRACE(suffix);
        localization.SetWString(WideString(locale));

        FileChoiceRequest request;
        request.title = StrUtil::ToNarrow(FormatPlayerString(StringId::ManualPatchTitle, {WideString(u"1.0.0")})).Std();
        request.filterName = Player(StringId::ManualPatchFilter) + " (VaraRurezod.exe)";
        request.fileName = "VaraRurezod.exe";
        request.buttons = {Player(StringId::ButtonOpen), Player(StringId::ButtonCancel)};
        std::string chosen;
        Seen chooser;
        {
            DialogWatch watch(display, folder + "/patch-chooser" + suffix + ".png", GTK_RESPONSE_ACCEPT,
                              GTK_RESPONSE_CANCEL);
            EXPECT_FALSE(prompts.ChooseFile(request, chosen));
            chooser = watch.seen;
        }
        ExpectInsideTheScreen(chooser);
        EXPECT_EQ(chooser.title, request.title);
        EXPECT_EQ(chooser.accept, request.buttons.accept);
        EXPECT_EQ(chooser.decline, request.buttons.decline);

        const ButtonWords answers{Player(StringId::ButtonYes), Player(StringId::ButtonNo)};
        Seen question;
        {
            DialogWatch watch(display, folder + "/patch-question" + suffix + ".png", GTK_RESPONSE_YES, GTK_RESPONSE_NO);
            EXPECT_FALSE(prompts.AskYesNo(StrUtil::ToNarrow(FormatPlayerString(StringId::ManualPatchConfirm,
                                                                                {WideString(u"1.0.2")})).Std(),
                                          Player(StringId::GameName), answers));
            question = watch.seen;
        }
        ExpectInsideTheScreen(question);
        EXPECT_EQ(question.title, Player(StringId::GameName));
        EXPECT_EQ(question.accept, answers.accept);
        EXPECT_EQ(question.decline, answers.decline);

        // The longest of the refusals that send the player back to the chooser.
        Seen refusal;
        {
            DialogWatch watch(display, folder + "/patch-refusal" + suffix + ".png", GTK_RESPONSE_OK, GTK_RESPONSE_OK);
            prompts.ShowMessage(StrUtil::ToNarrow(FormatPlayerString(StringId::ManualPatchNotNewer,
                                                                     {WideString(u"1.0.2"), WideString(u"1.0.0")}))
                                    .Std(),
                                Player(StringId::GameName));
            refusal = watch.seen;
        }
        ExpectInsideTheScreen(refusal);
        EXPECT_EQ(refusal.title, Player(StringId::GameName));
    }
    EXPECT_EQ(Player(StringId::ButtonCancel), "Cancel");
    localization.SetWString(WideString());
    EXPECT_EQ(Player(StringId::ButtonCancel), "Отмена");
    XCloseDisplay(display);
}
