/*
 * Reads screen modes from sysfs with no display server involved: the DRM class folder is listed
 * for connector folders, their "status" attributes are read in turn, and the "modes" attribute of
 * the first connector whose status starts with "connected" is split into lines and parsed by
 * ParseModeName. Nothing is kept between calls, so each Modes call lists and reads the folder
 * afresh.
 */
#include <fcntl.h>

#include <charconv>
#include <sstream>
#include <system_error>

#include "platform/display/DisplayModeSource.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/RegularFile.h"

namespace {

// A sysfs attribute is a few lines; anything longer is not one.
constexpr std::size_t kMaxAttributeBytes = 64 * 1024;

// The attribute's first bytes; "" when it cannot be read.
std::string ReadAttribute(const std::string& path) {
    // Any read error gives an empty string, which then fails the status prefix test or parses to
    // no modes.
    Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadRegularFile(path.c_str(), Posix::Links::Follow, kMaxAttributeBytes);
    return read.Ok() ? std::move(read->bytes) : std::string();
}

// Connector folders are named "card0-HDMI-A-1" (links into the device tree); the card
// folders themselves have no '-'. In the order of their names.
std::vector<std::string> ConnectorFolders(const std::string& classFolder) {
    std::vector<std::string> folders;
    const Posix::UniqueFd folder(::open(classFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return folders;
    const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> entries = Posix::ListFolder(folder.Get());
    if (!entries.Ok()) return folders;
    for (const Posix::ListedEntry& entry : *entries) {
        const std::string& name = entry.name;
        // rfind at position 0 is a prefix test: "card0-HDMI-A-1" passes, while "card0" (no '-')
        // and "renderD128" (no "card" prefix) are skipped.
        if (name.rfind("card", 0) == 0 && name.find('-') != std::string::npos) folders.push_back(classFolder + "/" + name);
    }
    return folders;
}

}  // namespace

bool ParseModeName(const std::string& line, ScreenSize& size) {
    const char* begin = line.data();
    const char* end = begin + line.size();
    int width = 0, height = 0;
    auto [afterWidth, widthError] = std::from_chars(begin, end, width);
    // from_chars takes no sign or leading space. "1920x1080i" reads width 1920 up to 'x' and
    // height 1080 up to 'i', and the rest is ignored; "x1080" fails at once, "1920" ends before an
    // 'x', and an out-of-range number fails.
    if (widthError != std::errc() || afterWidth == begin || afterWidth == end || *afterWidth != 'x') return false;
    auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, height);
    if (heightError != std::errc() || afterHeight == afterWidth + 1 || width <= 0 || height <= 0) return false;
    size = {width, height};
    return true;
}

std::vector<ScreenSize> DrmConnectorModes::Modes() {
    for (const std::string& folder : ConnectorFolders(classFolder_)) {
        const std::string status = ReadAttribute(folder + "/status");
        // "disconnected" does not start with "connected" and is skipped. The first connected
        // connector ends the search even when its list parses empty, and FirstAvailableModes then
        // asks the next source.
        if (status.rfind("connected", 0) != 0) continue;
        std::vector<ScreenSize> modes;
        std::istringstream lines(ReadAttribute(folder + "/modes"));
        std::string line;
        ScreenSize size;
        // Lines that do not parse are dropped; repeated sizes are kept as listed.
        while (std::getline(lines, line))
            if (ParseModeName(line, size)) modes.push_back(size);
        return modes;
    }
    return {};
}
