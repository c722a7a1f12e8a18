#include "shell/DemoMarker.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/names/OutsideNames.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/TreeDeletion.h"

namespace {

constexpr std::size_t kMarkerLimit = 260;

}  // namespace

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
    const Posix::FileErrorOr<std::string> folder =
        Posix::CanonicalChild(StrUtil::ToNarrow(patchesDir).Std(), StrUtil::ToNarrow(name).Std());
    if (folder.Ok() && Posix::IsFolder(*folder, Posix::Links::Refuse)) Posix::DeleteTree(*folder);
}

void FinalizeDemoMarker(const AppParams& params) {
    const std::string marker = StrUtil::ToNarrow(params.demoPath).Std();
    // The marker names a folder to delete: as root, only a marker no other user could
    // have written is believed.
    const Posix::FileErrorOr<Posix::FileBytes> contents = Posix::ReadSettingsFile(marker, kMarkerLimit);
    if (contents.Ok()) RemoveDownloadFolder(params.patchesDir, DemoDownloadFolderName(contents->bytes));
    // The marker names the repair torrent, whose files land below the full version's
    // own folder: that folder holds nothing but the cancelled download.
    RemoveDownloadFolder(params.patchesDir, WideString(kFullVersionFolder));
    Posix::RemoveFile(marker);
    WriteEmptyFileReplacing(Path::ReplaceExtension(String(params.demoPath), String("bin")).Std());
}
