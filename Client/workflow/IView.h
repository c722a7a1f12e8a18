#pragma once
// The view of a feature: one operation per page event of the feature, sent through
// the main window, which it points to without owning.
#include "base/runtime/RefCounter.h"
#include "base/runtime/Timer.h"
#include "shell/html/IMainWindow.h"

class IView : public RefCounter {
public:
    // The feature's window timer, stopped; null for features without periodic work.
    virtual RefPtr<ITimer> CreateTimer() = 0;

protected:
    explicit IView(IMainWindow* window) : window_(window) {}
    ~IView() override = default;

    // A timer on the main window with one of the identifiers of StateIds.h.
    RefPtr<ITimer> CreateWindowTimer(int timerId) const {
        return window_ ? RefPtr<ITimer>(Timer::Create(timerId, window_->Timers())) : RefPtr<ITimer>();
    }

    // The page event "Module.Event" with its arguments; nothing without a window.
    void Send(const char16_t* name, const WideStringVector& arguments = WideStringVector()) const {
        if (window_) window_->SendEventArgs(WideString(name), arguments);
    }
    // ... with one argument.
    void Send(const char16_t* name, const WideString& argument) const {
        WideStringVector arguments;
        arguments.PushBack(argument);
        Send(name, arguments);
    }

    IMainWindow* window_;
};
