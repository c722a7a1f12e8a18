/*
 * Lets the player answer questions through GTK dialogs: a file chooser that offers only one file
 * name, an information message and a yes/no question. The last two go through RunMessageDialog, so
 * they use the same modal dialog as the toolkit's message boxes.
 */
#include "platform/gtk/GtkUserPrompt.h"

#include <gtk/gtk.h>

#include "platform/gtk/GtkDialogWindow.h"

namespace {

// A glob pattern that matches exactly this name: metacharacters stand in brackets.
std::string LiteralPattern(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

}  // namespace

bool GtkUserPrompt::ChooseFile(const FileChoiceRequest& request, std::string& path) {
    // An empty word becomes null, and GTK then uses its default label for that button.
    const auto word = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(request.title.c_str(), ActiveToplevel(), GTK_FILE_CHOOSER_ACTION_OPEN,
                                    word(request.buttons.accept), word(request.buttons.decline));
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // With local-only set, get_filename gives a path on the local file system and not a URI.
    gtk_file_chooser_set_local_only(files, TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filterName.c_str());
    // The filter shows only files whose name is exactly request.fileName.
    gtk_file_filter_add_pattern(filter, LiteralPattern(request.fileName).c_str());
    gtk_file_chooser_add_filter(files, filter);  // the chooser takes the filter
    bool chosen = false;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        // A null name counts as a cancel. The string is copied into path before g_free releases
        // it.
        if (char* name = gtk_file_chooser_get_filename(files)) {
            path = name;
            chosen = true;
            g_free(name);
        }
    }
    // Dropping the last reference destroys the chooser, and with it the filter it took.
    g_object_unref(chooser);
    return chosen;
}

void GtkUserPrompt::ShowMessage(const std::string& text, const std::string& caption) {
    RunMessageDialog(text, caption, MessageBoxButtons::Ok, MessageBoxIcon::Info);
}

bool GtkUserPrompt::AskYesNo(const std::string& text, const std::string& caption, const ButtonWords& buttons) {
    // Any result other than Yes counts as no, including a dialog that was closed.
    return RunMessageDialog(text, caption, MessageBoxButtons::YesNo, MessageBoxIcon::Question, buttons) ==
           MessageBoxResult::Yes;
}
