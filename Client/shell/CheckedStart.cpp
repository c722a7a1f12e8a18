/*
 * Begin connects a window timer to OnTick and starts it before the check's thread, so the check's
 * end is never missed. Each tick looks for the end, checks again that the file is the one read,
 * and then calls passed or refused once. StartOfProgram and TellProgramDiffers build the usual
 * request and tell the page about a refusal.
 */
#include "shell/CheckedStart.h"

#include "base/io/Path.h"
#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "shell/html/HtmlScript.h"

RefPtr<CheckedStart> CheckedStart::Begin(IMainWindow* window, ProgramCheck::Request request, Outcome passed,
                                         Outcome refused) {
    // The request moves into the job, which is run on the check's own thread.
    return Begin(window, [request = std::move(request)](Game::CheckGate& gate) { return ProgramCheck::Run(request, gate); },
                 std::move(passed), std::move(refused));
}

RefPtr<CheckedStart> CheckedStart::Begin(IMainWindow* window, ProgramCheck::Job job, Outcome passed, Outcome refused) {
    // Without a timer host no tick could ever see the end, so nothing is begun.
    if (!window || !window->Timers()) return nullptr;
    RefPtr<CheckedStart> start(new CheckedStart(std::move(passed), std::move(refused)));
    start->timer_ = Timer::Create(kTimerId, window->Timers());
    // The timer calls back through a raw pointer; the destructor's Stop keeps ticks from reaching
    // a freed object.
    start->timer_->OnTick.Connect<&CheckedStart::OnTick>(start.Get());
    // The timer runs before the check does, so that no end goes unseen.
    if (!start->timer_->Start(kPollMs)) return nullptr;
    // If the check cannot start, the returned null releases start, and its destructor stops the
    // timer that already runs.
    start->check_ = ProgramCheck::Start(std::move(job));
    if (!start->check_) return nullptr;
    return start;
}

CheckedStart::~CheckedStart() {
    if (timer_) timer_->Stop();
}

bool CheckedStart::OnTick(std::int64_t) {
    // After the outcome, ended_ makes every later tick return at once.
    if (ended_ || !check_ || !check_->Done()) return true;
    // The outcome may release the holder's reference, and with it this object.
    RefPtr<CheckedStart> self(this);
    timer_->Stop();
    // ended_ is set before either outcome runs, so a tick arriving during the callback does
    // nothing.
    ended_ = true;
    ProgramCheck::Verdict verdict = check_->Result();
    // Bytes written over the program since it was read are not the bytes checked.
    if (verdict.Passed() && verdict.Read() && !Game::StillTheFile(verdict.program, verdict.identity))
        verdict.outcome = ProgramCheck::Outcome::Differs;
    if (verdict.Passed()) {
        if (passed_) passed_(verdict);
        return true;
    }
    // Only refusals are logged; Failed means the file could not be put in place, and any other
    // refusal that it is not as listed.
    if (std::ostream* log = GetLog(WideString(kPageLogName))) {
        *log << "not started: " << verdict.file.Std()
             << (verdict.outcome == ProgramCheck::Outcome::Failed ? " could not be put in place"
                                                                  : " is not as a signed version file lists it")
             << std::endl;
    }
    if (refused_) refused_(verdict);
    return true;
}

ProgramCheck::Request StartOfProgram(const AppParams& params, const String& path, const String& listedAs) {
    ProgramCheck::Request request;
    ProgramCheck::Listing installed;
    // The installed signed version file is gameRoot joined with versionFile.
    installed.path = Path::JoinGeneric(String(params.gameRoot), String(params.versionFile));
    request.listings.push_back(installed);
    request.files.push_back({path, listedAs});
    return request;
}

void TellProgramDiffers(IMainWindow* window, const String& listedAs) {
    if (!window) return;
    WideStringVector arguments;
    arguments.PushBack(StrUtil::ToWide(listedAs));
    window->SendEventArgs(WideString(u"Launcher.OnProgramDiffers"), arguments);
}
