#include "platform/posix/FileError.h"

#include <cstring>

namespace Posix {

FileError FileError::FromErrno() { return FileError(errno != 0 ? errno : EIO); }

std::string FileError::Words() const {
    if (Ok()) return std::string();
    char buffer[256];
    // The GNU strerror_r: the words may be in buffer or in a static text of its own.
    return ::strerror_r(code_, buffer, sizeof buffer);
}

}  // namespace Posix
