#pragma once
// The user's own folders as the XDG base directories name them. Read on every call:
// tests and child processes may point them elsewhere.
#include <string>

// $XDG_CONFIG_HOME when it is absolute, else HOME/.config.
std::string UserConfigFolder();
// $XDG_CACHE_HOME when it is absolute, else HOME/.cache.
std::string UserCacheFolder();
