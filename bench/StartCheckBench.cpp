// Times the check before a start: the installed signed version file read and its
// signature checked, the program's record looked up, and the MD5 of every byte of the
// program (ProgramCheck::Run, what a worker does before the game, the payment updater,
// the hub, the applier or a restarted launcher starts), for programs of 8, 64 and 256
// MiB in a signed version file of 20,000 records, warm (best of five) and cold (the
// program's pages evicted before each of three rounds), beside md5sum of the same file.
// The files go into the folder given (default $TMPDIR, /tmp without it).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "VersionFileWriter.h"
#include "engine/checks/ProgramCheck.h"
#include "engine/gamedata/BuiltInKey.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWarmRounds = 5;
constexpr int kColdRounds = 3;
constexpr int kOtherRecords = 20000;

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Evict(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t state = size * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t word = state * 0x2545F4914F6CDD1Dull;
        std::memcpy(&bytes[i], &word, 8);
    }
    return bytes;
}

// The best time of one call, in milliseconds, each round after prepare.
template <class Prepare, class Call>
double Best(int rounds, Prepare prepare, Call call) {
    double best = 1e12;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        if (!call()) return -1;
        best = std::min(best, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string privateKey, publicKey;
    if (!VersionWriter::ReadFile(SAMPLE_VERSION_PRIVATE_KEY, privateKey) ||
        !VersionWriter::ReadFile(SAMPLE_VERSION_PUBLIC_KEY, publicKey) ||
        publicKey != std::string(reinterpret_cast<const char*>(Game::BuiltInKey()), Game::BuiltInKeyLength())) {
        std::fprintf(stderr, "StartCheckBench: the launcher was built with another version key than the sample one\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp")) / "launcher-startcheck-bench";
    fs::create_directories(folder / "bin");
    std::printf("the check before a start (version file of %d records + MD5 of the program), best of %d warm and %d cold\n",
                kOtherRecords + 1, kWarmRounds, kColdRounds);
    std::printf("%10s %12s %12s %12s %12s\n", "program", "warm ms", "cold ms", "md5sum warm", "md5sum cold");
    for (const std::size_t mib : {8, 64, 256}) {
        const std::string program = (folder / "bin/ZIrira.exe").string();
        const std::string bytes = Bytes(mib << 20);
        VersionWriter::WriteFile(program, bytes);
        // A version file of a large game: the program among many others.
        VersionWriter::Model model;
        model.version = "1.0.2";
        VersionWriter::FolderEntry data{"/data/", {}};
        for (int i = 0; i < kOtherRecords; ++i) {
            VersionWriter::FileEntry entry;
            entry.name = "file" + std::to_string(i) + ".pak";
            entry.size = static_cast<std::uint32_t>(i);
            data.files.push_back(entry);
        }
        VersionWriter::FileEntry listed;
        listed.name = "ZIrira.exe";
        VersionWriter::FillHashes(bytes, listed);
        model.folders = {{"/bin/", {listed}}, data};
        const std::string versionFile = (folder / "game.version").string();
        VersionWriter::WriteFile(versionFile, VersionWriter::Compose(model, 5, 9, privateKey));

        ProgramCheck::Request request;
        request.listings.push_back({String(versionFile.c_str()), true, {}});
        request.files.push_back({String(program.c_str()), String("bin/ZIrira.exe")});
        request.everyFileListed = true;
        const auto check = [&] {
            Game::CheckGate gate;
            return ProgramCheck::Run(request, gate).Passed();
        };
        const std::string md5sum = "md5sum '" + program + "' > /dev/null";
        const auto external = [&] { return std::system(md5sum.c_str()) == 0; };
        const auto warmUp = [&] {};
        const auto cold = [&] {
            Evict(program);
            Evict(versionFile);
        };
        check();  // the page cache holds the files now
        const double warm = Best(kWarmRounds, warmUp, check);
        const double coldCheck = Best(kColdRounds, cold, check);
        const double warmMd5 = Best(kWarmRounds, warmUp, external);
        const double coldMd5 = Best(kColdRounds, cold, external);
        std::printf("%7zu MiB %12.1f %12.1f %12.1f %12.1f\n", mib, warm, coldCheck, warmMd5, coldMd5);
        if (warm < 0 || coldCheck < 0) {
            std::fprintf(stderr, "StartCheckBench: the program did not pass its check\n");
            return 1;
        }
    }
    fs::remove_all(folder);
    return 0;
}
