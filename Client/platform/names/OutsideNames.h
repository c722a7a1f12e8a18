#pragma once
// The one rule for names from outside: the update server's file names, a torrent's
// files, a version file's folders and files, the repair list, ZIP archive entries, the
// page's vfs: addresses, and the folder names the launcher keeps in its marker files.
// Every such name is checked here before it is joined to a folder, under the policy that
// says how it is used:
//
//   plain name     one element of a path: a torrent's path element, a server's file
//                  name, a folder under Patches/ that the launcher will delete
//   relative path  plain names joined by '/': a file below the game root or below a
//                  download folder
//   resource key   an entry of the virtual file system: a relative path that may end
//                  with one '/', as a folder entry of an archive and a listed folder do
//
// Each policy refuses an empty text, an absolute path, "." and ".." elements, empty
// elements (a doubled '/', a leading one, and a trailing one but for a resource key)
// and control characters (0x00-0x1F and 0x7F), which would reach file names and log
// lines. Bytes from 0x80 up pass: names are UTF-8, and whether a name decodes is its
// reader's concern, not a question of where it lands.
//
// Backslash: never part of a name. The path helpers (base/io/Path.h) read '\' as a
// separator while the file system keeps it as a character, so a name holding one would
// be a single element here and two elsewhere. A reader whose names are spelt with '\'
// as a separator (a version file or a repair list made on another system, an archive's
// entries) turns it into '/' before it asks, as it must before it uses the name at all.
//
// Drive names: an element whose second character is ':' ("C:", "c:x") is refused. The
// path helpers and the virtual file system take a path that starts so as absolute, so
// the same text would lie inside a folder here and outside it there; no name that the
// update system makes has one.
//
// Pure text functions, callable from any thread.
//
//   if (!OutsideNames::IsRelativePath(relative.View())) return kBadDownload;  // never joined
#include <string_view>

namespace OutsideNames {

// A control character (0x00-0x1F or 0x7F) anywhere in text.
bool HasControlCharacter(std::string_view text);

bool IsPlainName(std::string_view name);
bool IsRelativePath(std::string_view path);
bool IsResourceKey(std::string_view key);

}  // namespace OutsideNames
