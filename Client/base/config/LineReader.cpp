/*
 * Opens a settings file through the POSIX helper, wraps its descriptor in a stdio FILE and reads
 * it one byte at a time into lines, which are then turned from UTF-8 into wide text. Create must
 * succeed before ReadLine is called, and the FILE is closed when the last reference goes.
 */
#include "base/config/LineReader.h"

#include <unistd.h>

#include <cstring>

#include "base/runtime/StrUtil.h"
#include "platform/posix/SettingsFile.h"

namespace Config {

RefPtr<FileLineReader> FileLineReader::Create(const ::String& path) {
    Posix::FileErrorOr<Posix::UniqueFd> fd = Posix::OpenSettingsFile(path.Std());
    if (!fd.Ok()) return nullptr;
    std::FILE* file = ::fdopen(fd->Get(), "rb");
    if (!file) return nullptr;
    // This runs only after fdopen has succeeded, so on failure the UniqueFd still owns the
    // descriptor.
    fd->Release();  // the FILE holds it now
    return RefPtr<FileLineReader>(new FileLineReader(file));
}

FileLineReader::~FileLineReader() { std::fclose(file_); }

bool FileLineReader::ReadLine(bool& conversionFailed, WideString& line) {
    ::String bytes;
    bool any = false;
    int c;
    // Reading stops after the newline, which stays in the line, at EOF, or at kMaxLineBytes. A
    // 70000-byte line gives 65535 bytes now and the rest on the next call.
    while (bytes.Length() < kMaxLineBytes && (c = std::getc(file_)) != EOF) {
        any = true;
        bytes.Append(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (!any) return false;
    // A zero byte ends the text, as it would a C string.
    bytes.Resize(std::strlen(bytes.CStr()));
    StrUtil::StripBom(bytes);
    conversionFailed = !StrUtil::Utf8ToWide(line, bytes);
    return true;
}

}  // namespace Config
