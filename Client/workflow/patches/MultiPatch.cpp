/*
 * Reads and writes the patch plan. Load takes one whole regular file under the byte cap, and Read
 * picks the form by the first two bytes: two blanks select the text form of quoted paths, anything
 * else the XML form, which must say "multi". MultiPatchItem::Exchange uses the same helpers in
 * both directions. Reading, every path passes through Generic; writing, the texts go out as they
 * are stored. The single "patchFile" element is tried first, and the "patchFiles" list is used
 * only when it is empty.
 */
#include "workflow/patches/MultiPatch.h"

#include <cstring>
#include <string>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "base/xml/ObjectRef.h"
#include "base/xml/XMLChunkSaver.h"
#include "base/xml/XmlExchange.h"
#include "platform/posix/RegularFile.h"

namespace {

// Paths of a plan are kept in the generic form.
WideString Generic(const WideString& path) { return WideString(Path::Generic(String(path))); }

// The text of the child element name; reading, an absent or unreadable one is "".
void ExchangeText(IXmlSaver& saver, const char* name, WideString& text) {
    // Writing, the text goes out unchanged; only a value that was read is made generic.
    if (!saver.IsReading()) {
        XmlWideText(saver, name, text);
        return;
    }
    WideString read;
    XmlWideText(saver, name, read);
    text = Generic(read);
}

void ReadPatchFiles(IXmlSaver& saver, WideStringVector& files) {
    // Cleared first, so an item that is read again keeps no files from before.
    files.Clear();
    WideString single;
    ExchangeText(saver, "patchFile", single);
    // A non-empty single file wins, and "patchFiles" is then never looked at, even when it is
    // present.
    if (!single.IsEmpty()) {
        files.PushBack(single);
        return;
    }
    XmlChildScope list(saver, "patchFiles");
    if (!list) return;
    const int count = saver.ChildCount();
    // Items are numbered from 1, as the writer numbers them with i + 1.
    for (int i = 1; i <= count; ++i) {
        WideString file;
        XmlChildScope item(saver, "Item", i);
        // An absent "Item" still adds an empty entry, so the vector always ends with count
        // entries.
        if (item) saver.ValueWide(file);
        files.PushBack(Generic(file));
    }
}

void WritePatchFiles(IXmlSaver& saver, WideStringVector& files) {
    // Example: {"a.patch"} gives one "patchFile"; {"a.patch", "b.patch"} gives "patchFiles" with
    // Items 1 and 2.
    if (files.Size() == 1) {
        ExchangeText(saver, "patchFile", files[0]);
        return;
    }
    // With no files, an empty "patchFile" is written, then an empty "patchFiles" list, and the
    // reader turns both back into no files.
    if (files.Empty()) {
        WideString none;
        ExchangeText(saver, "patchFile", none);
    }
    XmlChildScope list(saver, "patchFiles");
    for (std::size_t i = 0; i < files.Size(); ++i) {
        XmlChildScope item(saver, "Item", static_cast<int>(i + 1));
        saver.ValueWide(files[i]);
    }
}

bool IsVersionFileName(std::string_view name) {
    return StrUtil::EqualsIgnoringCase(name, "game.version");
}

WideString WideOf(std::string_view bytes) { return StrUtil::ToWide(String(bytes)); }

}  // namespace

// Reading and writing visit the fields in the same order: version, the version file, then the
// patch files.
void MultiPatchItem::Exchange(IXmlSaver& saver) {
    ExchangeText(saver, "version", version);
    ExchangeText(saver, "gameVersionFile", gameVersionFile);
    if (saver.IsReading()) {
        ReadPatchFiles(saver, patchFiles);
    } else {
        WritePatchFiles(saver, patchFiles);
    }
}

RefPtr<MultiPatch> MultiPatch::Load(const WideString& path) {
    // An empty path gives null without touching the disk.
    if (path.IsEmpty()) return nullptr;
    // The whole regular file or nothing: no FIFO, device, folder or link, nothing over the cap.
    const Posix::FileErrorOr<Posix::FileBytes> read =
        Posix::ReadRegularFile(StrUtil::ToNarrow(path).CStr(), Posix::Links::Refuse, kMaxFileBytes);
    // A failed read, a file cut at kMaxFileBytes or an empty file all give null, so a truncated
    // plan is never parsed.
    if (!read.Ok() || read->cut || read->bytes.empty()) return nullptr;
    return Read(read->bytes);
}

RefPtr<MultiPatch> MultiPatch::Read(const std::string& bytes) {
    // The cap is checked here as well, so bytes that did not come through Load meet the same
    // limit.
    if (bytes.empty() || bytes.size() > kMaxFileBytes) return nullptr;
    // A single byte, or one blank followed by anything else, goes to the XML form.
    if (bytes.size() >= 2 && bytes[0] == ' ' && bytes[1] == ' ') return ReadTextForm(bytes.data(), bytes.size());
    return ReadXmlForm(bytes.data(), bytes.size());
}

RefPtr<MultiPatch> MultiPatch::ReadTextForm(const char* data, std::size_t length) {
    if (!data || length < 2 || data[0] != ' ' || data[1] != ' ') return nullptr;
    std::string_view text(data + 2, length - 2);
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    MultiPatchItem item;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find('"', at);
        // A quote that is the last character opens nothing, so the scan ends there.
        if (open == std::string_view::npos || open + 1 >= text.size()) break;
        const std::size_t close = text.find('"', open + 1);
        // An opening quote with no closing one ends the scan, and that last path is dropped.
        if (close == std::string_view::npos) break;
        const std::string_view path = text.substr(open + 1, close - open - 1);
        // What follows the last '/' (all of it without one): a name of the text form is
        // read as it stands, and a '\' in it separates nothing.
        const std::string_view last = path.substr(path.rfind('/') + 1);
        // When several version files are quoted, the last one wins.
        if (IsVersionFileName(last)) {
            item.gameVersionFile = Generic(WideOf(path));
        } else {
            item.patchFiles.PushBack(Generic(WideOf(path)));
            // Example: "d/1.2.patch" then "d/game.version" give the patch files ["d/1.2.patch"],
            // the version "1.2.patch" and the version file "d/game.version".
            item.version = WideOf(last);
        }
        at = close + 1;
    }
    // All quoted paths go into one item. A text with no quoted path still gives a plan with one
    // empty item.
    RefPtr<MultiPatch> plan(new MultiPatch());
    plan->items.PushBack(std::move(item));
    return plan;
}

RefPtr<MultiPatch> MultiPatch::ReadXmlForm(const char* data, std::size_t length) {
    ObjectRef<CXMLChunkSaver> saver(CXMLChunkSaver::OpenReading(data, length, String()));
    if (!saver) return nullptr;
    String format;
    {
        XmlChildScope child(*saver, "format");
        // An absent "format" leaves the string empty, so the plan is refused just below.
        if (child) saver->Value(format);
    }
    if (!format.Equals("multi")) return nullptr;
    RefPtr<MultiPatch> plan(new MultiPatch());
    {
        XmlChildScope patches(*saver, "patches");
        if (patches) {
            // Children are counted before any entry is read, so a list over kMaxEntries is never
            // parsed.
            if (static_cast<std::size_t>(saver->ChildCount()) > kMaxEntries) return nullptr;
            XmlArray(*saver, "patches", plan->items);
        }
    }
    // An absent or empty "patches" gives null.
    if (plan->items.Empty()) return nullptr;
    return plan;
}
