// Both halves of the page protocol meet: every command the launcher takes is sent by
// the page's scripts or listed, with its reason, in the window's documentation as one
// no player sends; every event the launcher sends has a handler in the page. Both
// lists are read from the sources, so that a new command or event cannot slip past.
// The main page and the firewall dialog's pages are read together. The page names its
// commands from the table that the build writes from the launcher's own list into the
// page's archive: that table matches the list, and the page sends nothing else.
// GCC 12 with AddressSanitizer takes a std::function inside std::regex's compiler for
// uninitialised (its bug 105616); the warning lands in the library's headers, so the
// pragma stands before the first of them.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/io/ZipArchive.h"
#include "shell/resources/ResourceData.h"
#include "shell/resources/StringIds.h"
#include "support/FileBytes.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = LAUNCHER_TEST_DATA "/..";

std::string Read(const fs::path& path) { return ReadWholeFile(path.string()); }

// Every file below folder whose name ends in one of the suffixes, in a fixed order.
std::map<fs::path, std::string> FilesUnder(const fs::path& folder, std::initializer_list<std::string> suffixes) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        for (const std::string& suffix : suffixes)
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.emplace(entry.path(), Read(entry.path()));
    }
    return files;
}

template <typename Each>
void ForEachMatch(const std::string& text, const std::regex& pattern, Each each) {
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) each(*it);
}

// "Table.Name" -> code: each namespace of the launcher's list of the page's commands,
// the main window's (PageCommand) and the firewall dialog's own (FirewallCommand).
std::map<std::string, int> CommandTable() {
    std::map<std::string, int> table;
    static const std::regex space(R"re(namespace (\w+) \{)re");
    static const std::regex entry(R"re(constexpr int (\w+) = (\d+);)re");
    const std::string header = Read(kRoot / "Client/shell/html/PageCommands.h");
    ForEachMatch(header, space, [&](const std::smatch& m) {
        const std::string body = header.substr(m.position(0), header.find('}', m.position(0)) - m.position(0));
        ForEachMatch(body, entry,
                     [&](const std::smatch& e) { table.emplace(m[1].str() + "." + e[1].str(), std::stoi(e[2])); });
    });
    return table;
}

// Code -> the first name it has in the table.
std::map<int, std::string> LauncherCommands() {
    std::map<int, std::string> commands;
    for (const auto& [name, code] : CommandTable()) commands.emplace(code, name);
    return commands;
}

// The command table as the page's archive in the program carries it: "Table.Name" -> code
// for each `var Table = Object.freeze({ Name: code, ... });` of its script.
std::map<std::string, int> ArchivedCommandTable() {
    std::map<std::string, int> table;
    ByteVector bytes;
    if (!LoadResourceData(ResourceId::UiArchive, bytes)) return table;
    RefPtr<NVFS::ZipArchive> archive(new NVFS::ZipArchive(String(), bytes.Data(), bytes.Data() + bytes.Size()));
    for (std::size_t i = 0; i < archive->GetEntryCount(); ++i) {
        String name;
        if (!archive->GetEntryName(i, name) || name.Std() != "HTMLResources/js/commands.js") continue;
        RefPtr<CDataStream> entry = archive->OpenEntry(i);
        if (!entry) return table;
        const std::string script(reinterpret_cast<const char*>(entry->Data()), entry->Size());
        static const std::regex object(R"re(var (\w+) = Object\.freeze\(\{([^}]*)\}\);)re");
        static const std::regex member(R"re((\w+): (\d+))re");
        ForEachMatch(script, object, [&](const std::smatch& o) {
            const std::string body = o[2];
            ForEachMatch(body, member,
                         [&](const std::smatch& e) { table.emplace(o[1].str() + "." + e[1].str(), std::stoi(e[2])); });
        });
    }
    return table;
}

// Every event name a source of the program hands to the page: "Module.OnEvent", or a
// bare name that belongs to the page's "App" module.
std::set<std::string> LauncherEvents() {
    static const std::regex name(R"re(u"([A-Z]\w*\.[A-Z]\w*|On[A-Z]\w*|AppReady)")re");
    std::set<std::string> events;
    for (const auto& [path, text] : FilesUnder(kRoot / "Client", {".cpp"}))
        ForEachMatch(text, name, [&](const std::smatch& m) { events.insert(m[1]); });
    return events;
}

// The page: the main page, the firewall dialog's pages and every script they load.
std::map<fs::path, std::string> PageFiles() {
    std::map<fs::path, std::string> files = FilesUnder(kRoot / "Client/resources/HTMLResources/js", {".js"});
    for (auto& file : FilesUnder(kRoot / "Client/resources/Launcher/res", {".htm"})) files.insert(file);
    return files;
}

// The text between the brace that opens at `open` and the one that closes it.
std::string Block(const std::string& text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return text.substr(open + 1, i - open - 1);
    }
    return text.substr(open + 1);
}

// A command as the page names it; its table and name are the first two groups.
#define PAGE_COMMAND_NAME R"re(\b(PageCommand|FirewallCommand)\.(\w+))re"

// The codes a script sends: straight to App.send, through a button's data-command (a
// name of PageCommand, or of FirewallCommand on the firewall dialog's pages), as a step
// table's `command: PageCommand.Name`, or through a function of its own that hands its
// first parameter to App.send. A name missing from the table sends nothing.
std::set<int> SentCodes(const std::string& script, const std::map<std::string, int>& table) {
    std::set<int> codes;
    auto add = [&](const std::smatch& m) {
        if (auto found = table.find(m[m.size() - 2].str() + "." + m[m.size() - 1].str()); found != table.end())
            codes.insert(found->second);
    };
    static const std::regex direct(R"re(\bsend\(\s*)re" PAGE_COMMAND_NAME);
    static const std::regex step(R"re(\bcommand:\s*)re" PAGE_COMMAND_NAME);
    static const std::regex button(R"re(data-command="(\w+)")re");
    ForEachMatch(script, direct, add);
    ForEachMatch(script, step, add);
    ForEachMatch(script, button, [&](const std::smatch& m) {
        for (const char* space : {"PageCommand.", "FirewallCommand."})
            if (auto found = table.find(space + m[1].str()); found != table.end()) codes.insert(found->second);
    });
    static const std::regex forwarder(R"re(function (\w+)\((\w+)[^)]*\)\s*\{)re");
    ForEachMatch(script, forwarder, [&](const std::smatch& m) {
        const std::string body = Block(script, m.position(0) + m.length(0) - 1);
        if (body.find("App.send(" + m[2].str() + ")") == std::string::npos &&
            body.find("App.send(" + m[2].str() + ",") == std::string::npos)
            return;
        ForEachMatch(script, std::regex("\\b" + m[1].str() + R"re(\(\s*)re" PAGE_COMMAND_NAME), add);
    });
    return codes;
}

// "Module.Event" for each handler a script gives with App.module, and the bare names
// the bridge answers itself.
std::set<std::string> HandledEvents(const std::string& script) {
    std::set<std::string> handled;
    static const std::regex module(R"re(App\.module\("(\w+)",\s*\{)re");
    static const std::regex key(R"re(^(\w+)\s*:)re");
    ForEachMatch(script, module, [&](const std::smatch& m) {
        const std::string body = Block(script, m.position(0) + m.length(0) - 1);
        // The object's own keys: names followed by ':' outside any nested brackets.
        int depth = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if (c == '{' || c == '(' || c == '[') ++depth;
            else if (c == '}' || c == ')' || c == ']') --depth;
            else if (depth == 0 && (std::isalpha(static_cast<unsigned char>(c)) || c == '_') &&
                     (i == 0 || !std::isalnum(static_cast<unsigned char>(body[i - 1])))) {
                std::smatch found;
                const std::string rest = body.substr(i, 80);
                if (std::regex_search(rest, found, key)) handled.insert(m[1].str() + "." + found[1].str());
            }
        }
    });
    static const std::regex own(R"re(name === "(\w+)")re");
    ForEachMatch(script, own, [&](const std::smatch& m) { handled.insert(m[1]); });
    return handled;
}

// The codes the window's documentation lists as sent by no player: the first column
// of the table under its heading.
std::set<int> ExemptCodes() {
    std::istringstream lines(Read(kRoot / "docs/window-and-preferences.md"));
    std::set<int> codes;
    bool inside = false;
    static const std::regex row(R"re(^\|\s*(\d+)\s*\|)re");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#", 0) == 0) inside = line == "### Commands the page never sends";
        std::smatch m;
        if (inside && std::regex_search(line, m, row)) codes.insert(std::stoi(m[1]));
    }
    return codes;
}

}  // namespace

TEST(PageProtocol, EveryCommandIsSentByThePageOrListedAsSentByNoPlayer) {
    const std::map<int, std::string> commands = LauncherCommands();
    // The readers still find the lists: a renamed file or a new notation fails here.
    ASSERT_TRUE(commands.count(666) && commands.count(2001) && commands.count(10002) && commands.count(77));
    const std::map<std::string, int> table = CommandTable();
    std::set<int> sent;
    for (const auto& [path, text] : PageFiles()) {
        const std::set<int> codes = SentCodes(text, table);
        sent.insert(codes.begin(), codes.end());
    }
    ASSERT_TRUE(sent.count(666) && sent.count(2001) && sent.count(800) && sent.count(45));
    const std::set<int> exempt = ExemptCodes();
    ASSERT_FALSE(exempt.empty());

    for (const auto& [code, name] : commands) {
        SCOPED_TRACE(std::to_string(code) + " " + name);
        EXPECT_TRUE(sent.count(code) || exempt.count(code)) << "no script sends it and the window's documentation does not say why";
    }
    for (int code : exempt) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(commands.count(code)) << "listed, but the launcher has no such command";
        EXPECT_FALSE(sent.count(code)) << "listed as sent by no player, but a script sends it";
    }
}

// The table that the page's archive carries is the launcher's list, name for name, and
// every command that the page's scripts and buttons name is in it: a name the table
// lacks would send nothing (bridge.js), and a code written out by hand would slip past
// the list.
TEST(PageProtocol, ThePageSendsOnlyCommandsOfTheTableItsArchiveCarries) {
    const std::map<std::string, int> table = CommandTable();
    ASSERT_TRUE(table.count("PageCommand.PatchesDownload") && table.count("FirewallCommand.Accept"));
    EXPECT_EQ(ArchivedCommandTable(), table);

    static const std::regex named(PAGE_COMMAND_NAME);
    static const std::regex button(R"re(data-command="([^"]*)")re");
    // A send's first argument, or a step table's command, that is a number or a text.
    static const std::regex literal(R"re((\bsend\(|\bcommand:)\s*["'0-9+-][^,)]*)re");
    std::size_t names = 0, buttons = 0;
    for (const auto& [path, text] : PageFiles()) {
        SCOPED_TRACE(path.filename().string());
        ForEachMatch(text, named, [&](const std::smatch& m) {
            ++names;
            EXPECT_TRUE(table.count(m[1].str() + "." + m[2].str())) << m[0] << " is not in the table";
        });
        // The firewall dialog's buttons may name its own commands too.
        const bool firewall = path.filename().string().rfind("Firewall", 0) == 0;
        ForEachMatch(text, button, [&](const std::smatch& m) {
            ++buttons;
            EXPECT_TRUE(table.count("PageCommand." + m[1].str()) ||
                        (firewall && table.count("FirewallCommand." + m[1].str())))
                << "data-command=\"" << m[1] << "\" names no command of the table";
        });
        ForEachMatch(text, literal,
                     [&](const std::smatch& m) { ADD_FAILURE() << m[0] << ": a code written out by hand"; });
    }
    // The readers still find the names: a new notation fails here.
    EXPECT_GT(names, 40u);
    EXPECT_GT(buttons, 5u);
}

TEST(PageProtocol, EveryEventTheLauncherSendsHasAHandlerInThePage) {
    const std::set<std::string> events = LauncherEvents();
    ASSERT_TRUE(events.count("AppReady") && events.count("Downloader.OnProgress") &&
                events.count("OnWindowActiveStateChanged") && events.count("FWLocale.OnLoad"));
    std::set<std::string> handled;
    for (const auto& [path, text] : PageFiles()) {
        const std::set<std::string> names = HandledEvents(text);
        handled.insert(names.begin(), names.end());
    }
    ASSERT_TRUE(handled.count("AppReady") && handled.count("Repair.OnLockedFile"));

    for (const std::string& event : events) {
        const bool bare = event.find('.') == std::string::npos;
        EXPECT_TRUE(handled.count(event) || (bare && handled.count("App." + event)))
            << event << " reaches no handler of the page";
    }
}
