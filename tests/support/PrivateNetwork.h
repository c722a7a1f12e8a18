#pragma once
// A network of the test's own: a child process in a network namespace whose only link is
// loopback, up. What the body does to that network (loopback taken down and brought back,
// as a player's network drops and returns) touches nothing outside it, and parallel tests
// never see it. Root only: elsewhere the child cannot be set up.
//
//     EXPECT_EQ(RunInPrivateNetwork([] {
//         ... SetLoopbackUp(false); ... SetLoopbackUp(true); ...
//         return ::testing::Test::HasFailure() ? 1 : 0;
//     }), 0);
#include <functional>

bool CanMakePrivateNetwork();

// Moves the calling process, before it starts any thread, into a network namespace of
// its own with loopback up; false when it cannot (not root). Only async-signal-safe calls.
bool EnterPrivateNetwork();

// Runs body in a forked child inside a network namespace of its own with loopback up.
// The child's exit code is body's result; -1 when the child could not be set up (then
// body has not run). Fork before any thread starts: the child has only the calling one.
int RunInPrivateNetwork(const std::function<int()>& body);

// Takes the loopback link of the calling process's namespace down or up (what
// `ip link set lo down|up` does); with it go the routes to 127.0.0.0/8, so connections
// fail and sockets bound there lose their link. Only async-signal-safe calls.
bool SetLoopbackUp(bool up);
