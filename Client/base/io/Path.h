#pragma once
// The launcher's one path library: path texts in narrow UTF-8 `String`s, whatever
// their use, from the virtual file system's keys to the run-time parameters' paths.
//
// Why UTF-8: a path on Linux is bytes, and every call that reaches the disk takes them
// narrow; the virtual file system, the streams, the version files and the download
// engine keep their paths narrow already. The run-time parameters (AppParams) keep
// theirs as WideString, in the generic form, and are turned into UTF-8 where they meet
// a path function (String(wide), WideString(narrow)): a wide copy of this library would
// be a second one to keep in step, and the conversion costs nothing next to the disk.
// What asks the disk about one path (is it a folder, a regular file; make folders,
// remove a file) lives one layer down, in platform/posix/FileQueries.h and NewFolder.h.
//
// Two forms of text. Most functions here take either: both '\' and '/' separate,
// comparisons treat them alike and fold ASCII letter case, as the Windows form of
// the names in packs, version files and the server's listings needs. Functions that
// have to pick a separator and find none in their input use '/'; a leading '/' (an
// absolute POSIX path) is kept. The functions of the generic form (the last group
// below) take paths as Linux has them: '/' alone separates, and a '\' is a character
// of a name (a player may name a folder so); Generic turns the Windows form into it.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "base/runtime/String.h"

namespace Path {

constexpr char kDefaultSeparator = '/';

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }
// The last separator of the path, or '/' when it has none.
char LastSeparator(const String& path);

// Texts that ask the disk.
String CurrentDirectory();                 // empty on failure
String TempPath();                         // $TMPDIR or "/tmp/", with a trailing '/'
// Creates a new empty file "<folder>/<prefix>XXXXXX" (mkstemp) and returns its path; empty on failure.
String TempFileName(const String& folder, const char* prefix);
// The path with every component in the letter case stored on disk, resolved one
// component at a time; false (and out untouched) when some component does not exist.
bool ResolveCase(const String& path, String& out);

// Text operations.
void ReplaceChar(String& path, char from, char to);
// base and name with one separator between them, a '/' or '\' at the junction counting
// as one (JoinGeneric for a path whose names may hold a '\').
String Join(const String& base, const String& name);
String Concat(const String& a, const char* b);
String Concat(const char* a, const String& b);
String Concat(const String& a, char c);
String Concat(char c, const String& a);
String ParentPath(const String& path);  // up to and including the last separator
String FileName(const String& path);    // after the last separator ("" for "a/b/")
void ToForwardSlashes(String& out, const String& path);  // out := Generic(path)
void EnsureTrailingSeparator(String& path, char sep);
StringVector Split(const String& path);
String Normalize(const String& path, char sep);
void NormalizeInPlace(String& path);
String AbsolutePath(const String& path);
String ProperCase(const String& path, char sep);
String RelativePath(const String& target, const String& base);
String RelativePathOfAbsolute(const String& target, const String& base);
String UpLevels(const char* text, std::size_t length, char sep);
std::ptrdiff_t CommonPrefixEnd(const String& a, const String& b);
String StripBase(const String& path, const String& base);
String LongPathRelative(const String& path, const String& base);
String Canonical(const String& path, const String& base, bool keepShortNames);

// Comparisons.
bool Equal(const String& a, const String& b);
bool Equal(const char* a, std::size_t aLength, const char* b, std::size_t bLength);
bool IsInFolder(const String& path, const String& folder, bool recursive);
bool Less(const String& a, const String& b);
std::uint32_t Hash(const String& path);
std::uint32_t Hash(const char* path, std::size_t length);
bool WildcardMatch(const char* pattern, const char* text, bool caseSensitive);

// A POSIX time in local time as an MS-DOS date (high 16 bits) and time (low 16 bits).
// Times before 1980 give 1980-01-01 00:00, times after 2107 the last DOS second.
std::uint32_t FileTimeToDos(std::time_t time);

// The generic form: '/' alone separates; '\' is a character of a name.
String Generic(const String& path);  // every '\' turned into '/'
// folder, then a '/' unless folder is empty or already ends in one, then name.
String JoinGeneric(const String& folder, const String& name);
// path without the '/'s it ends in ("/" itself stays), so that it names the entry
// itself: "link/" names what a link there leads to.
String WithoutTrailingSlashes(const String& path);
// The last component, a trailing '/' ignored: "bin" for "/a/bin/"; "" for "/".
String LastComponent(const String& path);
// Everything before the last component, without a trailing '/': "/a" for "/a/b",
// "/" for "/a", "" for "a".
String FolderOf(const String& path);
// path with the extension of its last component replaced, or added when it has none.
String ReplaceExtension(const String& path, const String& extension);
// Whether path is folder or lies inside it, compared component by component with
// letter case counting, as Linux names do. An empty folder and "/" alone contain nothing.
bool IsSameOrInside(const String& path, const String& folder);

struct LessFunctor {
    bool operator()(const String& a, const String& b) const { return Less(a, b); }
};

}  // namespace Path
