/*
 * Answers the start-up checks' questions from the running system: its mount table, whether a file
 * can be created in a folder, the effective user, the web engine's version and the firewall
 * service. SystemEnvironment hands out a single function-local static probe that every caller
 * shares.
 */
#include "shell/EnvironmentProbe.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/FileQueries.h"
#include "platform/posix/MountTable.h"
#include "shell/firewall/FirewalldFirewall.h"

std::string SystemEnvironmentProbe::MountTable() {
    Posix::FileErrorOr<std::string> table = ReadOwnMountInfo();
    // A mount table that cannot be read comes back empty.
    return table.Ok() ? std::move(*table) : std::string();
}

int SystemEnvironmentProbe::CreateFileErrorIn(const std::string& folder) {
    // mkstemp creates exclusively under a fresh name, so nothing of the user's is touched.
    std::string probe = (folder.empty() ? std::string(".") : folder) + "/.launcher-write-test-XXXXXX";
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    // A failure that left errno at 0 is still reported, as EIO, because 0 means the folder is
    // writable.
    if (fd < 0) return errno != 0 ? errno : EIO;
    close(fd);
    Posix::RemoveFile(probe);
    return 0;
}

bool SystemEnvironmentProbe::IsRoot() { return geteuid() == 0; }

WebKitVersionNumber SystemEnvironmentProbe::BrowserVersion() { return RunningWebKitVersion(); }

RefPtr<IFirewall> SystemEnvironmentProbe::CreateFirewall() { return ::CreateFirewall(); }

IEnvironmentProbe& SystemEnvironment() {
    static SystemEnvironmentProbe probe;
    return probe;
}
