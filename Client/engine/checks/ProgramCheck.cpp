/*
 * Runs a Job on a thread of its own and publishes its Verdict. The thread writes verdict_ and then
 * sets done_ with release order, which Done() reads with acquire order, so Result is complete once
 * Done is true. Run is the standard job: it loads the signed listings, then checks each requested
 * file in order against the records that every kept listing holds for it. It stops at the first
 * failure or when the gate stops.
 */
#include "engine/checks/ProgramCheck.h"

#include <system_error>

std::unique_ptr<ProgramCheck> ProgramCheck::Start(Job job) {
    // An empty job gives null, just as a failure to make the thread does.
    if (!job) return nullptr;
    std::unique_ptr<ProgramCheck> check(new ProgramCheck(std::move(job)));
    try {
        // The destructor stops and joins the thread before anything of the check goes.
        check->thread_ = std::thread([self = check.get()] {
            // The job gets the object's own gate, so the destructor's Stop reaches its reads.
            self->verdict_ = self->job_(self->gate_);
            self->done_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return check;
}

std::unique_ptr<ProgramCheck> ProgramCheck::Start(Request request) {
    return Start([request = std::move(request)](Game::CheckGate& gate) { return Run(request, gate); });
}

ProgramCheck::~ProgramCheck() {
    // Stop comes before join so that a job reading chunks returns early instead of reading to the
    // end.
    gate_.Stop();
    if (thread_.joinable()) thread_.join();
}

ProgramCheck::Verdict ProgramCheck::Run(const Request& request, Game::CheckGate& gate) {
    Verdict verdict;
    std::vector<RefPtr<Game::IGameVersion>> listings;
    for (const Listing& listing : request.listings) {
        RefPtr<Game::IGameVersion> version = Game::LoadSignedVersion(listing.path);
        // A listing is kept only when it loads and passes fits; a failing listing that is not
        // required simply lists nothing.
        if (version && (!listing.fits || listing.fits(version->GetVersion()))) {
            listings.push_back(version);
        } else if (listing.required) {
            verdict.outcome = Outcome::NotVouched;
            verdict.file = listing.path;
            return verdict;
        }
    }
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        // A stop between files returns the default verdict, whose outcome is Stopped.
        if (!gate.Pass()) return verdict;
        const File& file = request.files[i];
        Game::Records records;
        for (const RefPtr<Game::IGameVersion>& listing : listings) {
            if (const Game::GameFolder::Content* record = Game::ListedRecord(*listing, file.listedAs))
                records.push_back(record);
        }
        verdict.file = file.listedAs;
        if (records.empty()) {
            // When listing is not required, an unlisted file passes unread; if that is the first
            // file, program and identity stay unset and Read() is false.
            if (!request.everyFileListed) continue;
            verdict.outcome = Outcome::Differs;
            return verdict;
        }
        Game::FileIdentity identity;
        if (!Game::IsListedFile(file.path, records, &identity, &gate)) {
            // A false result caused by a stop is reported as Stopped, not Differs.
            verdict.outcome = gate.Stopped() ? Outcome::Stopped : Outcome::Differs;
            return verdict;
        }
        if (i == 0) {
            verdict.program = file.path;
            verdict.identity = identity;
        }
    }
    verdict.outcome = Outcome::Passed;
    // On a pass, file names the first file, replacing the last one examined.
    verdict.file = request.files.empty() ? String() : request.files.front().listedAs;
    return verdict;
}
