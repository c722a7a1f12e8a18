#pragma once
// The manual patch: patches that already lie on disk instead of downloaded ones. The
// player chooses the patch applier inside a patch folder; the folder's patch must lead
// from the installed version to a newer, announced one. Sibling folders that continue
// the chain, each to a newer version, with the same applier (the same bytes) are
// followed, and after the player confirms, every folder's files are copied into the
// launcher's own folder under the patches folder ("Manual/") and checked there: each
// version file signed and naming its folder's version, and the applier one that the
// last version file lists with its size and MD5, or the installed one as the installed
// version file lists it. The chain is handed back as the entries of a patch plan naming
// only those copies. Nothing in the chosen folders is ever started: they may be
// anybody's. Everything runs on the UI thread inside the command, with modal dialogs.
//
// A patch folder holds the applier "VaraRurezod.exe", the target version's file
// "game.version" and one or more "*.patch" files. A patch's name is split on '_' (empty
// fields count): with at least five fields, fields 0 and 1 are a prefix, field 2 the
// version it applies to, field 3 the version it makes. A folder that follows another is
// named like the patch inside it, so the next folder's mask is "P0_P1_TO_*_.patch".
//
// The dialogs speak the page's language: their texts are the string table's entries as
// the player reads them (LoadPlayerString).
#include <initializer_list>
#include <optional>
#include <set>
#include <string>

#include "base/runtime/String.h"
#include "base/runtime/Vector.h"
#include "engine/gamedata/GameFolder.h"
#include "platform/ui/UserPrompt.h"

// One link of the chain: the fields of a patch plan's entry.
struct ManualPatchEntry {
    WideString version;          // the version the entry's patches make
    WideString gameVersionFile;  // that version's "game.version", in the patch folder
    WideStringVector patchFiles;
};

struct ManualPatchChain {
    WideString applierPath;  // the applier of the chosen (first) folder
    Vector<ManualPatchEntry> entries;  // in the order they apply
    // The signed records that vouch for the applier, once the chain is in the launcher's folder.
    Vector<RefPtr<Game::GameFolder::Content>> applierRecords;
};

// What a patch folder holds, read by ScanPatchFolder.
struct PatchFolderScan {
    bool usable = false;        // a patch name, its signed version file and an applier
    bool notAnnounced = false;  // it makes a version newer than the server's current one
    WideString from, to;
    std::string applierMd5;  // the MD5 of the folder's applier, which only ever is read
    WideString nextMask;     // the name of the folder that would continue the chain
    ManualPatchEntry entry;
};

// Where the launcher keeps what the player chose, and what it checks it against.
struct ManualPatchPlaces {
    WideString patchesFolder;   // the copies go to its "Manual/"
    String installedVersionFile;  // the installed signed version file
};

class ManualPatch {
public:
    // The folder of the patches folder that the chosen folders are copied into.
    static constexpr char16_t kOwnFolder[] = u"Manual";

    ManualPatch(IUserPrompt& prompt, ManualPatchPlaces places) : prompt_(prompt), places_(std::move(places)) {}

    // The whole dialogue of command 3001: the chosen folder, the chain of sibling folders
    // after it, the player's confirmation, and the chain taken into the launcher's
    // folder and checked there. Nothing when the player cancels the file dialog or
    // answers no, or when the copies are refused (the player told why).
    // installedVersion is the installed version text ("" without one).
    std::optional<ManualPatchChain> Choose(const WideString& installedVersion);

    struct Choice {
        WideString folder;
        PatchFolderScan scan;
    };
    // Asks for an applier until its folder's patch starts at the installed version and
    // makes a newer, announced one, telling the player why a folder is refused; nothing
    // when the dialog is cancelled.
    std::optional<Choice> ChooseManualPatch(const WideString& installedVersion);

    PatchFolderScan ScanPatchFolder(const WideString& folder);
    // The first folder in parent (by name) that matches the mask and is not in skip.
    static bool FindSubfolder(const WideString& parent, const WideString& mask, const std::set<std::u16string>& skip,
                              WideString& found);
    // The chain's folders copied into the launcher's own folder and checked there: the
    // chain of the copies, or nothing (the player told why; no copy stays).
    std::optional<ManualPatchChain> TakeIntoOwnFolder(const ManualPatchChain& chosen);

    static WideString GetCaption();
    static WideString GetApplierName();

private:
    void Tell(int stringId, std::initializer_list<WideString> values = {});

    IUserPrompt& prompt_;
    ManualPatchPlaces places_;
};

// The mask text of the folder after a patch of that prefix and to-version: the fields
// are escaped so that '*', '?', '[' and '\' in them match only themselves.
WideString NextFolderMask(const WideString& prefix0, const WideString& prefix1, const WideString& to);
