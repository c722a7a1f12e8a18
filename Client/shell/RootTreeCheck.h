#pragma once
// A launcher running as root works only on a game tree that no other user can change
// (platform/posix/RootOnlyTree.h says why, and what is checked). It asks before it
// writes anything, its log included. A launcher run by the player does not ask it of
// its tree: the tree is the player's, and so are the links in it (a packs folder on
// another disk). It asks only of what root would run, before it asks pkexec (RootMayRun).
#include <optional>
#include <string>
#include <vector>

#include "base/runtime/String.h"
#include "platform/posix/RootOnlyTree.h"
#include "shell/AppParams.h"

// The trees of this run: the game root, the launcher's own folder (the programs root
// starts live there and below), and the folder of "/update", "/reinstall" or "/droptemp".
std::vector<Posix::TreeToCheck> TreesOfRun(const AppParams& params);

// The files this run reads as settings: the update server's address, the user settings
// (the installation's, and a download folder's of "/update" or "/reinstall"), the game
// site's address beside the launcher, the demo marker and the window positions' key file.
std::vector<std::string> SettingsFilesOfRun(const AppParams& params);

// True when the launcher may go on: it does not run as root, or only root can change
// its trees and its settings files. Otherwise the user is told what could be changed and
// by whom (a message box and stderr), and false. As root, what the launcher makes from
// here on is closed to its group and to others (the umask).
bool RootMayWorkHere(const AppParams& params);

// True when pkexec may be asked to have root run the program at ownPath: only root can
// change it, the programs beside it and below (root starts them from there), and the
// folders on its way from "/". The player's launcher asks this before it asks pkexec: the
// elevated instance's own check (RootMayWorkHere) comes only once root already runs the
// program. Otherwise the user is told as RootMayWorkHere tells, after a sentence saying
// that administrator rights are not asked for, and false.
bool RootMayRun(const std::string& ownPath);

// The message that names the fault: the path, its owner and its permissions, or why it
// could not be checked; in Russian, then in English. A preface, when given, opens each
// language's text (the player's launcher says why root would have run).
WideString RootRefusalText(const Posix::TreeFault& fault, std::optional<int> preface = std::nullopt);
