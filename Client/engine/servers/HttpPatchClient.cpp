/*
 * Runs one patch check against the update server as a chain of fetches, each started from the
 * handler of the one before: the current-version document, then, when needed, the patch history,
 * then either one torrent per chosen patch (ending in PatchesReady) or the server list (ending in
 * Finished). Each step either starts the next fetch or fires one final event. While quiet_ is set,
 * a failure is not told: Fail moves on to the server list instead.
 */
#include "engine/servers/HttpPatchClient.h"

#include "base/runtime/StrUtil.h"
#include "engine/servers/CurrentVersion.h"
#include "engine/servers/FetchedFiles.h"
#include "engine/servers/ServerFaults.h"

namespace {

constexpr char kServerListFolder[] = "../Personal";
constexpr char16_t kServerListName[] = u"srvlist.xml";

// Copies the body into storage of its own so it outlives the buffer the handler was given;
// OnTorrent starts the next fetch right after storing it.
ByteVector BytesOf(const char* data, std::size_t length) {
    ByteVector bytes;
    bytes.Append(data, length);
    return bytes;
}

}  // namespace

// The text after "//" up to the first "/" becomes the host (with an optional ":port") and the
// rest, from that "/", the path. Without such a "/", host and path keep what the caller passed in.
void SplitUrl(const String& url, String& host, std::uint16_t& port, String& path) {
    port = 0;
    StringVector pieces;
    StrUtil::Split(url, String("//"), pieces);
    const String rest = pieces.Size() >= 2 ? pieces[1] : String();
    const std::ptrdiff_t slash = rest.Find("/");
    if (slash >= 0) {
        host = rest.Substr(0, static_cast<std::size_t>(slash));
        path = rest.Substr(static_cast<std::size_t>(slash));
    }
    StringVector hostAndPort;
    StrUtil::Split(host, String(":"), hostAndPort);
    // No ":" in the host gives the HTTP default port 80.
    if (hostAndPort.Size() < 2) {
        port = 80;
        return;
    }
    // Pieces after a second ":" are ignored. For example "host:8080" gives host "host" and port
    // 8080, while 70000 is kept to 16 bits as 4464.
    host = hostAndPort[0];
    // Read as "%i" reads it (decimal, octal, "0x" hexadecimal), kept to 16 bits.
    port = static_cast<std::uint16_t>(static_cast<unsigned>(StrUtil::ParseInt(hostAndPort[1].CStr())));
}

// Null when no installed version is known, since every later step compares versions against it.
RefPtr<HttpPatchClient> HttpPatchClient::Create(const ServerAddress& address, const WideString& installedVersion,
                                                const ServerDocuments& documents, IPatchWorkflow& workflow) {
    if (installedVersion.IsEmpty()) return nullptr;
    return RefPtr<HttpPatchClient>(new HttpPatchClient(address, installedVersion, documents, workflow));
}

HttpPatchClient::HttpPatchClient(const ServerAddress& address, const WideString& installedVersion,
                                 const ServerDocuments& documents, IPatchWorkflow& workflow)
    : fetcher_(address), documents_(documents), workflow_(workflow), installed_(installedVersion),
      patches_(new PatchInfos()) {}

// The answer arrives in OnCurrentVersion, a network failure in OnFailed and a bad HTTP status in
// OnStatus.
bool HttpPatchClient::Request() {
    return fetcher_.First<&HttpPatchClient::OnCurrentVersion, &HttpPatchClient::OnFailed, &HttpPatchClient::OnStatus>(
        this, documents_.currentVersion);
}

bool HttpPatchClient::Poll(std::int64_t elapsedMs) { return fetcher_.Poll(elapsedMs); }

bool HttpPatchClient::OnCurrentVersion(const char* data, std::size_t length) {
    const RefPtr<CurrentVersion> answer = CurrentVersion::Load(AnswerStream(data, length).Get());
    // Any page the server sends reads as a document; without a current version it is
    // not the answer asked for.
    if (!answer || answer->gameVersion.IsEmpty()) {
        ServerError.Fire(ServerFault::kBadDocument);
        return true;
    }
    serverVersion_ = String(answer->gameVersion);
    // The server's version is handed to the workflow before any check, so it is known even when
    // the answer is refused below.
    workflow_.SetServerVersion(serverVersion_);
    const bool hasFuture = !answer->prepatchVersion.IsEmpty();
    const bool upToDate = String(installed_).Equals(serverVersion_);
    // A server cannot take the game back: not with patches, not with a repair.
    if (!upToDate && workflow_.CompareVersions(serverVersion_, String(installed_)) < 0) {
        ServerError.Fire(ServerFault::kOlderVersion);
        return true;
    }
    // quiet_ holds when the game is current and no future update is asked for.
    quiet_ = upToDate && !workflow_.FutureUpdate();
    if (upToDate) {
        if (!answer->launcherVersion.Equals(workflow_.OwnLauncherVersion())) {
            LauncherUpdateRequired.Fire();
            return true;
        }
        // The game is current and either no prepatch is announced or the announced one is already
        // ready, so no history is needed.
        if (!hasFuture || workflow_.PrepatchReady().Equals(String(answer->prepatchVersion))) {
            RequestServerList();
            return true;
        }
    }
    // Reached when the installed version differs from the server's, or when an announced prepatch
    // is not ready yet.
    if (!fetcher_.Next<&HttpPatchClient::OnHistory>(this, documents_.patchesHistory)) Fail(false, ServerFault::kBadDocument);
    return true;
}

bool HttpPatchClient::OnHistory(const char* data, std::size_t length) {
    const RefPtr<PatchesTree> tree = PatchesTree::Load(AnswerStream(data, length).Get());
    if (!tree) {
        Fail(false, ServerFault::kBadDocument);
        return true;
    }
    // tooOld_ is set unless the comparison of installed against the history's oldest version gives
    // exactly 1; it travels with PatchesReady.
    tooOld_ = workflow_.CompareVersions(String(installed_), String(tree->oldVersionNumber)) != 1;
    PastAnnounced stopPast;
    // Chains stop before versions past the server's only in an ordinary update; in quiet mode or a
    // future update they may run beyond it.
    if (!workflow_.FutureUpdate() && !quiet_) {
        stopPast = [this](const WideString& version) {
            return workflow_.CompareVersions(String(version), serverVersion_) > 0;
        };
    }
    WideString latest;
    const LeadsOn leadsOn = [this](const WideString& from, const WideString& to) {
        return workflow_.CompareVersions(String(to), String(from)) > 0;
    };
    // False when installed has no usable patch and is not the history's latest version.
    if (!PatchesTree::FindPath(*tree, installed_, chosen_, latest, stopPast, leadsOn)) {
        Fail(false, ServerFault::kNoChain);
        return true;
    }
    // An empty chain (already latest, or stopped before its first patch) needs no torrents.
    if (chosen_.Empty()) {
        RequestServerList();
    } else if (quiet_) {
        workflow_.OfferPrepatch(String(latest));
        RequestServerList();
    } else {
        next_ = 0;
        RequestNextTorrent();
    }
    return true;
}

void HttpPatchClient::RequestNextTorrent() {
    // All torrents are fetched, in chain order, so the run ends here without the server list.
    if (next_ == chosen_.Size()) {
        PatchesReady.Fire(patches_.Get(), tooOld_);
        return;
    }
    // The torrent is saved under its last name component later: a name without one is
    // no usable name.
    const WideString& name = chosen_[next_].torrentFile;
    if (ServerFileName(name).IsEmpty() || !fetcher_.Next<&HttpPatchClient::OnTorrent>(this, String(name)))
        ServerError.Fire(ServerFault::kBadDocument);
}

bool HttpPatchClient::OnTorrent(const char* data, std::size_t length) {
    const UpdateItem& update = chosen_[next_];
    // next_ is advanced before the next request so that the following fetch's handler reads the
    // following chain entry.
    patches_->items.PushBack(RefPtr<PatchInfo>(new PatchInfo(update.patchedTo, 1, update.torrentFile, BytesOf(data, length))));
    ++next_;
    RequestNextTorrent();
    return true;
}

void HttpPatchClient::RequestServerList() {
    quiet_ = false;  // failures from here on are told
    // When no list is wanted, or in a future update, the run ends at once.
    if (!workflow_.ServerListWanted() || workflow_.FutureUpdate()) {
        Finished.Fire();
        return;
    }
    String host, path;
    std::uint16_t port = 0;
    SplitUrl(workflow_.ServerListUrl(), host, port, path);
    // The list comes from its own URL rather than from the update server's document paths.
    if (!fetcher_.NextAt<&HttpPatchClient::OnServerList>(this, host, port, path)) ServerError.Fire(ServerFault::kBadDocument);
}

bool HttpPatchClient::OnServerList(const char* data, std::size_t length) {
    // A list that cannot be saved leaves the old one; the run still ends as planned.
    WriteFetchedFile(WideString(String(kServerListFolder)), WideString(kServerListName), BytesOf(data, length));
    Finished.Fire();
    return true;
}

bool HttpPatchClient::OnFailed(int code) {
    Fail(true, code);
    return true;
}

bool HttpPatchClient::OnStatus(int) {
    Fail(false, ServerFault::kBadStatus);
    return true;
}

void HttpPatchClient::Fail(bool network, int code) {
    // A quiet failure is dropped and the run goes on to the server list. RequestServerList clears
    // quiet_, so a second failure is told.
    if (quiet_) {
        RequestServerList();
    } else if (network) {
        NetworkError.Fire(code);
    } else {
        ServerError.Fire(code);
    }
}
