#include "platform/settings/UserFolders.h"

#include <cstdlib>

#include <glib.h>

namespace {

// variable when it is absolute (a relative one is invalid and ignored), else HOME/fallback.
std::string UserFolder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : g_get_home_dir()) + "/" + fallback;
}

}  // namespace

std::string UserConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserCacheFolder() { return UserFolder("XDG_CACHE_HOME", ".cache"); }
