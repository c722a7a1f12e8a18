/*
 * Runs a private dbus-daemon with its socket in the object's folder, as a session bus or under a
 * system-bus configuration that allows everything. StartDaemon reads the bus address from a pipe,
 * and StartMock starts a python-dbusmock service on that address, so one of the two Start methods
 * must come first. StartMock then polls the bus until the mock owns its name. CallForBool opens a
 * connection for one call only. The destructor sends SIGTERM to the mocks, then to the daemon, and
 * reaps each one.
 */
#include "support/PrivateDbus.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// quiet: the child's stdout and stderr go to /dev/null (the daemon's warnings, the
// mock's log of every call).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment, int outFd,
            bool quietOut, bool quietErr) {
    // The argument and environment pointers point into strings that live until posix_spawnp
    // returns.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The extra entries are placed ahead of the inherited ones.
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's write end becomes fd 3 in the child, the descriptor that --print-address=3 names.
    // Every other pipe end is close-on-exec and does not reach the child.
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 3);  // dup2 clears close-on-exec
    if (quietOut) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quietErr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]. On failure the result is -1.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // waitpid blocks until the child exits and reaps it, so no zombie remains.
    waitpid(pid, nullptr, 0);
}

// Debian's interpreter carries python3-dbusmock; one earlier on PATH may not.
std::string PythonWithDbusmock() {
    // /usr/bin/python3 is tried first, then the first python3 on PATH. Only one that imports
    // dbusmock and exits with 0 is returned.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const pid_t pid = Spawn({python, "-c", "import dbusmock"}, {}, -1, true, true);
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return python;
    }
    return std::string();
}

}  // namespace

bool PrivateDbus::Start() { return StartDaemon({"--session", "--address=unix:path=" + (folder_ / "bus")}); }

bool PrivateDbus::StartSystemBus() {
    // The daemon listens on the same "bus" socket path in the folder as the session form does.
    const std::string config = folder_ / "system.conf";
    const std::string text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>system</type><listen>unix:path=" + (folder_ / "bus") + "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
        "<allow receive_sender=\"*\"/></policy></busconfig>\n";
    // The bus's socket lies in the folder, which every user must be able to pass.
    if (folder_.Path().empty() || chmod(folder_.Path().c_str(), 0755) != 0 || !WriteWholeFile(config, text))
        return false;
    return StartDaemon({"--config-file=" + config});
}

bool PrivateDbus::StartDaemon(const std::vector<std::string>& configuration) {
    if (folder_.Path().empty()) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args{"dbus-daemon"};
    args.insert(args.end(), configuration.begin(), configuration.end());
    // --nofork keeps the daemon as the spawned child, so Stop can end it. The address is printed
    // to fd 3 and ends in a newline.
    args.insert(args.end(), {"--nofork", "--nopidfile", "--print-address=3"});
    daemon_ = Spawn(args, {}, fds[1], true, true);
    // The parent closes its write end, so a daemon that exits without printing gives end of file
    // and the read loop ends.
    close(fds[1]);
    std::string address;
    // The address is read byte by byte up to the newline, which is left out. Each byte may take up
    // to 20 s to arrive.
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (daemon_ > 0 && poll(&wait, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    close(fds[0]);
    // An empty address_ means failure. A daemon that was spawned is still stopped by the
    // destructor.
    address_ = address;
    return !address_.empty();
}

bool PrivateDbus::StartMock(const std::string& templatePath, const std::string& parametersJson,
                            const std::string& busName) {
    const std::string python = PythonWithDbusmock();
    if (address_.empty() || python.empty()) return false;
    // --session together with DBUS_SESSION_BUS_ADDRESS puts the mock on the private bus, even when
    // that bus runs the system configuration. Its stderr is kept, so the mock's errors appear in
    // the test output.
    const pid_t pid = Spawn({python, "-m", "dbusmock", "--session", "--template", templatePath, "--parameters",
                             parametersJson},
                            {"DBUS_SESSION_BUS_ADDRESS=" + address_}, -1, true, false);
    if (pid <= 0) return false;
    mocks_.push_back(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        bool owned = false;
        // Polls every 50 ms, for up to 30 s, until busName has an owner on the private bus.
        if (CallForBool("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                        g_variant_new("(s)", busName.c_str()), owned) &&
            owned)
            return true;
        // WNOHANG returns pid only when the mock has already exited. It is reaped here and dropped
        // from mocks_, so it is not stopped a second time.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            mocks_.pop_back();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A mock that never took its name stays in mocks_, and the destructor stops it.
    return false;
}

bool PrivateDbus::CallForBool(const std::string& busName, const std::string& path, const std::string& interfaceName,
                              const std::string& method, GVariant* parameters, bool& answer) const {
    // MESSAGE_BUS_CONNECTION makes the connection register with the bus, which is needed before
    // calling named services.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection) {
        // parameters comes from g_variant_new as a floating reference. Sinking and then releasing
        // it frees it on this path too, just as the call below consumes it.
        g_variant_unref(g_variant_ref_sink(parameters));
        return false;
    }
    // The reply must have the type "(b)". The call times out after 2000 ms, and errors are
    // dropped, which gives a false return.
    GVariant* reply = g_dbus_connection_call_sync(connection, busName.c_str(), path.c_str(), interfaceName.c_str(),
                                                  method.c_str(), parameters, G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) {
        gboolean value = FALSE;
        g_variant_get(reply, "(b)", &value);
        answer = value;
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    // When there was no reply, answer is left unchanged.
    return reply != nullptr;
}

PrivateDbus::~PrivateDbus() {
    // The mocks are stopped before the daemon they are connected to.
    for (pid_t pid : mocks_) Stop(pid);
    Stop(daemon_);
}
