#include "shell/html/VfsProtocol.h"

#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "base/io/FileStream.h"
#include "base/runtime/PercentEscapes.h"
#include "base/vfs/WinVFS.h"
#include "platform/names/OutsideNames.h"

namespace {

constexpr std::string_view kScheme = "vfs:";

std::map<std::string, std::shared_ptr<const std::string>>& StreamCache() {
    // Created with new and never deleted, so the map stays usable during static destruction.
    static auto* cache = new std::map<std::string, std::shared_ptr<const std::string>>;
    return *cache;
}

struct MimeByExtension {
    const char* extension;
    const char* type;
};

constexpr MimeByExtension kMimeTypes[] = {
    {"htm", "text/html"},         {"html", "text/html"},       {"js", "text/javascript"},
    {"css", "text/css"},          {"png", "image/png"},        {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},        {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},      {"bmp", "image/bmp"},        {"webp", "image/webp"},
    {"json", "application/json"}, {"xml", "application/xml"},  {"txt", "text/plain"},
    {"woff", "font/woff"},        {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
};

}  // namespace

// Compares only the scheme prefix, without regard to case: "VFS:x" matches, and anything shorter
// than four characters does not.
bool IsVfsAddress(const std::string& uri) {
    if (uri.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(uri[i]))) != kScheme[i]) return false;
    return true;
}

bool VfsKeyFromUri(const std::string& uri, std::string& key) {
    key.clear();
    if (!IsVfsAddress(uri)) return false;
    std::string_view rest(uri);
    rest.remove_prefix(kScheme.size());
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    // With neither '?' nor '#', find_first_of gives npos and substr keeps the whole rest.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // A trailing '/' names the same entry, as it always has.
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::optional<std::string> decoded = PercentDecoded(rest);
    // Checked after decoding, so that "%2e%2e" and "%5c" are caught as well.
    if (!decoded || !OutsideNames::IsResourceKey(*decoded)) return false;
    key = std::move(*decoded);
    return true;
}

const char* VfsMimeType(const std::string& key) {
    const std::size_t dot = key.find_last_of('.');
    const std::size_t slash = key.find_last_of('/');
    // The dot must follow the last slash: "dir.v2/readme" has no extension and gets
    // application/octet-stream. Extensions are lowercased, so "A.PNG" gives image/png.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension = key.substr(dot + 1);
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const MimeByExtension& entry : kMimeTypes)
            if (extension == entry.extension) return entry.type;
    }
    return "application/octet-stream";
}

std::shared_ptr<const std::string> OpenVfsStream(const std::string& key) {
    auto& cache = StreamCache();
    // A hit returns the same shared buffer; every caller shares one immutable copy.
    if (auto cached = cache.find(key); cached != cache.end()) return cached->second;
    RefPtr<NVFS::IVFS> vfs = NVFS::GetGlobalVFS();
    if (!vfs || !vfs->Exists(NVFS::FilePath(String(key)))) return nullptr;
    const NVFS::FilePath path{String(key)};
    RefPtr<CFileStream> stream(new CFileStream(vfs.Get(), path));
    if (stream->HasError() || !stream->IsReadable()) return nullptr;
    // The whole file is copied into memory before Close confirms the read.
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(stream->Data()), stream->Size());
    if (!stream->Close()) return nullptr;  // the file was cut short while it was copied
    // Only found keys are kept: a page asking for endless missing names costs nothing.
    cache.emplace(key, bytes);
    return bytes;
}

UriSchemeResponse VfsSchemeHandler::Handle(const std::string& uri) {
    UriSchemeResponse response;
    std::string key;
    if (!VfsKeyFromUri(uri, key)) {
        response.error = "not a resource address: " + uri;
        return response;
    }
    std::shared_ptr<const std::string> bytes = OpenVfsStream(key);
    if (!bytes) {
        // A missing key is retried once without its first segment: "ui/img/a.png" becomes
        // "img/a.png". The MIME type is then taken from the shortened key.
        const std::size_t slash = key.find('/');
        if (slash != std::string::npos) {
            key = key.substr(slash + 1);
            bytes = OpenVfsStream(key);
        }
    }
    if (!bytes) {
        response.error = "no such resource: " + uri;
        return response;
    }
    response.found = true;
    response.body = std::move(bytes);
    response.mimeType = VfsMimeType(key);
    return response;
}

bool RegisterVfsProtocol(IUiToolkit& toolkit, const WideString& root, const WideString& packName,
                         const ByteVector& archive) {
    // Scheme registration is retried until it succeeds once, then skipped; each call still builds
    // and installs a new file system.
    static bool registered = false;
    if (!registered) registered = toolkit.RegisterUriScheme("vfs", std::make_shared<VfsSchemeHandler>());
    if (!registered) return false;
    RefPtr<NVFS::CWinVFS> vfs = NVFS::CWinVFS::Create(String(root), String(), StringVector());
    if (!vfs) return false;
    // A broken archive leaves only the loose files; the page then fails to load and
    // the start handshake reports it.
    vfs->MountPack(packName, 0, archive.Data(), archive.Data() + archive.Size());
    // The cache is emptied before the new file system becomes global, so no entry from the old one
    // is returned.
    StreamCache().clear();
    NVFS::SetGlobalVFS(vfs.Get());
    return true;
}

void UnregisterVfsProtocol() {
    // Cleared first so nothing cached outlives the file system it came from.
    StreamCache().clear();
    NVFS::SetGlobalVFS(nullptr);
}
