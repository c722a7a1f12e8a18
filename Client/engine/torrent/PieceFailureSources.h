#pragma once
// Who sent the pieces of a torrent that failed their check. libtorrent's alert tells a
// failed piece but not its sources, and a source banned at its first bad piece is gone
// before its other pieces are checked. So a torrent plugin notes, for every piece on
// its way, the connections that sent parts of it, forgets a piece that passes, and
// keeps the senders of one that fails until the torrent takes them on the UI thread.
// The plugin runs on libtorrent's network thread and never calls into libtorrent.
//
//     auto sources = std::make_shared<PieceFailureSources>();
//     params.extensions.push_back(PieceFailureSources::Plugin(sources));   // when added
//     ... on hash_failed_alert: sources->Take(piece) -> {"127.0.0.1 : 8080 (web seed)"}
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libtorrent/client_data.hpp>
#include <libtorrent/extensions.hpp>
#include <libtorrent/torrent_handle.hpp>

class PieceFailureSources {
public:
    using PluginFactory =
        std::function<std::shared_ptr<lt::torrent_plugin>(const lt::torrent_handle&, lt::client_data_t)>;

    // A torrent plugin that notes the sources of the torrent's pieces here.
    static PluginFactory Plugin(std::shared_ptr<PieceFailureSources> sources);

    // Network thread. source: a text safe for a log line.
    void Received(int piece, const std::string& source);
    void Passed(int piece);
    void Failed(int piece);

    // UI thread: the sources of the piece's oldest failure not yet taken, each once, in
    // the order they sent; empty when none was noted.
    std::vector<std::string> Take(int piece);

private:
    std::mutex lock_;
    std::map<int, std::vector<std::string>> sending_;             // pieces on their way
    std::map<int, std::deque<std::vector<std::string>>> failed_;  // failures not yet taken
};
