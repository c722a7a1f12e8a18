#pragma once
// What a worker thread reports to its step, and the hand-over to the UI thread: the
// worker writes the report under the lock and marks it changed; the UI thread looks on
// every tick of the step's window timer, and at once when the worker woke the UI loop
// (its outcome, a question), and hands a changed report to the step. Reports that come
// between two looks reach the step as the last one.
//
// The step keeps the report as a member and lets its worker go (joined) before the
// report goes: the worker reaches the report through the step. The report's wake-up is
// made once, before the first worker starts, and lives as long as the report.
//
//     struct Progress { Phase phase = Phase::Running; std::uint8_t percent = 0; };
//     WorkerReport<Progress> report_;
//     report_.Start(this, view_->CreateTimer(), kTickMs, [this](const Progress& p) { Tell(p); });
//     worker_->Start();
//     // on the worker's thread:
//     report_.Write([&](Progress& p) { p.percent = percent; });
//     report_.Write([](Progress& p) { p.phase = Phase::Done; }, WorkerNews::Now);
//     // in Tell, once the outcome is told:
//     report_.Stop();
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "base/runtime/RefCounter.h"
#include "base/runtime/Timer.h"
#include "platform/UiWakeup.h"

// How a write reaches the step: not by itself (the step sees it with the next change),
// on the next look, or at once.
enum class WorkerNews { None, NextLook, Now };

template <class Report>
class WorkerReport {
public:
    WorkerReport() = default;
    WorkerReport(const WorkerReport&) = delete;
    WorkerReport& operator=(const WorkerReport&) = delete;
    ~WorkerReport() { Stop(); }

    // UI thread, before the worker starts: the report starts anew, and the step hears
    // of its changes (tell) on the ticks of timer every periodMs and on the worker's
    // wake-ups. owner is the step that holds this report; the timer holds it weakly,
    // and it is kept alive while tell runs. False, with nothing running, without a
    // timer or when the timer cannot start.
    bool Start(RefCounter* owner, const RefPtr<ITimer>& timer, int periodMs, std::function<void(const Report&)> tell) {
        if (timer_ || !timer) return false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            report_ = Report();
            changed_ = false;
        }
        if (!wakeup_) {
            wakeup_ = MakeUiWakeup([this, owner] {
                RefPtr<RefCounter> keep(owner);
                Look();
            });
        }
        timer->OnTick.Add({WeakPtr<RefCounter>(owner), this, &WorkerReport::Tick});
        if (!timer->Start(periodMs)) {
            timer->Stop();
            return false;
        }
        timer_ = timer;
        tell_ = std::move(tell);
        return true;
    }
    // UI thread: the step hears nothing more (the worker may still write).
    void Stop() {
        tell_ = nullptr;
        if (!timer_) return;
        timer_->Stop();
        timer_ = nullptr;
    }
    // Between Start and Stop.
    bool IsRunning() const { return static_cast<bool>(timer_); }

    // Any thread: change applies to the report under the lock.
    template <class Change>
    void Write(Change&& change, WorkerNews news = WorkerNews::NextLook) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            change(report_);
            if (news != WorkerNews::None) changed_ = true;
        }
        // A wake-up never blocks.
        if (news == WorkerNews::Now && wakeup_) wakeup_->Notify();
    }
    // Any thread: the report as it is now, changed or not.
    Report Current() const {
        std::lock_guard<std::mutex> guard(lock_);
        return report_;
    }
private:
    static bool Tick(void* self, std::int64_t) {
        static_cast<WorkerReport*>(self)->Look();
        return true;
    }
    void Look() {
        if (!tell_) return;
        Report report;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!changed_) return;
            changed_ = false;
            report = report_;
        }
        // tell may stop the report, or end the step that holds it.
        std::function<void(const Report&)> tell = tell_;
        tell(report);
    }

    mutable std::mutex lock_;
    Report report_;
    bool changed_ = false;
    RefPtr<ITimer> timer_;
    std::function<void(const Report&)> tell_;
    std::unique_ptr<UiWakeup> wakeup_;
};
