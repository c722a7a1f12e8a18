#pragma once
// Where per-user objects of the running session live (locks, sockets). Their names are
// known to every user of the machine, so they live only in a folder of the user's own
// that nobody else can enter: whoever could put a file there first could hold the lock,
// or stand in for the socket.
//
// That folder is $XDG_RUNTIME_DIR when it is such a folder. Without one (no session, or
// another user's session, as a launcher started as root may inherit it) it is a folder
// of the launcher's own where no other user can make it first: /run/brennic-launcher for
// root, the cache folder's brennic-launcher ($XDG_CACHE_HOME, else ~/.cache) for anybody
// else. Never a name in /tmp, which any local user could take before the launcher comes.
#include <string>

#include "platform/process/EnvironmentBlock.h"

// The folder (the fallback made when missing, mode 0700); "" when $XDG_RUNTIME_DIR is
// not usable and the fallback cannot be made or is not such a folder.
std::string OwnRuntimeFolder();
// OwnRuntimeFolder()/NAME.SUFFIX; "" without that folder.
std::string RuntimeObjectPath(const std::string& name, const std::string& suffix);
// The folder OwnRuntimeFolder falls back to, for messages that must name it; nothing
// is made.
std::string FallbackRuntimeFolder();

// The runtime folder of the session with that environment, as the programs of that
// session find it (an elevated launcher looks there for its player's): $XDG_RUNTIME_DIR
// when it is absolute, else the cache folder's brennic-launcher ($XDG_CACHE_HOME when it
// is absolute, else $HOME/.cache); "" when the session names neither. A name only:
// nothing is checked or made, since it is that user's folder, reached with that user's
// rights alone.
std::string RuntimeFolderOfSession(const EnvironmentBlock& session);

// A real folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& folder);
