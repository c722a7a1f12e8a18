/*
 * Delivers program events to the page by calling its MessageProc with a JSON array of strings,
 * keeping them in a queue until SetScript supplies the page view. Calls complete asynchronously,
 * and their failures come back through a shared pointer to this object that the destructor nulls.
 * A completion after destruction therefore records nothing. Each failure becomes the last error
 * text and a line in the page log.
 */
#include "shell/html/HtmlScript.h"

#include <ostream>

#include "base/runtime/Log.h"

#include "platform/ui/PageView.h"
#include "shell/html/ScriptJson.h"

namespace {
const WideString kMessageProc(u"MessageProc");
}

// self_ holds this object's address; Call hands out only weak references to it.
CHtmlScript::CHtmlScript() : self_(std::make_shared<CHtmlScript*>(this)) {}

// A completion that still reaches the shared pointer sees null and skips recording.
CHtmlScript::~CHtmlScript() { *self_ = nullptr; }

bool CHtmlScript::SendEvent(const WideString& name) { return SendEventArgs(name, WideStringVector()); }

bool CHtmlScript::SendEventArgs(const WideString& name, const WideStringVector& arguments) {
    if (!page_) {
        // With no page yet, the event is kept with its arguments and reported as sent.
        queue_.PushBack(ScriptCall{name, arguments});
        return true;
    }
    WideStringVector texts;
    texts.PushBack(name);
    for (const WideString& argument : arguments) texts.PushBack(argument);
    return CallFunctionWithArray(kMessageProc, texts);
}

bool CHtmlScript::CallFunctionWithArray(const WideString& function, const WideStringVector& texts) {
    // Appended rather than prepended: GCC 12 takes "[" + a temporary for an overlapping
    // copy (its bug 105651).
    std::string array("[");
    // EncodeJsonStringArray already yields brackets, so texts {"A.B","x"} become [["A.B","x"]]:
    // the whole list travels as a single array.
    array += EncodeJsonStringArray(texts);
    array += ']';
    return Call(function, array);
}

bool CHtmlScript::CallFunction(const WideString& function, const WideStringVector& texts) {
    return Call(function, EncodeJsonStringArray(texts));
}

bool CHtmlScript::Call(const WideString& function, const std::string& jsonArguments) {
    if (!page_) {
        RecordError("no document");
        return false;
    }
    std::weak_ptr<CHtmlScript*> bridge = self_;
    // True means only that the call was handed over; an error reported later is recorded if this
    // bridge still exists.
    page_->CallFunction(String(function).Std(), jsonArguments, [bridge](bool ok, const std::string& error) {
        const std::shared_ptr<CHtmlScript*> alive = bridge.lock();
        if (!ok && alive && *alive) (*alive)->RecordError(error);
    });
    return true;
}

void LogPageTraffic(const std::string& what, const std::string& detail) {
    if (std::ostream* log = GetLog(WideString(kPageLogName))) *log << what << ' ' << detail << std::endl;
}

void CHtmlScript::RecordError(const std::string& message) {
    lastError_ = WideString(u"Applicaion script error:\n") + WideString(String(message.c_str()));
    LogPageTraffic("page script error:", message);
}

bool CHtmlScript::SetScript(IPageView* page) {
    if (!page) return false;
    page_ = page;
    // Taken out first: a delivery may queue nothing now, but must not see a half-sent queue.
    Vector<ScriptCall> kept;
    kept.Swap(queue_);
    // page_ is already set, so each kept call goes straight out, in the order it was queued.
    for (const ScriptCall& call : kept) SendEventArgs(call.name, call.arguments);
    return true;
}
