/*
 * Keeps the preferences page and the stored settings in step. Load reads the settings into the
 * current record and sends it together with defaults built from the display modes. Apply and Reset
 * replace the record and write it back at once. A save that fails is tried again when the functor
 * is destroyed.
 */
#include "workflow/prefs/PrefsFunctor.h"

#include "shell/LauncherConfig.h"
#include "workflow/Settings.h"
#include "workflow/WorkflowValues.h"

PrefsFunctor::~PrefsFunctor() {
    // unsaved_ is set only by WriteSettings when the store's Save fails, so the destructor makes
    // one more attempt.
    if (unsaved_) WriteSettings();
}

bool PrefsFunctor::SetDownloadFullBackground(bool flag) {
    // Unlike Apply and Reset, this calls no Save; the view is told the new value at once.
    Settings::download_full_background.SetBool(flag);
    view_->SetDownloadFullState(flag);
    return true;
}

bool PrefsFunctor::Load(bool progressive) {
    // The progressive flag is set before anything else; the full check later reads it to decide
    // whether only the minimal file set is checked.
    Workflow::ProgressiveDownload() = progressive;
    ReadSettings();
    PrefsRecord defaults;
    defaults.SetDefaults(modes_);
    // With an empty mode list only the error event goes out; the page gets no values.
    if (modes_.Size() == 0) {
        view_->OnError();
        return false;
    }
    // Without params the demo state goes out as 0 and the login as empty text.
    view_->OnLoad(current_, defaults, modes_, Settings::download_full_background.GetBool(),
                  params_ ? params_->demo.PageState() : 0, params_ ? params_->login : WideString());
    return true;
}

bool PrefsFunctor::Apply(const PrefsRecord& record) {
    current_ = record;
    WriteSettings();
    view_->OnApply();
    return true;
}

bool PrefsFunctor::Reset() {
    current_.SetDefaults(modes_);
    WriteSettings();
    view_->OnReset();
    return true;
}

void PrefsFunctor::ReadSettings() {
    current_.isGfxFullscreen = Settings::gfxFullScreen.GetBool();
    current_.gfxScreen = modes_.IndexOf(Settings::gfxResolution.GetWString());
    current_.isGameMovementMouse = Settings::use_move_by_click.GetBool();
    current_.isSoundMute = Settings::muteAll.GetBool();
    // Auto-detect is stored as a flag of its own; the record folds it into gfxQuality as
    // kAutoDetect, and WriteSettings splits it back out.
    current_.gfxQuality = Settings::gfxAutoDetect.GetBool() ? PrefsRecord::kAutoDetect : Settings::gfxSystemSpec.GetInt();
    current_.patchSaveSize = Settings::launcherPatchSaveSize.GetInt();
    current_.isFutureUpdates = Settings::prepatch_download.GetBool();
    current_.downLimitGameActive = Settings::prepatch_limit_active.GetFloat();
    current_.downLimitGameRun = Settings::prepatch_limit_run.GetFloat();
}

void PrefsFunctor::WriteSettings() {
    Settings::use_move_by_click.SetBool(current_.isGameMovementMouse);
    Settings::muteAll.SetBool(current_.isSoundMute);
    Settings::gfxFullScreen.SetBool(current_.isGfxFullscreen);
    Settings::gfxAutoDetect.SetBool(current_.gfxQuality == PrefsRecord::kAutoDetect);
    Settings::launcherPatchSaveSize.SetInt(current_.patchSaveSize);
    Settings::prepatch_download.SetBool(current_.isFutureUpdates);
    Settings::prepatch_limit_active.SetFloat(current_.downLimitGameActive);
    Settings::prepatch_limit_run.SetFloat(current_.downLimitGameRun);
    // With auto-detect on, the stored spec stays as it was, so turning auto-detect off again reads
    // back the last explicit quality.
    if (current_.gfxQuality != PrefsRecord::kAutoDetect) {
        Settings::gfxSystemSpec.SetInt(current_.gfxQuality);
        Settings::gfxSystemSpecPartial.SetBool(true);
    }
    // An index the list does not hold (none from the page, or no modes at all) keeps
    // the stored resolution.
    if (modes_.Contains(current_.gfxScreen))
        Settings::gfxResolution.SetWString(modes_[static_cast<std::size_t>(current_.gfxScreen)].text);
    // A failed save sets unsaved_ so that the destructor tries again; a successful one clears it.
    unsaved_ = !SettingsStore().Save();
}
