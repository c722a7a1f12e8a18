#pragma once
// The lock that says patches are being installed into a game folder. The launcher holds
// it for its whole run and hands it on to the patch applier it starts (the applier's
// descriptor 3, SpawnRequest::handedDescriptor), which holds it without knowing until it
// ends. A launcher that starts while an applier still holds it leaves the applier's plan
// alone, says that an installation is in progress and waits for its end (the initial
// check of the update road retries it).
//
// It is a named mutex (flock) in the user's own runtime folder, named after the game
// folder's device and inode: whatever path leads to the game, one lock. Root's launcher,
// which patches a game only root can change, keeps it under /run.
//
//   if (TakeInstallationLock(gameRoot) == InstallationLockState::Refused) return false;
//   ...
//   request.handedDescriptor = InstallationLockDescriptor();
#include <string>

#include "base/runtime/String.h"

enum class InstallationLockState {
    NotTaken,       // not asked for in this run (a self-update's run), or it could not be made
    Ours,           // this run holds it
    HeldByApplier,  // another process holds it: an applier is at work on the game
    Refused,        // no folder of the user's own for it, or its file is another user's
};

// The lock's name for the game folder at gameRoot; "" when the folder cannot be found.
std::string InstallationLockName(const WideString& gameRoot);

// Takes the lock of the game folder for this run. A hold of it that this process
// inherited (an applier that hands its descriptors on to the launcher it starts again)
// is dropped first: it is the applier's, not ours, and would make us wait on ourselves.
InstallationLockState TakeInstallationLock(const WideString& gameRoot);
// After HeldByApplier: tries again; true once the lock is ours.
bool RetakeInstallationLock();
InstallationLockState CurrentInstallationLock();
// The held lock's descriptor for the applier; -1 unless it is ours.
int InstallationLockDescriptor();
// Gives the lock up and forgets it (the state is NotTaken again).
void ReleaseInstallationLock();

// What the player is told when the lock is refused: its file, which to remove.
WideString RefusedInstallationLockMessage();
