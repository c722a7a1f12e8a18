/*
 * CFileStream forwards to a CMemoryMappedFile, copying its own state to the inner stream before
 * each forwarded call and taking it back afterwards. Reading opens the file itself. Writing maps
 * the temporary file of a FileReplacement, and Close finishes that mapping and then commits or
 * fails the replacement. The destructor calls Close, and a second Close only reports the earlier
 * outcome.
 */
#include "base/io/FileStream.h"

#include <cerrno>

#include "base/io/Path.h"
#include "base/vfs/IVFS.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/NewFolder.h"

CFileStream::CFileStream(NVFS::IVFS* vfs, const NVFS::FilePath& path) : CDataStream(StreamError) {
    if (vfs) inner_ = vfs->OpenMapped(path);
    if (inner_) state_ = inner_->State();
}

CFileStream::CFileStream(const String& path, bool write) : CDataStream(StreamError) {
    // A failure shows in the open.
    if (write) Posix::MakeFolders(Path::Generic(Path::ParentPath(path)).Std(), 0755);
    OpenFile(path, write);
}

CFileStream::CFileStream(const WideString& path, bool write) : CDataStream(StreamError) {
    OpenFile(String(path), write);
}

void CFileStream::OpenFile(const String& path, bool write) {
    if (!write) {
        inner_ = new CMemoryMappedFile(path, FileSource::Read);
        if (!inner_->IsReadable()) inner_->SetError();
        state_ = inner_->State();
        return;
    }
    replacement_ = std::make_unique<FileReplacement>(path.Std(), ReplacedFileMode(path.Std(), 0644));
    if (replacement_->Descriptor() < 0) return;  // stays in error: nothing was created
    inner_ = new CMemoryMappedFile(String(replacement_->TemporaryPath().c_str()), FileSource::Write);
    StreamState inner = inner_->State();
    if (inner.flags & StreamWritable) {
        // The cursor is 0 after Open, so this sets the size to 0: the written file starts empty,
        // whatever the temporary file held.
        inner.size = inner.cursor;
    } else {
        inner.flags |= StreamError;
    }
    inner_->SetState(inner);
    state_ = inner;
}

template <class Operation>
void CFileStream::WithInner(Operation operation) {
    if (!inner_) return;
    inner_->SetState(state_);
    operation(*inner_);
    state_ = inner_->State();
}

void CFileStream::Reallocate(std::size_t keep, std::size_t newCapacity) {
    WithInner([&](CDataStream& inner) { inner.Reallocate(keep, newCapacity); });
}

void CFileStream::Flush() {
    WithInner([](CDataStream& inner) { inner.Flush(); });
}

bool CFileStream::Close() {
    if (closed_) return !HasError();
    closed_ = true;
    bool ok = !HasError();
    if (inner_) {
        inner_->SetState(state_);
        if (replacement_) ok = static_cast<CMemoryMappedFile*>(inner_.Get())->Finish() && ok;
        inner_.Reset();
    }
    if (replacement_) {
        // A failed write or finish marks the replacement failed, so Commit reports an error
        // instead of putting an incomplete file at the path.
        if (!ok) replacement_->Fail(Posix::FileError(EIO));
        ok = replacement_->Commit().Ok();
        replacement_.reset();
    }
    // After closing, the stream keeps no buffer; a failure anywhere adds StreamError to the flags
    // it already had.
    state_ = StreamState{nullptr, 0, 0, 0, state_.flags | (ok ? 0u : StreamError)};
    return ok;
}

CFileStream::~CFileStream() { Close(); }

bool WriteFileReplacing(const String& path, const void* data, std::size_t size) {
    Posix::MakeFolders(Path::Generic(Path::ParentPath(path)).Std(), 0755);  // a failure shows in the write
    const Posix::FileError error = ReplaceFileWithBytes(path.Std(), data, size, ReplacedFileMode(path.Std(), 0644));
    // errno is set only on failure; on success it is left as it was.
    if (!error.Ok()) errno = error.Code();
    return error.Ok();
}
