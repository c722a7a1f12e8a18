// The patch request with a stand-in patch server: each outcome of the server becomes
// one page event, the first outcome ends the request, and the factory refuses what it
// cannot run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "RecordingWindow.h"
#include "engine/servers/HttpPatchClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManualTimerHost.h"
#include "workflow/Settings.h"
#include "workflow/WorkflowValues.h"
#include "workflow/patches/PatchesRequestFunctor.h"
#include "workflow/patches/WorkflowPatchLinks.h"

namespace {

// A patch server whose poll plays the scripted outcome once.
class ScriptedPatchServer final : public IPatchServer {
public:
    std::function<void(ScriptedPatchServer&)> outcome;
    bool requestAnswer = true;
    int requests = 0;
    int polls = 0;

    // Counts each call; returning requestAnswer as false lets a test see Run fail without a second
    // Request on a rerun.
    bool Request() override {
        ++requests;
        return requestAnswer;
    }
    bool Poll(std::int64_t) override {
        ++polls;
        // std::exchange empties outcome before playing it, so only the first poll plays the
        // outcome; every later poll counts itself and plays nothing, which is how the tests see
        // that no further poll happened.
        if (auto play = std::exchange(outcome, nullptr)) play(*this);
        return true;
    }
};

// A game version that reports only its fixed text, with no folders and no content, so the
// factory's check of the version text can be driven by it; an empty text must make Create refuse.
class VersionText final : public Game::IGameVersion {
public:
    explicit VersionText(const char16_t* text) : text_(text) {}
    const WideString& GetVersion() const override { return text_; }
    const Game::FolderList& GetFolders() const override { return folders_; }
    int GetContentCount() const override { return 0; }
    void SetFlagsMask(int) override {}
    int Check(String&, bool) override { return 0; }

private:
    WideString text_;
    Game::FolderList folders_;
};

// Each version becomes one PatchInfo with the same other fields; an empty list yields an object
// with no items rather than null, and the request reports both the same way, as logic error -3.
RefPtr<PatchInfos> Patches(std::initializer_list<std::u16string> versions) {
    RefPtr<PatchInfos> patches(new PatchInfos());
    for (const std::u16string& version : versions)
        patches->items.PushBack(RefPtr<PatchInfo>(new PatchInfo(WideString(version.c_str()), 1, WideString(u"p.torrent"), ByteVector())));
    return patches;
}

class PatchesRequestTest : public ::testing::Test {
protected:
    // The future-patch test sets these globals and the persisted setting; clearing them keeps the
    // other tests from seeing a prepatch on offer.
    void TearDown() override {
        Workflow::PrepatchAvailable() = false;
        Workflow::PrepatchVersion() = "";
        Settings::prepatch_ready.SetString("");
    }

    // Runs a request whose server plays outcome, ticks on a while, and returns the page events.
    std::vector<EventRecord> Request(std::function<void(ScriptedPatchServer&)> outcome) {
        // A fresh window and server for each call, so the events returned come from this request
        // alone even when a test calls Request several times.
        window = RecordingWindow(&timers);
        server = new ScriptedPatchServer();
        server->outcome = std::move(outcome);
        functor = PatchesRequestFunctor::Create(RefPtr<PatchesRequestView>(new PatchesRequestView(&window)).Get(),
                                                server.Get(), WideString(u"5.2.16"));
        // Run returning true means the request started, which is when the OnRequest event and the
        // window title are sent.
        EXPECT_TRUE(functor->Run());
        // The outcome plays on the first poll; the nine ticks after it show that nothing more is
        // sent once the request has ended.
        for (int i = 0; i < 10; ++i) timers.Advance(PatchesRequestFunctor::kTickMs);
        return window.events;
    }

    ManualTimerHost timers;
    RecordingWindow window{&timers};
    RefPtr<ScriptedPatchServer> server;
    RefPtr<PatchesRequestFunctor> functor;
};

TEST_F(PatchesRequestTest, EachOutcomeBecomesOnePageEvent) {
    // The lists are kept alive outside the table because the case lambdas capture them by
    // reference and fire them later.
    const RefPtr<PatchInfos> three = Patches({u"5.2.17", u"5.2.18", u"5.2.19"});
    const RefPtr<PatchInfos> none = Patches({});
    const struct {
        const char* what;
        std::function<void(ScriptedPatchServer&)> outcome;
        EventRecord event;
    } cases[] = {
        {"patches", [&](ScriptedPatchServer& s) { s.PatchesReady.Fire(three.Get(), false); },
         {u"Patching.OnAnswer", u"false", u"5.2.17", u"5.2.18", u"5.2.19"}},
        {"patches for a version too old", [&](ScriptedPatchServer& s) { s.PatchesReady.Fire(three.Get(), true); },
         {u"Patching.OnAnswer", u"true", u"5.2.17", u"5.2.18", u"5.2.19"}},
        {"an empty list", [&](ScriptedPatchServer& s) { s.PatchesReady.Fire(none.Get(), false); },
         {u"Patching.OnLogicError", u"-3"}},
        {"no list", [](ScriptedPatchServer& s) { s.PatchesReady.Fire(nullptr, false); }, {u"Patching.OnLogicError", u"-3"}},
        {"nothing to do", [](ScriptedPatchServer& s) { s.Finished.Fire(); }, {u"Patching.OnResponse", u"false"}},
        {"another launcher", [](ScriptedPatchServer& s) { s.LauncherUpdateRequired.Fire(); }, {u"Patching.OnUpdateLauncher"}},
        {"a time-out", [](ScriptedPatchServer& s) { s.NetworkError.Fire(9); }, {u"Patching.OnServerError", u"9"}},
        {"no chain", [](ScriptedPatchServer& s) { s.ServerError.Fire(-2); }, {u"Patching.OnLogicError", u"-2"}},
        {"a second outcome reaches no one",
         [](ScriptedPatchServer& s) {
             // NetworkError 8 ends the request, so the Finished fired after it must add no event:
             // the expected record is only OnServerError with 8.
             s.NetworkError.Fire(8);
             s.Finished.Fire();
         },
         {u"Patching.OnServerError", u"8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<EventRecord> events = Request(c.outcome);
        // Exactly two events: OnRequest from Run and the one event of the outcome.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], (EventRecord{u"Patching.OnRequest", u"5.2.16"}));
        EXPECT_EQ(window.titles, std::vector<std::u16string>{u"5.2.16"});
        EXPECT_EQ(events[1], c.event);
        // The outcome ended the request: no timer, no more polls.
        EXPECT_EQ(timers.ArmedCount(), 0u);
        EXPECT_EQ(server->polls, 1);
        // A request that has ended is not run again: Run now returns false.
        EXPECT_FALSE(functor->Run());
    }
}

TEST_F(PatchesRequestTest, ThePatchesStayAsTheResult) {
    const RefPtr<PatchInfos> none = Patches({});
    Request([&](ScriptedPatchServer& s) { s.PatchesReady.Fire(none.Get(), false); });
    // The result is the very object the server fired, compared by pointer, even when its list is
    // empty.
    EXPECT_EQ(functor->GetResult().Get(), none.Get());
    const RefPtr<PatchInfos> two = Patches({u"1", u"2"});
    EXPECT_FALSE(Request([](ScriptedPatchServer& s) { s.Finished.Fire(); }).empty());
    // Each Request builds a new functor, so this one, ended by Finished, holds no patches.
    EXPECT_FALSE(functor->GetResult());
    Request([&](ScriptedPatchServer& s) { s.PatchesReady.Fire(two.Get(), false); });
    EXPECT_EQ(functor->GetResult().Get(), two.Get());
}

TEST_F(PatchesRequestTest, ServerVersionsReachThePageUnchanged) {
    // Quotes, a backslash, U+2028, a closing script tag, 65536 units and a lone surrogate unit
    // must each reach the page as the same UTF-16 text, neither escaped nor cut.
    const std::u16string odd[] = {u"1.0\"quoted\"", u"back\\slash", u"line\u2028separator", u"</script><b>",
                                  std::u16string(65536, u'9'), std::u16string(1, char16_t(0xD800))};
    const RefPtr<PatchInfos> patches = Patches({odd[0], odd[1], odd[2], odd[3], odd[4], odd[5]});
    const std::vector<EventRecord> events = Request([&](ScriptedPatchServer& s) { s.PatchesReady.Fire(patches.Get(), false); });
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (EventRecord{u"Patching.OnAnswer", u"false", odd[0], odd[1], odd[2], odd[3], odd[4], odd[5]}));
}

TEST_F(PatchesRequestTest, AFuturePatchIsOnOfferWhenTheDownloadedOneIsOlder) {
    // The answer is true only when a prepatch is available and the downloaded one is absent or
    // older; "1.0.10" against "1.0.7" gives false, so the versions are compared by their numeric
    // parts, since as text "1.0.10" would sort first.
    const struct {
        bool available;
        const char* ready;
        const char* offered;
        const char16_t* answer;
    } cases[] = {
        {false, "", "1.0.7", u"false"},   {false, "1.0.1", "1.0.7", u"false"}, {true, "", "1.0.7", u"true"},
        {true, "1.0.6", "1.0.7", u"true"}, {true, "1.0.7", "1.0.7", u"false"},  {true, "1.0.10", "1.0.7", u"false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ready) + " against " + c.offered);
        Workflow::PrepatchAvailable() = c.available;
        Workflow::PrepatchVersion() = c.offered;
        Settings::prepatch_ready.SetString(c.ready);
        const std::vector<EventRecord> events = Request([](ScriptedPatchServer& s) { s.Finished.Fire(); });
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1], (EventRecord{u"Patching.OnResponse", c.answer}));
    }
}

TEST_F(PatchesRequestTest, ARunningRequestOrOneThatCouldNotStartIsNotRunAgain) {
    RefPtr<PatchesRequestView> view(new PatchesRequestView(&window));
    RefPtr<ScriptedPatchServer> running(new ScriptedPatchServer());
    RefPtr<PatchesRequestFunctor> request = PatchesRequestFunctor::Create(view.Get(), running.Get(), WideString(u"1"));
    EXPECT_TRUE(request->Run());
    // A second Run while the first is still waiting is refused, and the server is asked only once.
    EXPECT_FALSE(request->Run());
    EXPECT_EQ(running->requests, 1);
    EXPECT_EQ(window.events.size(), 1u);

    RefPtr<ScriptedPatchServer> refusing(new ScriptedPatchServer());
    refusing->requestAnswer = false;
    request = PatchesRequestFunctor::Create(view.Get(), refusing.Get(), WideString(u"1"));
    EXPECT_FALSE(request->Run());
    EXPECT_FALSE(request->Run());
    EXPECT_EQ(refusing->requests, 1);

    RefPtr<ScriptedPatchServer> untimed(new ScriptedPatchServer());
    request = PatchesRequestFunctor::Create(view.Get(), untimed.Get(), WideString(u"1"));
    // The server is asked, but with no timer armed the request cannot poll, so Run fails, stays
    // failed, and no OnRequest reaches the page.
    timers.FailNextArm();
    EXPECT_FALSE(request->Run());
    EXPECT_FALSE(request->Run());
    EXPECT_EQ(untimed->requests, 1);
    EXPECT_EQ(window.events.size(), 1u);  // still only the first request's
}

// Create is refused for a null view, a null installed version, an empty version text or an empty
// launcher config path, and a refusal sends no page event.
TEST_F(PatchesRequestTest, TheFactoryRefusesWhatItCannotRun) {
    RefPtr<PatchesRequestView> view(new PatchesRequestView(&window));
    RefPtr<AppParams> params(new AppParams());
    params->launcherCfgPath = WideString(u"Profiles/Launcher.cfg");
    RefPtr<Game::IGameVersion> installed(new VersionText(u"5.2.16"));
    RefPtr<Game::IGameVersion> unnamed(new VersionText(u""));
    EXPECT_TRUE(PatchesRequestFunctor::Create(view.Get(), params.Get(), installed.Get()));
    EXPECT_FALSE(PatchesRequestFunctor::Create(nullptr, params.Get(), installed.Get()));
    EXPECT_FALSE(PatchesRequestFunctor::Create(view.Get(), params.Get(), nullptr));
    EXPECT_FALSE(PatchesRequestFunctor::Create(view.Get(), params.Get(), unnamed.Get()));
    params->launcherCfgPath = WideString();
    EXPECT_FALSE(PatchesRequestFunctor::Create(view.Get(), params.Get(), installed.Get()));
    EXPECT_TRUE(window.events.empty());
}

}  // namespace

// A server that sends a byte now and then, never idle long enough for the idle limit:
// the page hears after 15 s that it answers slowly (once; the request goes on), and the
// request as a whole ends within one bound (six idle limits), however much of it the
// first document took: the next one has only what is left.
TEST(PatchesRequestOnASlowServer, ItIsToldAfterFifteenSecondsAndTheRequestEndsWithinOneBound) {
    using Reply = LoopbackHttpServer::Reply;
    using std::chrono::milliseconds;
    // Passed to the client as address.timeoutMs; the whole-request bound is derived from it
    // through HttpClient::WholeLimitMs.
    constexpr std::int64_t kIdleLimitMs = 30000;
    constexpr std::int64_t kStepMs = 100;
    LoopbackHttpServer server;
    // The current version comes whole, a byte every 5 ms; then the history never does.
    const std::string current =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Base><gameVersion>1.0.3</gameVersion></Base>";
    // With Content-Length the first document ends as soon as its last byte arrives, one byte every
    // 5 ms.
    Reply first = Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(current.size()) + "\r\n\r\n");
    for (const char c : current) first.Then(std::string(1, c), milliseconds(5));
    // No Content-Length here, so the body never ends by length: 6000 bytes at 5 ms each give about
    // 30 s of trickle, then the server stays silent.
    Reply endless = Reply::Raw("HTTP/1.0 200 OK\r\n\r\n");
    for (int i = 0; i < 6000; ++i) endless.Then("x", milliseconds(5));
    endless.EndWith(Reply::Ending::Silence);
    // The client asks basePath plus each ServerDocuments name, so these paths are the ones it
    // requests.
    server.Script("/upd/CurrentVersion.xdb", first);
    server.Script("/upd/PatchesHistory.xdb", endless);

    ServerAddress address;
    address.host = String("127.0.0.1");
    address.basePath = String("/upd/");
    address.port = server.Port();
    address.timeoutMs = kIdleLimitMs;
    RefPtr<HttpPatchClient> client = HttpPatchClient::Create(
        address, WideString(u"1.0.1"),
        ServerDocuments{String("CurrentVersion.xdb"), String("PatchesHistory.xdb"), String("Launcher.torrent")},
        WorkflowPatchLinks::Instance());
    ManualTimerHost timers;
    RecordingWindow window(&timers);
    RefPtr<PatchesRequestView> view(new PatchesRequestView(&window));
    RefPtr<PatchesRequestFunctor> request = PatchesRequestFunctor::Create(view.Get(), client.Get(), WideString(u"1.0.1"));
    ASSERT_TRUE(request && request->Run());

    // The owner's time moves by steps; the server's bytes take real time to come.
    std::int64_t now = 0, historyAt = -1, slowAt = -1, endAt = -1;
    // Twice the bound, so a request that overruns still ends the loop and the EXPECT_LE below
    // reports by how much.
    while (endAt < 0 && now < 2 * HttpClient::WholeLimitMs(kIdleLimitMs)) {
        timers.Advance(kStepMs);
        now += kStepMs;
        std::this_thread::sleep_for(milliseconds(1));
        // The second request seen is the history document, so historyAt marks when the first
        // document had finished.
        if (historyAt < 0 && server.Requests().size() >= 2) historyAt = now;
        // Never empty here: Run at the top already sent OnRequest.
        const std::u16string& last = window.events.back()[0];
        if (slowAt < 0 && last == u"Patching.OnSlowAnswer") slowAt = now;
        if (last == u"Patching.OnServerError") endAt = now;
    }
    EXPECT_EQ(slowAt, ServerRequestPoll::kSlowMs);
    // If the first document took under three steps, the shared bound would look the same as a
    // fresh one per document, so the check below would prove nothing.
    ASSERT_GE(historyAt, 3 * kStepMs) << "the first document came at once: nothing to show";
    EXPECT_LE(endAt, HttpClient::WholeLimitMs(kIdleLimitMs) + kStepMs) << "the history came at " << historyAt;
    // OnSlowAnswer comes once, and the end is server error 9, the code the scripted time-out also
    // uses.
    EXPECT_EQ(window.events, (std::vector<EventRecord>{{u"Patching.OnRequest", u"1.0.1"},
                                                       {u"Patching.OnSlowAnswer"},
                                                       {u"Patching.OnServerError", u"9"}}));
    EXPECT_EQ(timers.ArmedCount(), 0u);
}
