#include "base/runtime/Log.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <ext/stdio_filebuf.h>
#include <cstdio>

#include "base/runtime/HashMap.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/NewFolder.h"

// A file buffer over a descriptor opened close-on-exec, so that the game and the
// patch applier never inherit the launcher's logs.
struct StreamHelper::File {
    explicit File(int fd) : buffer(fd, std::ios::out) {}
    __gnu_cxx::stdio_filebuf<char> buffer;
};

StreamHelper::StreamHelper(const String& path) {
    // A new file renamed over the name: a link or a FIFO planted there is replaced,
    // never written through or waited on.
    Posix::FileErrorOr<Posix::UniqueFd> fd = OpenFreshFileReplacing(path.Std(), 0644);
    if (fd.Ok()) file_ = std::make_unique<File>(fd->Release());
    stream_ = std::make_unique<std::ostream>(file_ ? &file_->buffer : nullptr);
}

StreamHelper::~StreamHelper() {
    stream_->flush();
    stream_.reset();
}

bool StreamHelper::IsOpen() const { return file_ && file_->buffer.is_open(); }

namespace {

String& LogFolder() {
    static String folder("../Personal/Logs/");
    return folder;
}

HashMap<WideString, RefPtr<StreamHelper>>& LogTable() {
    static HashMap<WideString, RefPtr<StreamHelper>> table(13);
    return table;
}

// The previous run's log becomes NAME.1, so that the log of a run that crashed is still
// there when the player starts again to report it. Only a regular file moves: a link or
// anything else at the name is replaced by the new log, as before.
void KeepPreviousRun(const String& path) {
    if (!Posix::IsRegularFile(path.Std(), Posix::Links::Refuse)) return;
    ::rename(path.CStr(), (path + ".1").CStr());
}

RefPtr<StreamHelper> OpenLog(const WideString& name) {
    if (LogFolder().IsEmpty()) return RefPtr<StreamHelper>();
    Posix::MakeFolders(LogFolder().Std(), 0777);
    const String path = LogFolder() + StrUtil::ToNarrow(name);
    KeepPreviousRun(path);
    return RefPtr<StreamHelper>(new StreamHelper(path));
}

}  // namespace

std::ostream* GetLog(const WideString& name) {
    auto& table = LogTable();
    auto* node = table.Find(name);
    // A log that failed to open stays in the table, so it is not retried.
    if (!node) node = table.Insert(name, OpenLog(name));
    if (!node->data || !node->data->IsOpen()) return nullptr;
    std::ostream& stream = node->data->Stream();
    // The default text of a time of day, "2013-May-28 17:45:02", in local time.
    stream << boost::posix_time::to_simple_string(boost::posix_time::second_clock::local_time()) << ": ";
    return &stream;
}

void SetLogFolder(const String& folder) { LogFolder() = folder; }
