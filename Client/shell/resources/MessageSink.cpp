/*
 * Keeps the process-wide sink as an unowned raw pointer and uses a function-local headless sink
 * while none is set; every helper routes through GetMessageSink.
 */
#include "shell/resources/MessageSink.h"

#include <cstdio>

#include "base/runtime/StrUtil.h"
#include "shell/resources/StringTable.h"

namespace {

IMessageSink* g_sink = nullptr;

}  // namespace

int HeadlessMessageSink::Show(const WideString& text, const WideString& caption, int style) {
    std::fprintf(stderr, "%s: %s\n", StrUtil::ToNarrow(caption).CStr(), StrUtil::ToNarrow(text).CStr());
    // Only the low four bits choose the buttons: style 0x14 (YesNo with IconError) masks to 0x4
    // and answers No, while 0x40 answers Ok.
    return (style & MessageStyle::ButtonMask) == MessageStyle::YesNo ? MessageResult::No : MessageResult::Ok;
}

IMessageSink& GetMessageSink() {
    static HeadlessMessageSink headless;
    return g_sink ? *g_sink : headless;
}

void SetMessageSink(IMessageSink* sink) { g_sink = sink; }

int ShowResourceMessage(int id, int style) {
    return GetMessageSink().Show(LoadPlayerString(id), WideString(u"Launcher.exe"), style);
}

int ShowMessageAlsoOnStderr(const WideString& text, int style) {
    const WideString caption(u"Launcher.exe");
    // The headless sink writes to stderr itself.
    if (g_sink) HeadlessMessageSink().Show(text, caption, MessageStyle::Ok);
    return GetMessageSink().Show(text, caption, style);
}
