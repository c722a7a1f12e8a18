#pragma once
// The lines between the player's launcher, which keeps the window, and the elevated
// instance, which runs as root without a display and does the launcher's work. Each
// line is a JSON array of strings (ScriptJson), its first string the kind:
//
//   elevated -> player                         player -> elevated
//   hello VERSION        a window may open     environment NAME=VALUE...  after hello
//                                              modes WxH...               the same
//   event NAME ARG...    to the page           command CODE ARG           from the page
//   title TEXT           the window's title    answer ID RESULT [PATH]    to an ask
//   ask ID KIND ...      a question (below)    close                      the window closed
//   done                 the window ends
//   end exit|handover    nothing follows / a program this instance starts speaks next
//
// Questions: "message" TEXT CAPTION STYLE (answer: the message box's result),
// "notice" TEXT CAPTION, "yesno" TEXT CAPTION ACCEPT DECLINE ("1" or "0"), and "file"
// TITLE FILTER NAME ACCEPT DECLINE ("1" PATH, or "0").
//
// The elevated side takes every line as untrusted input, as the page's commands are:
// bounded lines, known kinds with the fields they need, numbers checked, environment
// names from a fixed list.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime/String.h"
#include "base/runtime/Vector.h"
#include "platform/display/DisplayModeSource.h"

namespace Relay {

constexpr char16_t kVersion[] = u"1";

// A page command with its argument (a login and password, a path) fits easily; the
// events towards the page carry lists of files and may be long.
constexpr std::size_t kMaxLineToElevated = 64 * 1024;
constexpr std::size_t kMaxLineToPlayer = 16 * 1024 * 1024;
constexpr std::size_t kMaxFields = 1 << 16;
constexpr std::size_t kMaxEnvironmentValue = 4096;

// The kinds of line.
inline constexpr char16_t kHello[] = u"hello";
inline constexpr char16_t kEvent[] = u"event";
inline constexpr char16_t kTitle[] = u"title";
inline constexpr char16_t kAsk[] = u"ask";
inline constexpr char16_t kDone[] = u"done";
inline constexpr char16_t kEnd[] = u"end";
inline constexpr char16_t kEnvironment[] = u"environment";
inline constexpr char16_t kModes[] = u"modes";
inline constexpr char16_t kCommand[] = u"command";
inline constexpr char16_t kAnswer[] = u"answer";
inline constexpr char16_t kClose[] = u"close";

inline constexpr char16_t kEndExit[] = u"exit";
inline constexpr char16_t kEndHandover[] = u"handover";

inline constexpr char16_t kAskMessage[] = u"message";
inline constexpr char16_t kAskNotice[] = u"notice";
inline constexpr char16_t kAskYesNo[] = u"yesno";
inline constexpr char16_t kAskFile[] = u"file";

std::string Encode(const WideStringVector& fields);
// False for a line that is not an array of strings, or an empty one.
bool Decode(std::string_view line, WideStringVector& fields);

// A whole decimal number in range, no sign but '-', no blanks; none otherwise.
std::optional<int> ParseNumber(const WideString& text);

// What of the player's session the programs started for the player need: the display
// (X or Wayland), the session's folders, buses and sound, who they are and their
// language. Nothing else of the player's environment is asked for or taken.
bool IsPlayerEnvironmentName(std::string_view name);
// The player's environment entries, as the player's launcher sends them.
WideStringVector PlayerEnvironmentFields();
// The entries of an "environment" line that pass: a listed name, each once, a value of
// bounded length without NUL.
std::vector<std::string> AcceptedEnvironment(const WideStringVector& fields);

// The screen modes of the player's display, as the player's launcher finds them: the
// elevated instance opens no display to ask.
WideStringVector PlayerDisplayModeFields();
// The sizes of a "modes" line that read as WIDTHxHEIGHT, each side 1 to 65535, at most
// 512 of them.
std::vector<ScreenSize> AcceptedDisplayModes(const WideStringVector& fields);

}  // namespace Relay
