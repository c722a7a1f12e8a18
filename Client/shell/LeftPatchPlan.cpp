#include "shell/LeftPatchPlan.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/RegularFile.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

WideString PatchPlanPath(const AppParams& params) {
    return WideString(Path::JoinGeneric(String(params.patchesDir), String(LoadResString(StringId::PatchPlanName))));
}

bool TakeLeftPatchPlan(AppParams& params) {
    const std::string path = String(PatchPlanPath(params)).Std();
    // Only a name that is missing is nothing to take: on a read-only file system the
    // removal of a missing name fails all the same (EROFS). A dangling link is a name in
    // the folder.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
    const Posix::FileErrorOr<Posix::FileBytes> read =
        Posix::ReadRegularFile(path.c_str(), Posix::Links::Refuse, kMaxLeftPlanBytes);
    if (read.Ok() && !read->cut) params.leftPlan = read->bytes;
    const Posix::FileError removed = Posix::RemoveFile(path);
    return removed.Ok() || removed.Code() == ENOENT;
}
