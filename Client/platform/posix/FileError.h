#pragma once
// The one shape of the answers of this folder's file primitives. A call that succeeds
// or fails answers a FileError; a call that yields something (a descriptor, a listing,
// bytes) answers a FileErrorOr<T>: the thing, or the error. The error is the errno of
// the step that failed, taken when it failed, so a caller can tell cases apart
// (Code() == ENOENT) and put the failure into words (Words()) without reading errno,
// which any later call may have changed. A check that judges a tree or a settings file
// answers what it found (RootOnlyTree.h's TreeFault), which carries a FileError when
// something could not be checked at all.
//
//   const Posix::FileErrorOr<Posix::UniqueFd> file = Posix::OpenRegularFile(path, Posix::Links::Refuse);
//   if (!file.Ok()) return file.Error();          // pass it on, or file.Error().Words() for a log line
//   ... read through file->Get()
#include <cassert>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace Posix {

class FileError {
public:
    // No error.
    constexpr FileError() = default;
    // An errno value; 0 is no error.
    constexpr explicit FileError(int code) : code_(code) {}
    // The errno of the call that just failed (EIO when that call left none).
    static FileError FromErrno();

    constexpr bool Ok() const { return code_ == 0; }
    constexpr int Code() const { return code_; }
    // The system's words for the error ("No such file or directory"); "" when Ok.
    std::string Words() const;
    // The file system is full, or the user's quota is.
    constexpr bool IsNoSpace() const { return code_ == ENOSPC || code_ == EDQUOT; }

    constexpr bool operator==(const FileError&) const = default;

private:
    int code_ = 0;
};

// A value, or the error that kept the call from giving one. A failure always carries
// a code: a FileError that is Ok given as the error becomes EIO.
template <typename T>
class FileErrorOr {
public:
    FileErrorOr(T value) : value_(std::move(value)) {}
    FileErrorOr(FileError error) : error_(error.Ok() ? FileError(EIO) : error) {}

    bool Ok() const { return error_.Ok(); }
    FileError Error() const { return error_; }

    // The value; only when Ok.
    T& Value() & {
        assert(value_);
        return *value_;
    }
    const T& Value() const& {
        assert(value_);
        return *value_;
    }
    T&& Value() && {
        assert(value_);
        return std::move(*value_);
    }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

private:
    std::optional<T> value_;
    FileError error_;
};

}  // namespace Posix
