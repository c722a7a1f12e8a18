#include "shell/DemoMarker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/io/FileStream.h"
#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/names/OutsideNames.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/TreeDeletion.h"

namespace {

constexpr std::size_t kMarkerLimit = 260;

std::string Narrow(const WideString& path) { return StrUtil::ToNarrow(path).Std(); }

bool IsRegularFile(const WideString& path) {
    return !path.IsEmpty() && Posix::IsRegularFile(Narrow(path), Posix::Links::Follow);
}

// True once nothing is left at path.
bool RemoveFile(const std::string& path) {
    const Posix::FileError error = Posix::RemoveFile(path);
    return error.Ok() || error.Code() == ENOENT;
}

// Moves from to to unless to exists: an older "demo.old" is never replaced.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    Posix::RemoveFile(from);
    return true;
}

WideString WithExtension(const WideString& path, const char* extension) {
    return WideString(Path::ReplaceExtension(String(path), String(extension)));
}

}  // namespace

DemoMarker DemoMarker::Find(const WideString& markerPath) {
    if (IsRegularFile(markerPath)) return DemoMarker(DemoState::Demo, markerPath);
    const WideString old = WithExtension(markerPath, "old");
    return DemoMarker(IsRegularFile(old) ? DemoState::Fetching : DemoState::Full, old);
}

bool DemoMarker::BeginFetch() {
    if (state_ != DemoState::Demo || !IsRegularFile(path_)) return false;
    // A failed rename changes nothing, so the page is told nothing.
    return RenameWithoutReplacing(Narrow(path_), Narrow(WithExtension(path_, "old")));
}

bool DemoMarker::CancelFetch() {
    if (state_ != DemoState::Fetching) return false;
    state_ = DemoState::Cancelled;
    return true;
}

void DemoMarker::NameDownload(const WideString& torrentName) const {
    if (state_ != DemoState::Fetching) return;
    String name = Path::FileName(StrUtil::ToNarrow(torrentName));
    const std::size_t dot = name.Std().rfind('.');
    if (dot != std::string::npos) name.Resize(dot);
    // The end of the run removes the folder this names: one plain name or nothing.
    if (!OutsideNames::IsPlainName(name.View())) return;
    const String marker = StrUtil::ToNarrow(WithExtension(path_, "old"));
    if (!Posix::IsReadableFile(marker.Std(), Posix::Links::Follow)) return;
    String text = name;
    text.PushBack('\0');
    WriteFileReplacing(marker, text.CStr(), text.Length());
}

bool DemoMarker::FetchCompleted() {
    if (state_ != DemoState::Fetching || !RemoveFile(Narrow(path_))) return false;
    state_ = DemoState::Full;
    return true;
}

void DemoMarker::FullVersionInstalled() const { RemoveFile(Narrow(path_)); }

void DemoMarker::EndRun(const WideString& patchesDir) {
    if (state_ != DemoState::Cancelled) return;
    const std::string marker = Narrow(path_);
    // The marker names a folder to delete: as root, only a marker no other user could
    // have written is believed.
    const Posix::FileErrorOr<Posix::FileBytes> contents = Posix::ReadSettingsFile(marker, kMarkerLimit);
    if (contents.Ok()) RemoveDownloadFolder(patchesDir, DemoDownloadFolderName(contents->bytes));
    // The marker names the repair torrent, whose files land below the full version's
    // own folder: that folder holds nothing but the cancelled download.
    RemoveDownloadFolder(patchesDir, WideString(kFullVersionFolder));
    RemoveFile(marker);
    WriteEmptyFileReplacing(Narrow(WithExtension(path_, "bin")));
    state_ = DemoState::Demo;
}

WideString DemoDownloadFolderName(std::string_view contents) {
    contents = contents.substr(0, std::min(contents.size(), kMarkerLimit));
    contents = contents.substr(0, contents.find('\0'));
    if (!OutsideNames::IsPlainName(contents)) return WideString();
    WideString name;
    if (!StrUtil::Utf8ToWide(name, String(contents))) return WideString();
    return name;
}

void RemoveDownloadFolder(const WideString& patchesDir, const WideString& name) {
    if (name.IsEmpty()) return;
    const Posix::FileErrorOr<std::string> folder = Posix::CanonicalChild(Narrow(patchesDir), Narrow(name));
    if (folder.Ok() && Posix::IsFolder(*folder, Posix::Links::Refuse)) Posix::DeleteTree(*folder);
}
