/*
 * Tests the launcher's Path helpers in three groups: text work on path strings (joining,
 * splitting, normalizing, relative paths, wildcards, hashing and ordering), the generic form where
 * only '/' separates, and work on disk inside a TempDir (making folders, resolving letter case,
 * temporary names, DOS times and FindFiles). The tests share no state, and the disk tests that
 * need files make their own TempDir. Results come back as the launcher's String and are compared
 * as std::string through S.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <set>
#include <string>

#include "base/io/FindFiles.h"
#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/NewFolder.h"
#include "support/TempDir.h"

namespace {

// Turns a String into std::string so that gtest can compare it with literals and print it when a
// check fails.
std::string S(const String& s) { return s.Std(); }

TEST(PathText, JoinParentFileName) {
    struct Case { const char* base; const char* name; const char* joined; };
    // A separator on either side of the join is kept once, so "a\\" + "\\b" gives "a\\b"; '/' is
    // put in only when neither side has one, and an empty side gives back the other unchanged.
    const Case cases[] = {{"a\\", "\\b", "a\\b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},
                          {"a/", "b", "a/b"}, {"/x", "y/z", "/x/y/z"}};
    for (const Case& c : cases) EXPECT_EQ(S(Path::Join(c.base, c.name)), c.joined) << c.base << " + " << c.name;

    EXPECT_EQ(S(Path::FileName("dir/sub/file.txt")), "file.txt");
    EXPECT_EQ(S(Path::FileName("file.txt")), "file.txt");
    // ParentPath keeps the separator that ends the parent, and either '\\' or '/' ends it; a bare
    // name has an empty parent.
    EXPECT_EQ(S(Path::ParentPath("file.txt")), "");
    EXPECT_EQ(S(Path::ParentPath("dir\\sub/file.txt")), "dir\\sub/");
    EXPECT_EQ(S(Path::ParentPath("/file")), "/");
}

TEST(PathText, Normalize) {
    struct Case { const char* path; char sep; const char* normal; };
    // The separator argument is the one written into the result; a ".." with nothing before it
    // stays, and "a/.." leaves nothing at all.
    const Case cases[] = {
        {"a\\.\\..\\b", '\\', "a\\b"},   // the ".." removes the "." before it
        {"a/../../b", '/', "../b"},
        {"c:\\a\\..\\b", '\\', "c:\\b"},
        {"/a/b/../c/", '/', "/a/c"},     // a leading '/' stays, a trailing one goes
        {"/../x", '/', "/x"},            // nothing lies above the root
        {"a//b", '/', "a/b"},
        {"a/..", '/', ""},
        {"..", '/', ".."},
    };
    for (const Case& c : cases) EXPECT_EQ(S(Path::Normalize(c.path, c.sep)), c.normal) << c.path;

    String p("x/y/../z");
    Path::NormalizeInPlace(p);
    EXPECT_EQ(S(p), "x/z");
}

TEST(PathText, RelativeAndStrip) {
    // From C:\a\d\e the path climbs two levels to C:\a, then goes down into b\c.txt; names compare
    // without case, as "/a/B/c" against "/a/b/" shows.
    EXPECT_EQ(S(Path::RelativePathOfAbsolute("C:\\a\\b\\c.txt", "C:\\a\\d\\e")), "..\\..\\b\\c.txt");
    EXPECT_EQ(S(Path::RelativePathOfAbsolute("C:\\a\\b", "C:\\a")), "b");
    EXPECT_EQ(S(Path::RelativePathOfAbsolute("/a/B/c", "/a/b/")), "c");
    EXPECT_EQ(S(Path::RelativePathOfAbsolute("/a/b", "/A/B")), "");
    // Only whole names match, so "/ab" is not inside "/a" and the result climbs one level first.
    EXPECT_EQ(S(Path::RelativePathOfAbsolute("/ab/c", "/a")), "../ab/c");
    EXPECT_EQ(S(Path::UpLevels("d\\e", 3, '\\')), "..\\..\\");
    // The prefix ends at a separator both paths share: "a/bc" and "a/bd" agree on "a/b", but the
    // partial name does not count, so the result is 1.
    EXPECT_EQ(Path::CommonPrefixEnd("a/b/c", "a/b/d"), 3);
    EXPECT_EQ(Path::CommonPrefixEnd("a/bc", "a/bd"), 1);
    EXPECT_EQ(Path::CommonPrefixEnd("a/b", "a/b/c"), 2);
    // The base's folder part "res/" is taken off without regard to case; a path outside that
    // folder gets a leading '/', and an empty path stays empty.
    EXPECT_EQ(S(Path::StripBase("Res/a/b.txt", "res/x")), "a/b.txt");
    EXPECT_EQ(S(Path::StripBase("other/b.txt", "res/x")), "/other/b.txt");
    EXPECT_EQ(S(Path::StripBase("", "res/x")), "");
    // Canonical normalizes the path, and its last argument chooses '\\' over '/' as the separator
    // of the result.
    EXPECT_EQ(S(Path::Canonical("a\\x\\..\\b", "Res/", false)), "a/b");
    EXPECT_EQ(S(Path::Canonical("a\\x\\..\\b", "Res/", true)), "a\\b");
}

TEST(PathCompare, EqualHashAndFolders) {
    // Equal and Hash both ignore case and treat '\\' and '/' alike, so paths that are Equal hash
    // the same.
    EXPECT_TRUE(Path::Equal("Launcher\\Res\\Launcher.HTM", "launcher/res/launcher.htm"));
    EXPECT_FALSE(Path::Equal("a/b", "a/bc"));
    EXPECT_EQ(Path::Hash("Launcher\\Res\\Launcher.HTM"), Path::Hash("launcher/res/launcher.htm"));
    // The hash starts at 0 and takes h * 5 + byte for each byte: 'a' * 5 + 'b'.
    EXPECT_EQ(Path::Hash("ab"), 5u * 'a' + 'b');
    EXPECT_EQ(Path::Hash("\xE9"), static_cast<std::uint32_t>(-23));  // bytes count as signed

    struct Case { const char* path; const char* folder; bool recursive; bool inside; };
    // A trailing '/' on the folder is optional; a non-recursive check takes only direct children;
    // "database.txt" is not in "data", since the folder name must be followed by a separator; the
    // empty folder holds every path; a folder is not inside itself.
    const Case cases[] = {
        {"data/a.txt", "data", false, true},     {"data/sub/a.txt", "data/", false, false},
        {"data/sub/a.txt", "data/", true, true}, {"database.txt", "data", true, false},
        {"database.txt", "data", false, false},  {"data/sub/", "data", false, true},
        {"a.txt", "", true, true},               {"data", "data", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path::IsInFolder(c.path, c.folder, c.recursive), c.inside) << c.path << " in " << c.folder;
    }
}

TEST(PathCompare, LessPutsDirectChildrenFirst) {
    // Entries of a folder sort before the entries of its subfolders; on one level the comparison
    // ignores case, so "A.txt" and "a.txt" are equivalent.
    EXPECT_TRUE(Path::Less("data/z.txt", "data/a/b.txt"));
    EXPECT_FALSE(Path::Less("data/a/b.txt", "data/z.txt"));
    EXPECT_TRUE(Path::Less("data/a.txt", "data/B.txt"));
    EXPECT_FALSE(Path::Less("data/A.txt", "data/a.txt"));
    EXPECT_TRUE(Path::Less("data", "data/x"));

    // Sorted with Less, the direct children of a folder form one run after the folder.
    std::set<String, Path::LessFunctor> keys;
    // Traced: the top-level names "data.txt" and "zzz" come first, then the direct children of
    // data, then those of data/sub, and last those of data/sub/x.
    for (const char* k : {"data/sub/y.txt", "data/b.txt", "data.txt", "data/a.txt", "data/sub/x/z", "zzz"}) keys.insert(k);
    std::string order;
    for (const String& k : keys) order += S(k) + " ";
    EXPECT_EQ(order, "data.txt zzz data/a.txt data/b.txt data/sub/y.txt data/sub/x/z ");
}

TEST(PathCompare, WildcardMatch) {
    struct Case { const char* pattern; const char* text; bool caseSensitive; bool match; };
    // A pattern must cover the whole text, so "*b" fails on "abc"; "*.*" needs a dot; stars may
    // match nothing, as "a**" on "a" shows; the long runs of 'a' check that several stars still
    // match or fail correctly.
    const Case cases[] = {
        {"*.PAK", "x.pak", false, true}, {"*.PAK", "x.pak", true, false}, {"a?c", "abc", true, true},
        {"*b", "abc", false, false},     {"*", "", false, true},          {"*.*", "noext", false, false},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false, true},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false}, {"a**", "a", false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Path::WildcardMatch(c.pattern, c.text, c.caseSensitive), c.match) << c.pattern;
}

TEST(PathText, PushBackGrowsByLength) {
    String s("abcd");
    s.PushBack('e');
    EXPECT_EQ(s.Capacity(), 9u);  // 4 + max(4, 1) and the terminator
    EXPECT_EQ(S(s), "abcde");
}

// The generic form: '/' alone separates. A path in the Windows form is made generic
// first; a name on disk keeps a '\' or a ':' as one of its characters.
TEST(PathGeneric, JoinsSplitsAndComparesGenericPaths) {
    // '\\' is an ordinary character here, so "a\\b" + "c\\d" is joined with '/', and "usb:" gets a
    // '/' like any other folder name.
    const struct {
        const char *folder, *name, *joined;
    } joins[] = {
        {"../", "Patches/", "../Patches/"},
        {"/a/b", "c", "/a/b/c"},
        {"/a/b/", "c", "/a/b/c"},
        {"", "c", "c"},
        {"usb:", "c", "usb:/c"},
        {"a\\b", "c\\d", "a\\b/c\\d"},
    };
    for (const auto& c : joins) EXPECT_EQ(S(Path::JoinGeneric(c.folder, c.name)), c.joined) << c.folder << " + " << c.name;
    EXPECT_EQ(S(Path::Generic("C:\\Games\\Game")), "C:/Games/Game");
    EXPECT_EQ(S(Path::JoinGeneric(Path::Generic("C:\\Games\\Game"), "bin/Launcher.exe")), "C:/Games/Game/bin/Launcher.exe");

    // "/" has neither a last component nor a folder; only the trailing slashes are trimmed, so
    // "a//b//" keeps its inner "//".
    const struct {
        const char *path, *last, *folder, *trimmed;
    } splits[] = {
        {"/a/bin/", "bin", "/a", "/a/bin"},
        {"Launcher.exe", "Launcher.exe", "", "Launcher.exe"},
        {"/tmp/Upd/bin/Launcher.exe", "Launcher.exe", "/tmp/Upd/bin", "/tmp/Upd/bin/Launcher.exe"},
        {"/Launcher.exe", "Launcher.exe", "/", "/Launcher.exe"},
        {"/", "", "", "/"},
        {"a//b//", "b", "a", "a//b"},
        {"//x", "x", "/", "//x"},
        {"Patch\\1/x.patch", "x.patch", "Patch\\1", "Patch\\1/x.patch"},
    };
    for (const auto& c : splits) {
        EXPECT_EQ(S(Path::LastComponent(c.path)), c.last) << c.path;
        EXPECT_EQ(S(Path::FolderOf(c.path)), c.folder) << c.path;
        EXPECT_EQ(S(Path::WithoutTrailingSlashes(c.path)), c.trimmed) << c.path;
    }

    // Only the last component is searched for a dot, so "bin.d" is not taken for an extension.
    EXPECT_EQ(S(Path::ReplaceExtension("../bin/demo.bin", "old")), "../bin/demo.old");
    EXPECT_EQ(S(Path::ReplaceExtension("../bin.d/demo", "old")), "../bin.d/demo.old");
    // Whole components are compared with case, unlike Equal; an empty folder and the root "/"
    // contain nothing here.
    EXPECT_TRUE(Path::IsSameOrInside("/g/bin/x", "/g"));
    EXPECT_TRUE(Path::IsSameOrInside("/g", "/g/"));
    EXPECT_FALSE(Path::IsSameOrInside("/gx/bin", "/g"));
    EXPECT_FALSE(Path::IsSameOrInside("/G/bin", "/g"));  // letter case counts
    EXPECT_FALSE(Path::IsSameOrInside("/g/bin", ""));
    EXPECT_FALSE(Path::IsSameOrInside("/g/bin", "/"));
}

// Folders are made from a path in either form once it is made generic.
bool MakeFolders(const std::string& path) { return Posix::MakeFolders(Path::Generic(path.c_str()).Std(), 0755).Ok(); }

TEST(PathDisk, FoldersFilesAndCase) {
    TempDir dir;
    // Generic turns the '\\' into '/', so three nested folders a, b and c are made.
    EXPECT_TRUE(MakeFolders(dir / "a/b\\c/"));
    EXPECT_TRUE(Posix::IsFolder(dir / "a/b/c", Posix::Links::Follow));
    EXPECT_FALSE(Posix::IsReadableFile(dir / "a/b", Posix::Links::Follow));
    dir.WriteFile("a/b/File.TXT", "x");
    EXPECT_TRUE(Posix::IsReadableFile(dir / "a/b/File.TXT", Posix::Links::Follow));
    EXPECT_TRUE(Posix::Exists(dir / "a/b/File.TXT", Posix::Links::Follow));
    EXPECT_FALSE(Posix::IsReadableFile(dir / "a/b/missing", Posix::Links::Follow));

    String resolved;
    // ResolveCase finds, component by component, the names on disk that differ only in case; it
    // fails once a component is missing, while ProperCase then hands back the path unchanged.
    ASSERT_TRUE(Path::ResolveCase((dir / "A/B/file.txt").c_str(), resolved));
    EXPECT_EQ(S(resolved), dir / "a/b/File.TXT");
    EXPECT_FALSE(Path::ResolveCase((dir / "A/x/file.txt").c_str(), resolved));
    EXPECT_EQ(S(Path::ProperCase((dir / "A/x").c_str(), '/')), dir / "A/x");
    // "q" does not exist, but ".." cancels it before the case is resolved, giving "a/b/".
    EXPECT_EQ(S(Path::AbsolutePath((dir / "A/q/../B/").c_str())), dir / "a/b/");

    dir.WriteFile("a/b/blocker", "");
    // "blocker" is a file, so nothing can be made below it and the call reports failure.
    EXPECT_FALSE(MakeFolders(dir / "a/b/blocker/sub/"));
}

// A repeated separator is one: every folder named is made, or the call fails.
TEST(PathDisk, MakeFoldersMakesEveryFolderOfAPathWithRepeatedSeparators) {
    TempDir dir;
    // Repeated separators, "." components and backslashes all have to give the plain nested
    // folders checked below.
    for (const char* path : {"a//b", "c/./d/", "e\\\\f\\g", "h///i//"}) {
        EXPECT_TRUE(MakeFolders(dir / path)) << path;
    }
    for (const char* made : {"a/b", "c/d", "e/f/g", "h/i"}) {
        EXPECT_TRUE(std::filesystem::is_directory(dir / made)) << made;
    }
}

TEST(PathDisk, TempNamesAndCurrentFolder) {
    TempDir dir;
    // TempFileName creates the file itself, with the prefix at the start of its name; a second
    // call gives a new name, and a folder that is missing gives an empty name.
    const String name = Path::TempFileName(dir.Path().c_str(), "gam");
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_EQ(S(Path::ParentPath(name)), dir.Path());
    EXPECT_EQ(S(Path::FileName(name)).substr(0, 3), "gam");
    EXPECT_TRUE(Posix::IsReadableFile(name.Std(), Posix::Links::Follow));
    EXPECT_NE(S(Path::TempFileName(dir.Path().c_str(), "gam")), S(name));
    EXPECT_TRUE(Path::TempFileName((dir / "missing/").c_str(), "gam").IsEmpty());

    const String temp = Path::TempPath();
    EXPECT_EQ(temp[temp.Length() - 1], '/');
    EXPECT_FALSE(Path::CurrentDirectory().IsEmpty());
    // A relative name is joined to the current directory with '/'.
    EXPECT_EQ(S(Path::AbsolutePath("x")), S(Path::CurrentDirectory()) + "/x");
}

TEST(PathDisk, FileTimeToDos) {
    // UTC fixes the local time that the conversion uses.
    setenv("TZ", "UTC", 1);
    tzset();
    // The DOS date holds year - 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits
    // 0 to 4; the time holds the hour, the minute and the seconds / 2. Times before 1980 become
    // year 0, month 1, day 1.
    EXPECT_EQ(Path::FileTimeToDos(0), (1u << 21) | (1u << 16));  // before 1980: the first DOS day
    // 2013-05-28 17:45:03 UTC
    const std::uint32_t dos = Path::FileTimeToDos(1369763103);
    EXPECT_EQ(dos >> 16, (33u << 9) | (5u << 5) | 28u);
    // The seconds are counted in two-second units, so 03 is stored as 1; 05 becomes 2, which keeps
    // the later time larger.
    EXPECT_EQ(dos & 0xFFFF, (17u << 11) | (45u << 5) | 1u);
    EXPECT_LT(Path::FileTimeToDos(1369763103), Path::FileTimeToDos(1369763105));
}

TEST(PathDisk, FindFilesMatchesWithoutCase) {
    TempDir dir;
    dir.WriteFile("x/One.PAK", "1");
    dir.WriteFile("x/two.pak", "22");
    dir.WriteFile("x/three.txt", "3");
    dir.WriteFile("x/sub.pak/inner", "");
    std::set<std::string> names;
    // The pattern uses '\\' and matches without case; the folder sub.pak matches as well and is
    // told apart by IsDirectory.
    for (FindFiles find((dir / "x\\*.pak").c_str()); find.IsValid(); find.Next()) {
        const std::string size = std::to_string(find.Info().size);
        names.insert(S(find.Name()) + (find.IsDirectory() ? "/" : ":" + size));
        EXPECT_EQ(S(find.FullPath()), dir / "x/" + S(find.Name()));
    }
    EXPECT_EQ(names, (std::set<std::string>{"One.PAK:1", "two.pak:2", "sub.pak/"}));
    std::size_t all = 0;
    // "*.*" needs a dot, and all four entries have one.
    for (FindFiles find((dir / "x/*.*").c_str()); find.IsValid(); find.Next()) ++all;
    EXPECT_EQ(all, 4u);
    FindFiles none((dir / "missing/*").c_str());
    EXPECT_FALSE(none.IsValid());
}

}  // namespace
