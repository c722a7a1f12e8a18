/*
 * Checks names from outside against three nested rules. A resource key may drop one trailing '/'
 * and must then be a relative path. A relative path is '/'-separated plain names. Each name is
 * refused when it is empty, "." or "..", looks like a drive, or holds a control character or a
 * separator.
 */
#include "platform/names/OutsideNames.h"

namespace OutsideNames {

namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// As the path helpers read a drive: whatever the first byte, a ':' after it.
bool StartsWithDrive(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

}  // namespace

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        if (IsControl(c)) return true;
    }
    return false;
}

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || StartsWithDrive(name)) return false;
    for (const char c : name) {
        if (IsControl(c) || c == '/' || c == '\\') return false;
    }
    return true;
}

bool IsRelativePath(std::string_view path) {
    if (path.empty()) return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        // The element runs from start to the next '/' or to the end. For "a/b", the first pass
        // checks "a" and the second checks substr(2, npos), which is "b". "a/" ends with an empty
        // element, which is refused.
        if (!IsPlainName(path.substr(start, end == std::string_view::npos ? end : end - start))) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool IsResourceKey(std::string_view key) {
    // Only one '/' goes: "a//" leaves "a/", whose empty last element is refused.
    if (!key.empty() && key.back() == '/') key.remove_suffix(1);
    return IsRelativePath(key);
}

}  // namespace OutsideNames
