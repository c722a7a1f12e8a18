#pragma once
// Names from a version file are untrusted: they are joined to the game root and, as
// relative paths, to other folders (the repair). Folder names conventionally carry one
// leading separator ("/bin/"), which the relative form drops, and a trailing one; "/"
// is the game root itself. A version file made on another system may separate with '\'.
#include "base/runtime/String.h"

namespace Game {

// folderName + contentName with one leading '/' or '\' removed.
String RelativeGamePath(const String& folderName, const String& contentName);
// Whether a folder of the version file (contentName empty), or a file in it, stays in
// the game root: the root itself, or a relative path (OutsideNames.h) once '\' reads as
// '/' and a folder's trailing separator is dropped.
bool StaysInGameRoot(const String& folderName, const String& contentName);

}  // namespace Game
