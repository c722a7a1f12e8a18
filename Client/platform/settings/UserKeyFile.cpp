/*
 * Maps a backslash-separated key path onto an INI-style key file below the user's configuration
 * folder, and reads or writes integer keys in one group of it. Both callers first run
 * LocateUserKeyFile, which splits the path, refuses any part that could leave that folder, and
 * derives the file and group. Both then read the file through Load, which takes at most 1 MiB and
 * loads nothing from a file that was cut short.
 */
#include "platform/settings/UserKeyFile.h"

#include <glib.h>

#include "platform/posix/FileMove.h"
#include "platform/posix/NewFolder.h"
#include "platform/posix/SettingsFile.h"
#include "platform/settings/UserFolders.h"

namespace {

// Splits on every backslash and keeps empty parts: "a\\\\b" gives "a", "", "b", and the empty part
// is refused later.
std::vector<std::string> SplitKeyPath(const std::string& keyPath) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : keyPath) {
        if (c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part is pushed even when empty, so a trailing backslash yields an empty part that
    // LocateUserKeyFile refuses.
    parts.push_back(part);
    return parts;
}

bool IsPlainComponent(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos &&
           part.find('\0') == std::string::npos;
}

// Window positions and the like: far less than this.
constexpr std::size_t kMaxKeyFileBytes = 1 << 20;

// Read through the settings files' one door: as root, only a file no other user could
// have written is believed.
bool Load(GKeyFile* keys, const std::string& file, GKeyFileFlags flags) {
    const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadSettingsFile(file, kMaxKeyFileBytes);
    return read.Ok() && !read->cut &&
           g_key_file_load_from_data(keys, read->bytes.data(), read->bytes.size(), flags, nullptr);
}

}  // namespace

bool LocateUserKeyFile(const std::string& keyPath, KeyFileLocation& location) {
    const std::vector<std::string> parts = SplitKeyPath(keyPath);
    // A single part would name a group with no file.
    if (parts.size() < 2) return false;
    for (const std::string& part : parts) {
        if (!IsPlainComponent(part)) return false;
    }
    std::string folder = UserConfigFolder();
    // All parts but the last two become folders. For "Launcher\\Window\\Main" the file is
    // <config>/Launcher/Window.ini and the group is "Main"; with two parts the file sits directly
    // in the configuration folder.
    for (std::size_t i = 0; i + 2 < parts.size(); ++i) folder += "/" + parts[i];
    location.file = folder + "/" + parts[parts.size() - 2] + ".ini";
    location.group = parts.back();
    return true;
}

bool ReadUserKeyFileInt(const std::string& keyPath, const char* name, int& value) {
    KeyFileLocation location;
    if (!LocateUserKeyFile(keyPath, location)) return false;
    GKeyFile* keys = g_key_file_new();
    // A missing, oversized or malformed file gives false and leaves value untouched.
    bool ok = Load(keys, location.file, G_KEY_FILE_NONE);
    if (ok) {
        GError* error = nullptr;
        const gint read = g_key_file_get_integer(keys, location.group.c_str(), name, &error);
        // A missing group or key, or a value that is not an integer, sets error, so value keeps
        // what the caller had.
        ok = error == nullptr;
        if (ok) value = read;
        if (error) g_error_free(error);
    }
    g_key_file_free(keys);
    return ok;
}

bool WriteUserKeyFileInts(const std::string& keyPath, const std::vector<std::pair<std::string, int>>& values) {
    KeyFileLocation location;
    if (!LocateUserKeyFile(keyPath, location)) return false;
    gchar* folder = g_path_get_dirname(location.file.c_str());
    // Writing needs the file's folder chain; a failure to make it stops the write before anything
    // is touched.
    const bool haveFolder = Posix::MakeFolders(folder, 0700).Ok();
    g_free(folder);
    if (!haveFolder) return false;
    GKeyFile* keys = g_key_file_new();
    // The result is ignored: without a readable file the key file starts empty and holds only the
    // values below. With one, its other groups, keys and comments are written back.
    Load(keys, location.file, G_KEY_FILE_KEEP_COMMENTS);
    // Setting a name twice keeps the later number.
    for (const auto& [name, number] : values) g_key_file_set_integer(keys, location.group.c_str(), name.c_str(), number);
    gsize length = 0;
    gchar* const data = g_key_file_to_data(keys, &length, nullptr);
    // The text from g_key_file_to_data is a separate allocation, so the key file can go before the
    // save.
    g_key_file_free(keys);
    const bool saved =
        data && ReplaceFileWithBytes(location.file, data, length, ReplacedFileMode(location.file, 0644)).Ok();
    g_free(data);
    return saved;
}
