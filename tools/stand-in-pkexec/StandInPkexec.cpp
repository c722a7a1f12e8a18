// A stand-in for pkexec in the tests of the elevated road: the test copies it into a
// folder of its own and makes it setuid root there. Like pkexec it runs its first
// argument (an absolute path) as root with the remaining arguments, with only the
// descriptors 0-2, in a bare environment that names the caller in PKEXEC_UID, in root's
// home; there is no password to ask. Beside itself it records each start's arguments
// (pkexec.args, one per line, a blank line after each start) and obeys two files: with
// "cancel" there it ends with 126, as pkexec does when the prompt is dismissed, with
// "refuse" with 127, as when authorisation fails. "root-home" there, when it exists,
// is root's home. It asks no password, so it serves only the one user that the file
// "caller" beside it names (root's, written by whoever made it setuid), and nobody when
// that file is missing: no other user of the machine gets root through it while a test
// or the demo runs.
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    std::string own(path, static_cast<std::size_t>(length));
    return own.substr(0, own.rfind('/'));
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool IsTheCaller(const std::string& record, uid_t caller) {
    const int fd = open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    char text[32] = {};
    const bool trusted = fstat(fd, &info) == 0 && info.st_uid == 0 && (info.st_mode & 022) == 0;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    return trusted && got > 0 && std::strtoul(text, nullptr, 10) == caller;
}

// pkexec keeps these of the caller's environment (DISPLAY and XAUTHORITY only for an
// action that allows a GUI, which the launcher's is not).
constexpr const char* kKept[] = {"SHELL", "LANG", "LINGUAS", "LANGUAGE", "LC_COLLATE", "LC_CTYPE", "LC_MESSAGES",
                                 "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_ALL", "TERM", "COLORTERM"};

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = OwnFolder();
    if (folder.empty()) return 127;
    if (FILE* record = std::fopen((folder + "/pkexec.args").c_str(), "a")) {
        for (int i = 1; i < argc; ++i) std::fprintf(record, "%s\n", argv[i]);
        std::fprintf(record, "\n");
        std::fclose(record);
    }
    if (!IsTheCaller(folder + "/caller", getuid())) return 127;
    if (Exists(folder + "/cancel")) return 126;
    if (Exists(folder + "/refuse") || argc < 2 || argv[1][0] != '/') return 127;

    const uid_t caller = getuid();
    std::vector<std::string> environment;
    for (const char* name : kKept)
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    const std::string home = Exists(folder + "/root-home") ? folder + "/root-home" : "/root";
    environment.push_back("HOME=" + home);
    environment.push_back("USER=root");
    environment.push_back("LOGNAME=root");
    environment.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
    environment.push_back("PKEXEC_UID=" + std::to_string(caller));
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    if (setgroups(0, nullptr) != 0 || setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) return 127;
    syscall(SYS_close_range, 3u, ~0u, 0u);
    if (chdir(home.c_str()) != 0 && chdir("/") != 0) return 127;
    execve(argv[1], argv + 1, envp.data());
    std::perror("pkexec stand-in");
    return 127;
}
