#pragma once
// The check before a program starts (SignedListing.h holds the rule): the program and
// whatever files go with it are looked up in signed version files and their bytes read,
// on a thread of its own, so that the window's thread never waits for a disk. The owner
// starts it, looks at Done() on its window timer and then takes the verdict; it starts
// the program only while the program's file is still the one read (Verdict::identity).
// Its one owner holds it by std::unique_ptr; letting it go stops the reading at its
// next chunk and joins the thread.
//
//   ProgramCheck::Request request;
//   request.listings.push_back({installedVersionFile});
//   request.files.push_back({"/game/bin/ZIrira.exe", "bin/ZIrira.exe"});
//   std::unique_ptr<ProgramCheck> check = ProgramCheck::Start(request);
//   ... on the owner's timer: if (check->Done() && check->Result().Passed()) start it
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/runtime/String.h"
#include "engine/checks/SignedListing.h"
#include "engine/gamedata/CheckGate.h"

class ProgramCheck final {
public:
    // A signed version file to look files up in.
    struct Listing {
        String path;
        // A file that is missing, unsigned or fails fits: with required, the whole check
        // refuses (NotVouched); without, it lists nothing.
        bool required = false;
        // The version it must name (the version rules of the caller); empty: any.
        std::function<bool(const WideString& version)> fits;
    };
    struct File {
        String path;      // where it is read (and started from)
        String listedAs;  // its name below the game root, as version files list it ("bin/ZIrira.exe")
    };
    struct Request {
        std::vector<Listing> listings;
        // The first is the program that starts; its identity comes with the verdict.
        std::vector<File> files;
        // A file that no listing names refuses the check; otherwise it passes unread.
        bool everyFileListed = false;
    };

    enum class Outcome {
        Passed,
        Differs,     // a file is not as listed, or unlisted where it must be listed (file says which)
        NotVouched,  // a required version file is missing, unsigned or names another version (file says which)
        Failed,      // a placement could not read or write its files (error says why)
        Stopped,
    };
    struct Verdict {
        Outcome outcome = Outcome::Stopped;
        // What the verdict is about: the file that differs, the version file refused, or
        // on a pass the program (as listed).
        String file;
        int error = 0;
        // The started program's file and the identity of what was read of it; no
        // identity (Read() false) when it is listed nowhere and was not read.
        String program;
        Game::FileIdentity identity;

        bool Passed() const { return outcome == Outcome::Passed; }
        bool Read() const { return identity.size >= 0; }
    };

    // Whatever reads files on the thread; the standard one is Run(request, gate).
    using Job = std::function<Verdict(Game::CheckGate& gate)>;

    // Starts the job on a thread of its own; null when no thread can be made.
    static std::unique_ptr<ProgramCheck> Start(Job job);
    static std::unique_ptr<ProgramCheck> Start(Request request);

    ProgramCheck(const ProgramCheck&) = delete;
    ProgramCheck& operator=(const ProgramCheck&) = delete;
    ~ProgramCheck();

    // The request's check, on the calling thread.
    static Verdict Run(const Request& request, Game::CheckGate& gate);

    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Meaningful once Done.
    const Verdict& Result() const { return verdict_; }

private:
    explicit ProgramCheck(Job job) : job_(std::move(job)) {}

    Job job_;
    Game::CheckGate gate_;
    Verdict verdict_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};
