#include "engine/servers/FetchedFiles.h"

#include <cerrno>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "base/vfs/FileCreator.h"
#include "platform/names/OutsideNames.h"
#include "platform/posix/NewFolder.h"

namespace {

// The room a file needs: its size and a margin.
constexpr double kSpaceFactor = 1.3;

bool Failed(int* error, int cause) {
    if (error) *error = cause;
    return false;
}

}  // namespace

WideString ServerFileName(const WideString& name) {
    // Cut in UTF-16: the name given keeps its units, whatever UTF-8 would make of them.
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.Length(); ++i) {
        if (name[i] == u'/' || name[i] == u'\\') start = i + 1;
    }
    WideString last = name.Substr(start);
    // A control character anywhere makes the whole name suspect, not its last part only.
    if (OutsideNames::HasControlCharacter(StrUtil::ToNarrow(name).View())) return WideString();
    return OutsideNames::IsPlainName(StrUtil::ToNarrow(last).View()) ? last : WideString();
}

bool WriteFetchedFile(const WideString& folder, const WideString& relativeName, const ByteVector& bytes, int* error) {
    const WideString root = MakeLongPath(folder);
    const WideString target = MakeLongPath(WideString(Path::Join(String(folder), String(relativeName))));
    if (root.IsEmpty() || target.IsEmpty()) return Failed(error, EINVAL);
    // Through the file creator, so that the file system looks at the new file again.
    RefPtr<NVFS::CWinFileCreator> creator = NVFS::CWinFileCreator::Create(String(root));
    if (creator->WriteWhole(String(target), bytes.Data(), bytes.Size())) return true;
    return Failed(error, errno != 0 ? errno : EIO);
}

bool SaveWithSpaceCheck(const ByteVector& bytes, const WideString& folder, const WideString& relativeName,
                        const IDiskSpaceChecker& checker, int* error) {
    if (folder.IsEmpty() || !OutsideNames::IsRelativePath(StrUtil::ToNarrow(relativeName).View()))
        return Failed(error, EINVAL);
    Posix::MakeFolders(Path::Generic(String(folder)).Std(), 0755);  // a failure shows in the write below
    if (!checker.HasFreeSpace(static_cast<double>(bytes.Size()) * kSpaceFactor)) return Failed(error, ENOSPC);
    return WriteFetchedFile(folder, relativeName, bytes, error);
}
