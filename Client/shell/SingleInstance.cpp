/*
 * Keeps one launcher per user: TakeSingleInstance tries the named mutex, and when another launcher
 * holds it, sends a "raise" line to the socket whose path both instances derive from the runtime
 * folder; the running instance's LauncherMapFile listens there and presents its window. A refused
 * lock is explained instead, naming the lock file or the runtime folder to remove.
 */
#include "shell/SingleInstance.h"

#include "base/runtime/StrUtil.h"
#include "platform/ipc/RuntimePath.h"
#include "shell/resources/MessageSink.h"

namespace {

constexpr char kRaiseLine[] = "raise";

}  // namespace

WideString RefusedLockMessage(const char* name) {
    // An empty lock-file path selects the message about the fallback runtime folder; otherwise the
    // lock file itself is named.
    const String lockFile = NamedMutex::LockFilePath(name);
    const std::string text =
        lockFile.IsEmpty()
            ? "The launcher does not start: it keeps its lock in " + FallbackRuntimeFolder() +
                  ", which cannot be made, belongs to another user or is open to others. "
                  "Remove that folder, or set XDG_RUNTIME_DIR to a folder of your own."
            : "The launcher does not start: its lock file " + lockFile.Std() +
                  " belongs to another user, who could keep the launcher from ever starting. Remove that file.";
    return StrUtil::ToWide(String(text.c_str()));
}

std::string InstanceSocketPath() { return RuntimeObjectPath("LauncherMapFile", "sock"); }

RefPtr<LauncherMapFile> LauncherMapFile::Create(IPresentable* window) {
    if (!window) return nullptr;
    auto server = LocalLineServer::Listen(InstanceSocketPath(), [window](const std::string& line) {
        // Any other line is ignored; the callback keeps the raw window pointer, so the server must
        // not outlive the window.
        if (line == kRaiseLine) window->Present();
    });
    if (!server) return nullptr;
    RefPtr<LauncherMapFile> mapFile(new LauncherMapFile);
    mapFile->server_ = std::move(server);
    return mapFile;
}

bool HandOverToRunningInstance(int timeoutMs) { return SendLocalLine(InstanceSocketPath(), kRaiseLine, timeoutMs); }

std::unique_ptr<NamedMutex> TakeSingleInstance() {
    auto mutex = std::make_unique<NamedMutex>(kInstanceMutexName, kInstanceMutexWaitMs, kInstanceMutexRetries);
    if (mutex->IsOwned()) return mutex;
    // Refused is asked only once the lock was not taken; the message uses the default name, the
    // same as this mutex's.
    if (mutex->Refused()) {
        GetMessageSink().Show(RefusedLockMessage(), WideString(u"Launcher.exe"), MessageStyle::IconError);
        return nullptr;
    }
    // Whether the running instance answered is not looked at: null is returned either way.
    HandOverToRunningInstance();
    return nullptr;
}
