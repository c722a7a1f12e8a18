#pragma once
// The one way the wall calls libtorrent where a call may fail. libtorrent throws where
// it fails (a handle whose torrent has gone, a system call refused, no memory), and the
// launcher throws nothing of its own: no exception passes the wall. Each call names what
// its failure means, where it is made:
//
//     const bool paused = Guarded([&] { return handle_.is_paused(); }, false);
//     if (!Guarded([&] { handle_.flush_cache(); })) Finished.Fire();  // nothing to wait for
#include <exception>
#include <type_traits>

namespace TorrentEngine {

// What call returns, or fallback when it throws.
template <typename Call>
std::invoke_result_t<Call&> Guarded(Call&& call, std::invoke_result_t<Call&> fallback) {
    try {
        return call();
    } catch (const std::exception&) {
        return fallback;
    }
}

// Runs call; false when it threw.
template <typename Call>
bool Guarded(Call&& call) {
    try {
        call();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace TorrentEngine
