/*
 * Writes, deletes and moves real files for paths mapped under a root, and fires changed with each
 * resolved path. Every operation first resolves its path through ResolvePath. Create connects
 * changed to the global file system's MarkChanged, so its cached entries for those paths are
 * checked against the disk again on the next lookup.
 */
#include "base/vfs/FileCreator.h"

#include <cstdio>

#include "base/io/FileStream.h"
#include "base/io/Path.h"
#include "base/io/ZipPacker.h"
#include "base/vfs/WinVFS.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/NewFolder.h"

namespace NVFS {

RefPtr<CWinFileCreator> CWinFileCreator::Create(const String& root) {
    RefPtr<CWinFileCreator> creator(new CWinFileCreator(root));
    RefPtr<IVFS> global = GetGlobalVFS();
    // With any global file system that is not a CWinVFS, or none, the event stays unconnected.
    if (auto* vfs = dynamic_cast<CWinVFS*>(global.Get())) creator->changed.Connect<&CWinVFS::MarkChanged>(vfs);
    return creator;
}

bool CWinFileCreator::WriteWhole(const FilePath& path, const void* data, std::size_t size) {
    String full;
    ResolvePath(full, path);
    if (!WriteFileReplacing(full, data, size)) return false;
    changed.Fire(full);
    return true;
}

void CWinFileCreator::ResolvePath(String& out, const FilePath& path) {
    const RelativePath relative = MakeRelative(path.path, root_);
    // With root "/g/", both "/g/data/a.txt" and "data/a.txt" resolve to "/g/data/a.txt"; a path
    // outside the root only gets forward slashes.
    if (relative.inside) {
        out = root_ + relative.path;
    } else {
        Path::ToForwardSlashes(out, path.path);
    }
}

RefPtr<CDataStream> CWinFileCreator::CreateMapped(const FilePath& path) {
    String full;
    ResolvePath(full, path);
    RefPtr<CFileStream> stream(new CFileStream(full, true));
    if (stream->HasError()) return nullptr;
    changed.Fire(full);
    return RefPtr<CDataStream>(stream.Get());
}

RefPtr<IFileWriter> CWinFileCreator::CreateCompressed(const FilePath& path) {
    String full;
    ResolvePath(full, path);
    Posix::MakeFolders(Path::Generic(Path::ParentPath(full)).Std(), 0755);  // a failure shows in the open
    RefPtr<ZipPacker> packer = ZipPacker::Create(full);
    if (!packer) return nullptr;
    changed.Fire(full);
    return RefPtr<IFileWriter>(packer.Get());
}

bool CWinFileCreator::Delete(const FilePath& path) {
    String full;
    ResolvePath(full, path);
    // The path is reported before the removal, whatever its outcome.
    changed.Fire(full);
    return Posix::RemoveFile(full.Std()).Ok();
}

bool CWinFileCreator::Move(const FilePath& from, const FilePath& to) {
    String source;
    String target;
    ResolvePath(source, from);
    ResolvePath(target, to);
    changed.Fire(source);
    changed.Fire(target);
    // Both paths have already been reported; only std::rename's result decides the return.
    return std::rename(source.CStr(), target.CStr()) == 0;
}

}  // namespace NVFS
