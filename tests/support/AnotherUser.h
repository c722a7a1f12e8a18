#pragma once
// What another user of the machine can leave where the launcher looks, as an attack
// would: files, folders and shared-memory objects of "nobody", a lock such a user's
// process holds, and a /tmp and /run of the test's own to leave them in. Only root can act for
// another user; the tests that need it skip elsewhere (or fail, where every test is
// required).
#include <sys/types.h>

#include <functional>
#include <string>

#include "support/HoldingChild.h"

constexpr uid_t kAnotherUid = 65534;  // "nobody"

bool CanActAsAnotherUser();
// Gives the file, folder or object to the other user (a link itself, not its target).
bool GiveToAnotherUser(const std::string& path);
bool GiveToAnotherUser(int fd);

// A process of the other user that opens path (made 0644 when missing) and holds an
// exclusive flock on it until the object goes.
class AnotherUsersLock {
public:
    explicit AnotherUsersLock(const std::string& path);

    bool Holds() const { return holder_.Holds(); }

private:
    HoldingChild holder_;
};

// Runs body in a child process with a mount namespace of its own whose /tmp and /run are
// fresh tmpfs: what the body leaves there, or finds there, is the test's alone, and
// nothing of the machine's /tmp and /run is seen or touched. The child's exit code is
// body's result; -1 when the child could not be set up (then the body has not run).
int RunWithPrivateTmpAndRun(const std::function<int()>& body);
// Makes the calling process (a child of the test's own) the other user, for good.
bool BecomeAnotherUser();
// Whether the other user can do what act tries: act runs in a child process that has
// become that user, and its answer comes back as the child's exit code. False as well
// when the child could not be set up.
bool AnotherUserCan(const std::function<bool()>& act);
