/*
 * Keeps, behind one mutex, whether programs for the player run as another account, which account,
 * and that player's environment entries. The setters change this state and the readers answer from
 * it. AccountOf builds a SpawnUser from the password and group databases.
 */
#include "platform/process/ProgramsUser.h"

#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace {

struct ProgramsUserState {
    std::mutex lock;
    // True with no user means the elevated instance could not tell whom it works for; ForThePlayer
    // then refuses to start anything.
    bool elsewhere = false;
    std::optional<SpawnUser> user;
    std::vector<std::string> environment;
};

// Read from worker threads too (the hub's link starts the hub).
ProgramsUserState& State() {
    // Allocated and never destroyed, so its mutex stays usable for threads still running while the
    // process exits.
    static ProgramsUserState* state = new ProgramsUserState;
    return *state;
}

}  // namespace

std::optional<SpawnUser> AccountOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    SpawnUser user;
    user.uid = uid;
    user.gid = found->pw_gid;
    int count = 64;
    for (int attempt = 0; attempt < 4; ++attempt) {
        user.groups.assign(static_cast<std::size_t>(count), 0);
        int got = count;
        if (getgrouplist(found->pw_name, found->pw_gid, user.groups.data(), &got) >= 0) {
            user.groups.resize(static_cast<std::size_t>(got));
            return user;
        }
        // When the array is too small, getgrouplist sets got to the count it needs. Without a
        // larger count the size grows fourfold: 64, 256, 1024, 4096, and after four failures no
        // account is given.
        count = got > count ? got : count * 4;
    }
    return std::nullopt;
}

void RunProgramsForThePlayerAs(std::optional<SpawnUser> user) {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.elsewhere = true;
    state.user = std::move(user);
}

void RunProgramsForThePlayerAsOurselves() {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.elsewhere = false;
    state.user.reset();
    state.environment.clear();
}

void SetThePlayersEnvironment(std::vector<std::string> entries) {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.environment = std::move(entries);
}

bool ProgramsForThePlayerRunElsewhere() {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.elsewhere;
}

std::optional<SpawnUser> ThePlayersAccount() {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.elsewhere ? state.user : std::nullopt;
}

uid_t ThePlayersUid() {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.elsewhere && state.user ? state.user->uid : geteuid();
}

EnvironmentBlock ThePlayersEnvironment() {
    ProgramsUserState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.elsewhere) return EnvironmentBlock::Inherited();
    EnvironmentBlock block;
    for (const std::string& entry : state.environment) {
        const std::size_t equals = entry.find('=');
        // Entries without '=' are dropped. The name ends at the first '=', so "A=b=c" sets A to
        // "b=c".
        if (equals != std::string::npos) block.Set(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return block;
}

bool ForThePlayer(SpawnRequest& request) {
    {
        ProgramsUserState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.elsewhere) return true;
        if (!state.user) return false;
        request.user = state.user;
    }
    // This runs after the scoped lock is released, because ThePlayersEnvironment locks the same
    // non-recursive mutex.
    if (!request.environment) request.environment = ThePlayersEnvironment().Entries();
    return true;
}
