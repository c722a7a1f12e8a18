/*
 * Turns /proc/self/mountinfo into pairs of mount point and file system type, and finds the mount
 * that holds a path. ReadOwnMountInfo supplies the text. ParseMountInfo splits each line into
 * whitespace-separated fields and decodes the two it keeps. FindMountOf scans the result for the
 * longest mount point that covers the path.
 */
#include "platform/posix/MountTable.h"

#include <sstream>

#include "platform/posix/RegularFile.h"

namespace {

// The kernel writes space, tab, newline and backslash in names as "\ooo".
std::string DecodeOctalEscapes(const std::string& field) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three octal digits, the first at most 3 so that the
        // value fits in a byte: "\011" gives 0*64+1*8+1 = 9, a tab. A backslash not followed by
        // such digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

// Whether mountPoint is path itself or one of its leading folders.
bool Holds(const std::string& mountPoint, const std::string& path) {
    // The root holds every absolute path; otherwise the match must end at a "/", so "/home" holds
    // "/home/x" but not "/homework".
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> fields = SplitFields(line);
        // Optional fields start at index 6, after OPTIONS at index 5, and run up to "-"; the type
        // is the field right after it.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        if (fields.size() < 6 || separator + 1 >= fields.size()) continue;
        MountEntry entry{DecodeOctalEscapes(fields[4]), DecodeOctalEscapes(fields[separator + 1])};
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') continue;
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const std::string& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        if (!Holds(mount.mountPoint, path)) continue;
        // With >=, a later entry whose mount point has the same length replaces the earlier one.
        if (!best || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
    }
    return best;
}

Posix::FileErrorOr<std::string> ReadOwnMountInfo() {
    // Far more than the mounts of any machine: a table cut short would misplace paths.
    constexpr std::size_t kCap = 64 << 20;
    Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadRegularFile("/proc/self/mountinfo", Posix::Links::Follow, kCap);
    if (!read.Ok()) return read.Error();
    if (read->cut) return Posix::FileError(EFBIG);
    return std::move(read->bytes);
}
