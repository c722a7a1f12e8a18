/*
 * Byte-level file helpers for tests: whole-file writes and reads, an existence check, a seeded
 * byte pattern, truncation from a forked process, and detection of temporary files beside a
 * target.
 */
#include "support/FileBytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::error_code ignored;
    // Folder errors are ignored here; a folder that is still missing shows up as the stream
    // failing, which the flush result reports.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // Plain reads rather than a stream: a /proc file of a process that ends meanwhile
    // fails its read (ESRCH), which a stream buffer reports by throwing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string read;
    char chunk[65536];
    ssize_t count = 0;
    // Loops until read returns 0 at end of file; EINTR retries, and any other error leaves count
    // negative, which the check after close turns into false.
    while ((count = ::read(fd, chunk, sizeof chunk)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        read.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    // bytes is assigned only on success, so a failed read keeps the caller's previous content.
    if (count < 0) return false;
    bytes = std::move(read);
    return true;
}

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    // The result is dropped: an unreadable file and an empty one both give an empty string.
    ReadWholeFile(path, bytes);
    return bytes;
}

bool FileExistsAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The seed is spread by a multiply and shifted off zero by one; each byte then advances the
    // state by a multiply and add, and the char cast keeps bits 16 to 23 of the state.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

void CutFromAnotherProcess(const std::string& path, long long size) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports truncate's success by exit code; a failed ASSERT returns early from this
    // void function.
    if (child == 0) _exit(::truncate(path.c_str(), static_cast<off_t>(size)) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

bool HasTemporaryFileBeside(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    std::error_code error;
    // With error set, a folder that cannot be opened yields no entries, so the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        const std::string other = entry.path().filename().string();
        // rfind at 0 is a starts-with test: for save.dat, ".save.dat.launcher-ab12" and
        // "save.dat.tmp" match, "save.dat.bak" does not.
        if (other.rfind("." + name + ".", 0) == 0 || other == name + ".tmp") return true;
    }
    return false;
}
