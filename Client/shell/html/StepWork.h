#pragma once
// Work in progress on a step of the workflow: what a command would end by putting
// another step in its place. The page puts each into words by its name: what stops,
// and whether it goes on later. The update road's short steps before its download
// (the initial check, the file permissions, the patch request) are none: ending them
// loses nothing that the road's Try again does not ask for anew.
enum class StepWork {
    None,
    UpdateDownload,    // the update's download; it goes on from what is on the disk
    Install,           // the update's hand-over, waiting for the game to end
    FileCheck,         // the full check; it runs anew
    Repair,            // the repair's request, download or moves; what it fetched or
                       // put in place stays
    LauncherDownload,  // the launcher's own download; it starts anew
    FullVersion,       // a demo's full version: its request, download or move
    UpdateInAdvance,   // the next update fetched while the game runs; it goes on the
                       // next time the game runs
};

// The page's name of the work: "update", "install", "check", "repair", "launcher",
// "full", "future"; "" for none.
constexpr const char16_t* StepWorkName(StepWork work) {
    switch (work) {
    case StepWork::UpdateDownload: return u"update";
    case StepWork::Install: return u"install";
    case StepWork::FileCheck: return u"check";
    case StepWork::Repair: return u"repair";
    case StepWork::LauncherDownload: return u"launcher";
    case StepWork::FullVersion: return u"full";
    case StepWork::UpdateInAdvance: return u"future";
    case StepWork::None: break;
    }
    return u"";
}
