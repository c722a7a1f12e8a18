#pragma once
// Runs a step when the scope ends, however it ends. A failed ASSERT returns from the test
// at once, and what the test changed for the whole process must be put back all the same,
// or the tests after it run in a process it altered.
//
//     RunProgramsForThePlayerAs(AccountOf(65534));
//     const ScopeGuard ourselves([] { RunProgramsForThePlayerAsOurselves(); });
#include <utility>

template <typename Step>
class ScopeGuard {
public:
    explicit ScopeGuard(Step step) : step_(std::move(step)) {}
    ~ScopeGuard() { step_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Step step_;
};
