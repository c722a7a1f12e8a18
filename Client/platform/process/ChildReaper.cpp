/*
 * Hands a child to the default GLib main context, which watches its pidfd for readability. When
 * the pidfd becomes readable, the shared handle is polled once and the source is removed.
 */
#include "platform/process/ChildReaper.h"

#include <glib-unix.h>

#include <utility>

namespace {

using SharedChild = std::shared_ptr<ProcessHandle>;

gboolean OnChildEnded(gint, GIOCondition, gpointer data) {
    (*static_cast<SharedChild*>(data))->Poll();
    return G_SOURCE_REMOVE;
}

void DropShare(gpointer data) { delete static_cast<SharedChild*>(data); }

}  // namespace

void ReapWhenEnded(ProcessHandle&& child) { ReapWhenEnded(std::make_shared<ProcessHandle>(std::move(child))); }

void ReapWhenEnded(std::shared_ptr<ProcessHandle> child) {
    // A handle that does not answer Running gets no watch.
    if (!child || child->Poll() != ProcessState::Running) return;
    // The share keeps the pidfd open for as long as the source watches it.
    const int descriptor = child->Descriptor();
    g_unix_fd_add_full(G_PRIORITY_DEFAULT, descriptor, G_IO_IN, &OnChildEnded, new SharedChild(std::move(child)),
                       &DropShare);
}
