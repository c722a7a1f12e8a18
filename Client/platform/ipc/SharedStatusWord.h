#pragma once
// A 32-bit word that another program publishes in a named POSIX shared-memory object
// (shm_open). The object is read, never mapped: one that is cut short or still empty
// cannot fault the reader. Its name is shared by every user of the machine, so only an
// object of our own user is believed.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unistd.h>

enum class StatusWordRead {
    Missing,     // no object of that name yet
    NotWritten,  // the object exists but holds fewer than 4 bytes
    Read,        // value holds the word at offset 0
    Failed,      // the object exists but cannot be opened or read
    Foreign,     // the object belongs to another user: its word is not read
};

// name starts with '/', as shm_open wants it. writer: the user the writing program runs
// as (the game runs as the player, also under an elevated launcher).
StatusWordRead ReadSharedStatusWord(const std::string& name, std::int32_t& value, uid_t writer);
inline StatusWordRead ReadSharedStatusWord(const std::string& name, std::int32_t& value) {
    return ReadSharedStatusWord(name, value, geteuid());
}

// Removes the object when it is the writer's own; true when none is left of that name.
// Objects outlive the programs that made them, so a reader removes a stale one before
// it waits for news; another user's object is theirs (a game of theirs may be starting)
// and stays, even for root. writer: as for the read (the player's game under an
// elevated launcher).
bool RemoveSharedStatusWord(const std::string& name, uid_t writer);
inline bool RemoveSharedStatusWord(const std::string& name) { return RemoveSharedStatusWord(name, geteuid()); }
