/*
 * Records which connections sent each piece of a torrent, so that a piece failing its hash check
 * can be traced to its sources. Plugin installs one TorrentWatch per torrent, and that
 * TorrentWatch creates one ConnectionWatch per connection. Each ConnectionWatch reports the pieces
 * it receives through Received, and TorrentWatch reports each checked piece through Passed or
 * Failed. Failed moves a piece's senders into a queue for that piece, which Take empties oldest
 * first on the UI thread. The mutex guards both maps across the two threads.
 */
#include "engine/torrent/PieceFailureSources.h"

#include <algorithm>
#include <utility>

#include <libtorrent/peer_connection.hpp>
#include <libtorrent/peer_connection_handle.hpp>
#include <libtorrent/peer_request.hpp>

#include "base/runtime/StrUtil.h"
#include "engine/torrent/PeerText.h"

namespace {

// "ADDRESS : PORT (web seed)", or "(peer ID)" with the peer's id as escaped text.
std::string SourceText(const lt::peer_connection_handle& connection) {
    const lt::tcp::endpoint& remote = connection.remote();
    WideString text = EndpointText(remote.address(), remote.port());
    // Only bittorrent connections carry a peer id; every other connection type is labelled as a
    // web seed.
    if (connection.type() == lt::connection_type::bittorrent) {
        text += WideString(u" (peer ") + PeerIdText(connection.pid()) + WideString(u")");
    } else {
        text += WideString(u" (web seed)");
    }
    return StrUtil::ToNarrow(text).Std();
}

// One connection: notes each piece it sends part of, once per run of blocks of that
// piece, so that the cost stays far below one note per block.
class ConnectionWatch final : public lt::peer_plugin {
public:
    ConnectionWatch(std::shared_ptr<PieceFailureSources> sources, const lt::peer_connection_handle& connection)
        : sources_(std::move(sources)), connection_(connection) {}

    bool on_piece(const lt::peer_request& block, lt::span<const char>) override {
        const int piece = static_cast<int>(block.piece);
        // A change of piece starts a new run: blocks of piece 7, then of 8, then of 7 again make
        // three notes, and Received drops the repeated source for piece 7.
        if (piece != lastPiece_) {
            // The peer has said who it is by the time it sends data.
            if (source_.empty()) source_ = SourceText(connection_);
            sources_->Received(piece, source_);
            lastPiece_ = piece;
        }
        // false leaves the block to libtorrent's normal handling.
        return false;
    }

private:
    std::shared_ptr<PieceFailureSources> sources_;
    lt::peer_connection_handle connection_;
    std::string source_;
    // -1 matches no piece, so the first block always makes a note.
    int lastPiece_ = -1;
};

class TorrentWatch final : public lt::torrent_plugin {
public:
    explicit TorrentWatch(std::shared_ptr<PieceFailureSources> sources) : sources_(std::move(sources)) {}

    std::shared_ptr<lt::peer_plugin> new_connection(const lt::peer_connection_handle& connection) override {
        return std::make_shared<ConnectionWatch>(sources_, connection);
    }
    void on_piece_pass(lt::piece_index_t piece) override { sources_->Passed(static_cast<int>(piece)); }
    void on_piece_failed(lt::piece_index_t piece) override { sources_->Failed(static_cast<int>(piece)); }

private:
    std::shared_ptr<PieceFailureSources> sources_;
};

}  // namespace

PieceFailureSources::PluginFactory PieceFailureSources::Plugin(std::shared_ptr<PieceFailureSources> sources) {
    return [sources](const lt::torrent_handle&, lt::client_data_t) -> std::shared_ptr<lt::torrent_plugin> {
        return std::make_shared<TorrentWatch>(sources);
    };
}

void PieceFailureSources::Received(int piece, const std::string& source) {
    std::lock_guard<std::mutex> hold(lock_);
    // operator[] creates the list on the first note for a piece; each source appears in it once,
    // in the order of first sending.
    std::vector<std::string>& senders = sending_[piece];
    if (std::find(senders.begin(), senders.end(), source) == senders.end()) senders.push_back(source);
}

void PieceFailureSources::Passed(int piece) {
    std::lock_guard<std::mutex> hold(lock_);
    // A later download of the same piece starts a fresh list.
    sending_.erase(piece);
}

void PieceFailureSources::Failed(int piece) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = sending_.find(piece);
    std::vector<std::string> senders;
    if (found != sending_.end()) {
        // The list is removed, so a download of the piece after this failure gathers its senders
        // separately.
        senders = std::move(found->second);
        sending_.erase(found);
    }
    // A failure is queued even with no senders noted, so each call of Failed gives Take exactly
    // one entry to return.
    failed_[piece].push_back(std::move(senders));
}

std::vector<std::string> PieceFailureSources::Take(int piece) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = failed_.find(piece);
    // A piece that never failed, or whose failures were all taken, gives an empty list.
    if (found == failed_.end()) return {};
    // Oldest failure first: two failures of piece 5 need two Takes, each returning the senders of
    // its own failure.
    std::vector<std::string> senders = std::move(found->second.front());
    found->second.pop_front();
    // The map keeps only pieces whose failures are still waiting.
    if (found->second.empty()) failed_.erase(found);
    return senders;
}
