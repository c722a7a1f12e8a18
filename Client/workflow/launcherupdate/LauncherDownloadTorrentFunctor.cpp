/*
 * Asks the launcher server for the launcher's torrent and saves the answer in a new temporary
 * folder. The constructor connects OnTorrentReceived to the client's TorrentReceived signal, and
 * DisconnectAnswers removes that connection. Run starts the request through ServerRequestStep and
 * tells the view. The answer handler saves the bytes, ends the request and reports success or
 * error. GetResult holds a path only after a save has worked.
 */
#include "workflow/launcherupdate/LauncherDownloadTorrentFunctor.h"

#include <cstdlib>
#include <unistd.h>

#include "base/io/FileStream.h"
#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/NewFolder.h"
#include "shell/LauncherConfig.h"
#include "shell/LauncherDownloadFolder.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

RefPtr<LauncherDownloadTorrentFunctor> LauncherDownloadTorrentFunctor::Create(LauncherDownloadView* view,
                                                                              const AppParams* params) {
    if (!view || !params || params->launcherCfgPath.IsEmpty()) return nullptr;
    // The client gets the server documents loaded here, and the step is built through the other
    // overload with the default temporary root.
    RefPtr<HttpLauncherClient> client = HttpLauncherClient::Create(params->server, LoadServerDocuments());
    return Create(view, client.Get());
}

RefPtr<LauncherDownloadTorrentFunctor> LauncherDownloadTorrentFunctor::Create(LauncherDownloadView* view,
                                                                              ILauncherServer* client,
                                                                              const std::string& tempRoot) {
    if (!view || !client) return nullptr;
    return RefPtr<LauncherDownloadTorrentFunctor>(new LauncherDownloadTorrentFunctor(view, client, tempRoot));
}

LauncherDownloadTorrentFunctor::LauncherDownloadTorrentFunctor(LauncherDownloadView* view, ILauncherServer* client,
                                                               const std::string& tempRoot)
    : ServerRequestStep(view, client), tempRoot_(tempRoot) {
    // Connecting here lets an answer reach OnTorrentReceived as soon as a request is started.
    client->TorrentReceived.Connect<&LauncherDownloadTorrentFunctor::OnTorrentReceived>(this);
}

bool LauncherDownloadTorrentFunctor::Run() {
    // When the request cannot start, the view hears nothing and Run gives false.
    if (!StartRequest()) return false;
    GetView().OnStartTorrentDownload();
    return true;
}

bool LauncherDownloadTorrentFunctor::OnTorrentReceived(ByteVector* bytes) {
    // The bytes live only for this call: they are saved before the client goes.
    const std::string folder = MakeLauncherTempFolder();
    // A null answer or a folder that could not be made skips the save and counts as failure.
    const bool saved = !folder.empty() && bytes && SaveLauncherTorrent(folder, *bytes);
    // A failed save leaves no folder behind, since rmdir removes only an empty folder.
    if (!saved && !folder.empty()) ::rmdir(folder.c_str());
    EndRequest();
    // A folder or file that cannot be made is told, so the page does not wait on.
    if (saved) GetView().OnFinishTorrentDownload();
    else GetView().OnTorrentError();
    // The answer counts as handled whether or not the save worked.
    return true;
}

void LauncherDownloadTorrentFunctor::DisconnectAnswers(ILauncherServer& client) {
    client.TorrentReceived.Disconnect(this);
}

std::string LauncherDownloadTorrentFunctor::MakeLauncherTempFolder() const {
    // An empty tempRoot_ falls back to Path::TempPath.
    String root = tempRoot_.empty() ? Path::TempPath() : String(tempRoot_.c_str());
    // The separator makes the pattern a child of the root, so "/tmp" becomes "/tmp/" plus the
    // pattern.
    Path::EnsureTrailingSeparator(root, '/');
    Posix::FileErrorOr<std::string> folder = Posix::MakeTemporaryFolder(root.Std() + kLauncherDownloadPattern);
    // A failure gives "", which OnTorrentReceived treats as no folder.
    return folder.Ok() ? std::move(*folder) : std::string();
}

bool LauncherDownloadTorrentFunctor::SaveLauncherTorrent(const std::string& folder, const ByteVector& bytes) {
    // An empty answer counts as failure, so no empty torrent file is written.
    if (bytes.Empty()) return false;
    const std::string path = folder + "/" + StrUtil::ToNarrow(LoadResString(StringId::LauncherTorrentName)).Std();
    if (!WriteFileReplacing(String(path.c_str()), bytes.Data(), bytes.Size())) return false;
    // The path is set only after the write succeeds, so GetResult stays "" on every failure.
    torrentPath_ = StrUtil::ToWide(String(path.c_str()));
    return true;
}
