/*
 * Walks the numeric entries of /proc, tests each against a predicate and collects their pids; the
 * running variants also drop zombies, judged by the state letter that follows the name in stat.
 */
#include "support/ProcessScan.h"

#include <filesystem>
#include <functional>

#include "support/FileBytes.h"

namespace fs = std::filesystem;

namespace {

// "PID (NAME) STATE PPID ...": what follows the name, which may hold blanks and parentheses.
std::string StatAfterName(const fs::path& process) {
    const std::string stat = ReadWholeFile(process / "stat");
    // rfind, since the name may itself hold ") ": for "12 (a) b) S 1 ..." the rest is "S 1 ...".
    const std::size_t end = stat.rfind(") ");
    return end == std::string::npos ? std::string() : stat.substr(end + 2);
}

bool IsZombie(const fs::path& process) { return StatAfterName(process).compare(0, 1, "Z") == 0; }

std::vector<pid_t> Processes(const std::function<bool(const fs::path& process)>& matches) {
    std::vector<pid_t> found;
    std::error_code error;
    // With the error_code overload, a /proc that cannot be opened yields no entries rather than an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (matches(entry.path())) found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<pid_t> RunningProcesses(const std::function<bool(const fs::path& process)>& matches) {
    return Processes([&](const fs::path& process) { return matches(process) && !IsZombie(process); });
}

}  // namespace

std::vector<pid_t> ProcessesOf(const std::string& path) {
    return RunningProcesses([&](const fs::path& process) {
        std::error_code error;
        return fs::read_symlink(process / "exe", error) == path;
    });
}

std::vector<pid_t> ProcessesWithArgument(const std::string& text) {
    return RunningProcesses(
        [&](const fs::path& process) { return ReadWholeFile(process / "cmdline").find(text) != std::string::npos; });
}

std::vector<pid_t> ZombieChildrenOf(pid_t parent) {
    // For parent 42 a zombie child's rest starts "Z 42 "; the trailing blank keeps parent 4 from
    // matching 42.
    const std::string zombieOf = "Z " + std::to_string(parent) + " ";
    return Processes([&](const fs::path& process) { return StatAfterName(process).rfind(zombieOf, 0) == 0; });
}
