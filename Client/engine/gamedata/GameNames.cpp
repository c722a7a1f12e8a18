/*
 * Joins a version file's folder and content names into a game-relative path and judges, through
 * OutsideNames, whether that path stays in the game root.
 */
#include "engine/gamedata/GameNames.h"

#include "base/io/Path.h"
#include "platform/names/OutsideNames.h"

namespace Game {

String RelativeGamePath(const String& folderName, const String& contentName) {
    String joined = folderName + contentName;
    if (!joined.IsEmpty() && Path::IsSeparator(joined[0])) joined = joined.Substr(1);
    return joined;
}

bool StaysInGameRoot(const String& folderName, const String& contentName) {
    String relative;
    Path::ToForwardSlashes(relative, RelativeGamePath(folderName, contentName));
    if (relative.IsEmpty()) return true;  // the root itself
    // Drops one trailing '/', so "bin/" is judged as "bin".
    if (relative.Length() > 1 && relative[relative.Length() - 1] == '/') relative.Resize(relative.Length() - 1);
    return OutsideNames::IsRelativePath(relative.View());
}

}  // namespace Game
