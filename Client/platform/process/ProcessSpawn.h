#pragma once
// Starting programs: an argv vector handed over as it stands (no command string, so
// no quoting rules and no injection), a working folder and an environment of the
// caller's choice, and no descriptor of ours leaking into the child but the one the
// caller hands on by name.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/process/ProcessHandle.h"

// Another user for a child: the ids and supplementary groups it runs with.
struct SpawnUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

struct SpawnRequest {
    std::string program;            // path of the executable; relative paths resolve in workingDir
    std::vector<std::string> argv;  // argv[0] included; empty means {program}
    std::string workingDir;         // "" keeps the caller's current folder
    // "NAME=value" entries, the child's whole environment; none hands on ours.
    std::optional<std::vector<std::string>> environment = std::nullopt;
    // A descriptor of ours (past stderr) that the child holds as its descriptor
    // kHandedDescriptor, open across the exec; -1 hands on none. It shares our open file
    // and with it a flock held on it, which then lasts until the child ends.
    int handedDescriptor = -1;
    // Runs the child as that user (root only). Its groups, group and user are all set
    // before the program runs, or it does not run at all: never as ourselves.
    std::optional<SpawnUser> user = std::nullopt;
    // Descriptors the child gets as its standard input and output; -1 hands on ours.
    int standardInput = -1;
    int standardOutput = -1;
};

// The number a handed descriptor has in the child.
constexpr int kHandedDescriptor = 3;

// The child's process id, or -1 when it could not be started (errno set).
pid_t SpawnProcess(const SpawnRequest& request);

// Starts the child and opens its handle at once, before anything can reap it; an
// invalid handle when it could not be started (errno set).
ProcessHandle SpawnChild(const SpawnRequest& request);

// The first executable file called name in the folders of $PATH; "" when none.
std::string FindExecutableInPath(const std::string& name);
