#pragma once
// Whom the programs the launcher starts for the player run as: the game, the payment
// updater, the hub and the desktop's tools. A launcher the player runs starts them as
// itself, in its own environment. The elevated instance (root, through pkexec) starts
// them as the player who asked for it, with the uid, group and groups of that account
// and the environment of the player's session that the player's launcher handed over,
// never as root: they write the player's folders and talk to the player's display.
//
//     SpawnRequest request{program, {program}, folder};
//     if (!ForThePlayer(request)) return false;  // elevated, and nobody to run it as
//     SpawnChild(request);
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/process/EnvironmentBlock.h"
#include "platform/process/ProcessSpawn.h"

// The account of uid: its group and every group it belongs to; none when the system
// knows no such account.
std::optional<SpawnUser> AccountOf(uid_t uid);

// From now on programs for the player run as user, or cannot start at all when user is
// none (an elevated instance that could not tell whom it works for).
void RunProgramsForThePlayerAs(std::optional<SpawnUser> user);
// Back to the default: programs for the player run as this process, in its environment.
void RunProgramsForThePlayerAsOurselves();
// The player's session environment ("NAME=value") for those programs.
void SetThePlayersEnvironment(std::vector<std::string> entries);
// The uid programs for the player run as (ours unless elevated).
uid_t ThePlayersUid();
// The player's account when programs for the player run as another user.
std::optional<SpawnUser> ThePlayersAccount();
// Whether programs for the player run as another user than this process.
bool ProgramsForThePlayerRunElsewhere();

// The environment a program for the player starts from: the player's session's in the
// elevated instance, ours otherwise.
EnvironmentBlock ThePlayersEnvironment();
// Makes request one for the player: that user and, unless the request brings its own,
// that environment. False when it must not start.
bool ForThePlayer(SpawnRequest& request);
