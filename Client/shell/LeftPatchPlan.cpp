#include "shell/LeftPatchPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/runtime/StrUtil.h"
#include "platform/posix/RegularFile.h"
#include "shell/PathText.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

WideString PatchPlanPath(const AppParams& params) {
    return PathText::Join(params.patchesDir, LoadResString(StringId::PatchPlanName));
}

bool TakeLeftPatchPlan(AppParams& params) {
    const std::string path = StrUtil::ToNarrow(PatchPlanPath(params)).Std();
    struct stat info {};
    // A dangling link is a name in the folder all the same.
    if (::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
    std::string bytes;
    if (Posix::ReadRegularFile(path.c_str(), Posix::Links::Refuse, kMaxLeftPlanBytes, bytes) ==
        Posix::ReadOutcome::Whole)
        params.leftPlan = bytes;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
