/*
 * A byte source that is either an open file descriptor or a memory range. When memoryBegin_ is
 * set, Size and CopyOut use the memory case. The file constructor leaves handle_ null when opening
 * fails, so Size then reports 0 and reads return false.
 */
#include "base/io/FileSource.h"

#include <cstring>

#include "platform/posix/FileMapping.h"

WinHandle::~WinHandle() { Posix::CloseFile(fd_); }

FileSource::FileSource(const String& path, Mode mode) : writable_(mode == Write) {
    Posix::FileErrorOr<Posix::UniqueFd> file = Posix::OpenFile(path.CStr(), writable_);
    if (!file.Ok()) return;
    handle_ = new WinHandle(file->Release());
    if (writable_) Posix::TouchFile(handle_->Fd());
}

FileSource::FileSource(const std::uint8_t* begin, const std::uint8_t* end) {
    static const std::uint8_t empty = 0;
    // A null begin points both ends at one static byte, so the memory case stays selected with
    // size 0.
    memoryBegin_ = begin ? begin : &empty;
    memoryEnd_ = begin ? end : &empty;
}

std::uint64_t FileSource::Size() const {
    if (memoryBegin_) return static_cast<std::uint64_t>(memoryEnd_ - memoryBegin_);
    if (!handle_) return 0;
    const Posix::FileErrorOr<std::uint64_t> size = Posix::FileSize(handle_->Fd());
    return size.Ok() ? *size : 0;
}

bool FileSource::SetSize(std::uint64_t size) { return writable_ && handle_ && Posix::ResizeFile(Fd(), size).Ok(); }

bool FileSource::CopyOut(void* destination, std::uint64_t offset, std::uint64_t length) const {
    const std::uint64_t size = Size();
    // The test is written as length > size - offset so that no sum can overflow. With size 100,
    // offset 90 and length 20, the check is 20 > 10, so the read is refused.
    if (offset > size || length > size - offset) return false;
    if (length == 0) return true;
    if (memoryBegin_) {
        std::memcpy(destination, memoryBegin_ + offset, static_cast<std::size_t>(length));
        return true;
    }
    if (!handle_) return false;
    const Posix::FileErrorOr<std::size_t> read = Posix::ReadAt(Fd(), destination, static_cast<std::size_t>(length), offset);
    return read.Ok() && *read == length;
}
