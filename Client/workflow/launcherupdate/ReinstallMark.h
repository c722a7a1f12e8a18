#pragma once
// The mark a reinstall leaves in the installation, "Profiles/reinstall.mark", before it
// changes anything there. The reinstall installs the new version file and then clears
// the game folder, so the version file says the new version while the game's files are
// gone: without the mark a later launcher would find the game up to date. The mark
// names the launcher download the reinstall runs from, and stays until a full check of
// every file has passed. A launcher that finds it goes to the check and the repair
// first or, while that download still holds the new launcher and its version file (the
// reinstall was cut short), finishes the reinstall from there.
//
//   if (!WriteReinstallMark(installation, download)) return NotUpdated;   // the reinstall
//   const ReinstallMark mark = ReadReinstallMark("..", ".");              // a later start
//   RemoveReinstallMark("..");                                            // the check passed
#include <string>

// The mark's path in the installation at root.
std::string ReinstallMarkPath(const std::string& root);

// Writes the mark (through a temporary file and a rename) naming the download folder,
// "" when there is none; false when it could not be written.
bool WriteReinstallMark(const std::string& root, const std::string& downloadFolder);

struct ReinstallMark {
    bool present = false;
    // The download folder that can finish the reinstall: a launcher download of this user
    // (as "/droptemp" accepts one for the launcher running in ownFolder) whose launcher
    // folder still holds the new launcher and its version file; "" otherwise.
    std::string unfinished;
};
// The mark of the installation at root, for the launcher running in ownFolder. Only a
// regular file, read without following a link, is a mark.
ReinstallMark ReadReinstallMark(const std::string& root, const std::string& ownFolder);

// Removes the mark (a link at its name is removed itself); true when none is left.
bool RemoveReinstallMark(const std::string& root);
