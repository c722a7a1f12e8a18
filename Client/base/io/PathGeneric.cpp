// Path text in the generic form: '/' alone separates.
#include "base/io/Path.h"

#include <string_view>

namespace Path {

namespace {

// Drops every trailing '/', so "a//" gives "a" and "/" gives an empty view; callers that must keep
// the root put "/" back themselves.
std::string_view Trimmed(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

String Generic(const String& path) {
    String result(path);
    // Only backslashes change; a path that already uses '/' comes back as an equal copy.
    ReplaceChar(result, '\\', '/');
    return result;
}

String WithoutTrailingSlashes(const String& path) {
    const std::string_view trimmed = Trimmed(path.View());
    // A path made only of slashes, such as "///", trims to empty and comes back as "/", while an
    // empty path stays empty.
    return trimmed.empty() && !path.IsEmpty() ? String("/") : String(trimmed);
}

String JoinGeneric(const String& folder, const String& name) {
    String result(folder);
    // The '/' is added only when the folder is not empty and does not already end in one; an empty
    // folder returns the name unchanged.
    if (!result.IsEmpty() && result[result.Length() - 1] != '/') result.PushBack('/');
    result.Append(name);
    return result;
}

String LastComponent(const String& path) {
    const std::string_view trimmed = Trimmed(path.View());
    const std::size_t slash = trimmed.rfind('/');
    // Trailing slashes go first, so "a/b/" gives "b", a name with no slash is returned whole, and
    // "/" gives "".
    return String(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

String FolderOf(const String& path) {
    const std::string_view trimmed = Trimmed(path.View());
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return String();
    // Slashes before the last component are trimmed too, so "a//b" gives "a", "/a" trims to empty
    // and gives "/", and "a" gives "".
    const std::string_view folder = Trimmed(trimmed.substr(0, slash));
    return String(folder.empty() ? std::string_view("/") : folder);
}

String ReplaceExtension(const String& path, const String& extension) {
    const std::string_view view = path.View();
    const std::size_t slash = view.rfind('/');
    const std::size_t dot = view.rfind('.');
    // A dot counts only after the last '/', so "dir.v/file" with "txt" becomes "dir.v/file.txt"
    // and "a.tar.gz" becomes "a.tar.txt".
    const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    String result(hasExtension ? view.substr(0, dot) : view);
    result.PushBack('.');
    result.Append(extension);
    return result;
}

bool IsSameOrInside(const String& path, const String& folder) {
    const std::string_view base = Trimmed(folder.View());
    if (base.empty()) return false;
    const std::string_view candidate = path.View();
    if (!candidate.starts_with(base)) return false;
    // The character after the match must be '/', so "/a/bc" is not inside "/a/b"; a folder of
    // slashes only, "/" included, trims to empty and matches nothing.
    return candidate.size() == base.size() || candidate[base.size()] == '/';
}

}  // namespace Path
