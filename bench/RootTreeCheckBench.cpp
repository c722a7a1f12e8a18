// Times the check a launcher running as root makes before it works on a tree
// (Posix::FindWhatOthersCanChange: every folder from "/" to the tree and every folder in
// it with its default ACL, files not looked at) over the 20,000-file game tree of the check benchmarks (the
// same folder argument; the tree is written on first use), best of several rounds: warm,
// then, when run as root, cold, with the kernel's caches of names and inodes dropped
// before every round (echo 2 > /proc/sys/vm/drop_caches; this empties them for the whole
// machine). It fails unless the tree passes, so it must be root's and closed to others.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "common/BenchTree.h"
#include "platform/posix/RootOnlyTree.h"

namespace {

constexpr int kWarmRounds = 20;
constexpr int kColdRounds = 3;

bool DropNameCaches() {
    ::sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    control << "2\n";
    return static_cast<bool>(control.flush());
}

// The milliseconds of the best round; nothing when the tree does not pass.
template <class Prepare>
std::optional<double> TimeCheck(const std::string& root, int rounds, Prepare prepare) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<Posix::TreeFault> fault = Posix::FindWhatOthersCanChange({{root, false}});
        best = std::min(best, BenchTree::Seconds(std::chrono::steady_clock::now() - start) * 1000);
        if (fault) {
            std::fprintf(stderr, "the tree does not pass: %s (owner %u, mode %o, error %d)\n", fault->path.c_str(),
                         static_cast<unsigned>(fault->owner), static_cast<unsigned>(fault->mode), fault->error.Code());
            return std::nullopt;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<BenchTree::Tree> tree = BenchTree::Open(argc, argv);
    if (!tree) return 1;
    std::size_t folders = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(tree->root, error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error)) ++folders;
    std::printf("%zu files in %zu folders in %s\n", tree->paths.size(), folders, tree->root.c_str());

    const std::optional<double> warm = TimeCheck(tree->root, kWarmRounds, [] {});
    if (!warm) return 1;
    std::printf("%-44s %8.2f ms\n", "the root check, warm:", *warm);
    if (::geteuid() != 0) return 0;
    const std::optional<double> cold = TimeCheck(tree->root, kColdRounds, [] { DropNameCaches(); });
    if (!cold) return 1;
    std::printf("%-44s %8.2f ms\n", "the root check, names and inodes not cached:", *cold);
    return 0;
}
