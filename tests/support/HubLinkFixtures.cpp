/*
 * Helpers for tests that drive a fake hub: polling a condition until a deadline, reading a file as
 * lines, owning a spawned fake hub process, and writing a shell script that logs each start and
 * then turns into the fake hub. FakeHubProcess opens a ProcessHandle only when the spawn gave a
 * positive pid; when it did not, IsRunning answers false and WaitForExit answers -1.
 */
#include "support/HubLinkFixtures.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/process/ProcessSpawn.h"
#include "support/FileBytes.h"

// The condition is checked before the deadline, so a timeout of 0 still gets one check. Checks
// repeat every 2 ms, and false comes only after a failed check at or past the deadline.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    // A file that cannot be opened reads as no lines. A trailing newline adds no empty line.
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& path, const std::string& line) {
    for (const std::string& candidate : ReadLines(path)) {
        if (candidate == line) return true;
    }
    return false;
}

FakeHubProcess::FakeHubProcess(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {FAKE_HUB_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = SpawnProcess({FAKE_HUB_PATH, argv, std::string()});
    if (pid > 0) process_ = ProcessHandle::Open(pid);
}

FakeHubProcess::~FakeHubProcess() {
    if (!process_.IsValid()) return;
    // A wait of 0 only asks whether the process has already exited. A hub still running is killed
    // and given up to 5 s to be reaped.
    if (process_.WaitForExit(0) != WaitResult::Exited) {
        process_.Kill();
        process_.WaitForExit(5000);
    }
}

// A zero wait that times out means the process has not exited yet.
bool FakeHubProcess::IsRunning() { return process_.IsValid() && process_.WaitForExit(0) == WaitResult::TimedOut; }

int FakeHubProcess::WaitForExit(int timeoutMs) {
    int code = -1;
    return process_.IsValid() && process_.WaitForExit(timeoutMs, &code) == WaitResult::Exited ? code : -1;
}

namespace {

// Wraps the text in single quotes for the shell, turning each quote into '\'' so it closes,
// escapes and reopens: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

void WriteHubScript(const std::string& path, const std::string& countFile,
                    const std::vector<std::string>& fakeHubArguments) {
    // Each run of the script adds one "started" line to countFile, so the number of lines counts
    // the starts.
    std::string script = "#!/bin/sh\necho started >> " + Quoted(countFile) + "\n";
    // With no arguments the script only logs and exits. With arguments, exec replaces the shell
    // with the fake hub, which keeps the script's process.
    if (!fakeHubArguments.empty()) {
        script += "exec " + Quoted(FAKE_HUB_PATH);
        for (const std::string& argument : fakeHubArguments) script.append(" ").append(Quoted(argument));
        script += "\n";
    }
    WriteWholeFile(path, script);
    chmod(path.c_str(), 0700);
}
