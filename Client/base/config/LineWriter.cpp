/*
 * Writes a configuration file through a FileReplacement. Create opens the replacement and writes
 * the UTF-8 byte-order mark first, WriteLine adds CR LF to each converted line, and Commit puts
 * the file in place. Once a write fails, every later Write returns false without writing.
 */
#include "base/config/LineWriter.h"

#include "base/runtime/StrUtil.h"
#include "platform/posix/FileMapping.h"
#include "platform/posix/FileMove.h"

namespace Config {

RefPtr<FileLineWriter> FileLineWriter::Create(const ::String& path) {
    if (path.IsEmpty()) return nullptr;
    auto file = std::make_unique<FileReplacement>(path.Std(), ReplacedFileMode(path.Std(), 0644));
    if (file->Descriptor() < 0) return nullptr;
    RefPtr<FileLineWriter> writer(new FileLineWriter(std::move(file)));
    writer->Write(StrUtil::Utf8Bom());
    return writer;
}

FileLineWriter::FileLineWriter(std::unique_ptr<FileReplacement> file) : file_(std::move(file)) {}

FileLineWriter::~FileLineWriter() = default;

bool FileLineWriter::Write(const ::String& bytes) {
    if (!file_ || !file_->Error().Ok()) return false;
    const Posix::FileError error = Posix::WriteAll(file_->Descriptor(), bytes.CStr(), bytes.Length());
    if (error.Ok()) return true;
    file_->Fail(error);
    return false;
}

bool FileLineWriter::WriteLine(const WideString& line) {
    ::String bytes = StrUtil::ToNarrow(line);
    bytes.Append("\r\n");
    return Write(bytes);
}

bool FileLineWriter::Commit() {
    if (!file_) return false;
    const bool committed = file_->Commit().Ok();
    // Dropped whatever the commit gave, so later Write and Commit calls return false.
    file_.reset();
    return committed;
}

}  // namespace Config
