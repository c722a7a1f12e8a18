// The patch server client against the scripted update server: a decision table of the
// installed version, the server's answers and the workflow's switches against the one
// final event and the documents the server was asked for; then the patches it hands
// over, the server list it saves, and the addresses SplitUrl reads.
#include "engine/servers/HttpPatchClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "PatchServerFixture.h"
#include "support/GameTree.h"

namespace {

using Reply = LoopbackHttpServer::Reply;
using Documents = std::vector<std::string>;

// Numeric dotted versions, missing parts as 0.
int Compare(const std::string& a, const std::string& b) {
    // Splits the text on dots. Because the loop runs while start <= size, an empty text gives {0}
    // and a trailing dot adds a final 0. atol turns a non-numeric part into 0.
    auto parts = [](const std::string& text) {
        std::vector<long> numbers;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t dot = std::min(text.find('.', start), text.size());
            numbers.push_back(std::atol(text.substr(start, dot - start).c_str()));
            start = dot + 1;
        }
        return numbers;
    };
    std::vector<long> x = parts(a), y = parts(b);
    // Padding the shorter list with zeros makes 1.2 equal to 1.2.0. The vectors then compare
    // element by element, so 1.10 is above 1.9.
    x.resize(std::max(x.size(), y.size()));
    y.resize(x.size());
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Each override answers from a plain field that the table or test sets. CompareVersions uses
// Compare above, under which 1.0.05 equals 1.0.5, yet the table still expects the client to treat
// the two as different.
struct FakeWorkflow final : IPatchWorkflow {
    bool future = false;
    bool serverList = false;
    std::string serverListUrl;
    std::string prepatchReady;
    std::string ownLauncher;
    // Starts as (unset) so a test can tell whether SetServerVersion was called at all.
    std::string serverVersion = "(unset)";
    std::string offered;

    bool FutureUpdate() const override { return future; }
    bool ServerListWanted() const override { return serverList; }
    String ServerListUrl() const override { return String(serverListUrl.c_str()); }
    String PrepatchReady() const override { return String(prepatchReady.c_str()); }
    WideString OwnLauncherVersion() const override { return WideString(String(ownLauncher.c_str())); }
    int CompareVersions(const String& a, const String& b) const override { return Compare(a.Std(), b.Std()); }
    void SetServerVersion(const String& version) override { serverVersion = version.Std(); }
    void OfferPrepatch(const String& version) override { offered = version.Std(); }
};

// The client's one outcome as text: "ready:TOOOLD:V1,V2", "finished", "launcher",
// "network:CODE" or "server:CODE".
struct Outcome final : RefCounter {
    // Every signal appends one entry; Run expects exactly one per request.
    std::vector<std::string> events;
    RefPtr<PatchInfos> patches;

    // Keeps the list for tests that read the patches. It records ready:, the tooOld flag and the
    // comma-joined target versions, for example ready:false:1.0.5,1.0.6.
    bool OnReady(PatchInfos* list, bool tooOld) {
        patches = list;
        std::string versions;
        for (const RefPtr<PatchInfo>& patch : list->items) versions += (versions.empty() ? "" : ",") + String(patch->patchedTo).Std();
        events.push_back(std::string("ready:") + (tooOld ? "true" : "false") + ":" + versions);
        return true;
    }
    bool OnFinished() { return Add("finished"); }
    bool OnLauncher() { return Add("launcher"); }
    bool OnNetwork(int code) { return Add("network:" + std::to_string(code)); }
    bool OnServer(int code) { return Add("server:" + std::to_string(code)); }
    bool Add(const std::string& event) {
        events.push_back(event);
        return true;
    }
};

// Empty prepatch and launcher arguments still produce their elements, left empty.
std::string CurrentVersionDocument(const std::string& game, const std::string& prepatch = "",
                                   const std::string& launcher = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Base><gameVersion>" + game + "</gameVersion><prepatchVersion>" +
           prepatch + "</prepatchVersion><launcherVersion>" + launcher + "</launcherVersion></Base>";
}

// 1.0.3 -> 1.0.4 -> 1.0.5 -> 1.0.6 -> 1.0.7; the server announces 1.0.6 as current.
const std::string kHistory = HistoryDocument(HistoryVersion("1.0.3", {"1.0.4"}) + HistoryVersion("1.0.4", {"1.0.5"}) +
                                             HistoryVersion("1.0.5", {"1.0.6"}) + HistoryVersion("1.0.6", {"1.0.7"}) +
                                             HistoryVersion("1.0.7"));

class HttpPatchClientTest : public ::testing::Test {
protected:
    // Scripts the server's documents: the history, every torrent of it, and overrides.
    void Serve(const std::string& currentVersion, const std::map<std::string, Reply>& overrides = {}) {
        server->Script("/upd/CurrentVersion.xdb", Reply::Document(currentVersion));
        server->Script("/upd/PatchesHistory.xdb", Reply::Document(kHistory));
        // Each torrent's body contains its own patch name, so a test can tell which torrent a
        // patch carries.
        for (const char* patch : {"1.0.3-1.0.4", "1.0.4-1.0.5", "1.0.5-1.0.6", "1.0.6-1.0.7"})
            server->Script(std::string("/upd/") + patch + ".torrent", Reply::Document(std::string("d4:name") + patch + "e"));
        // Overrides are scripted after the defaults. The table's 404 and cut-off rows rely on the
        // later script for a path being the one served.
        for (const auto& [path, reply] : overrides) server->Script(path, reply);
    }

    std::string Run(const std::string& installed) {
        // A fresh Outcome for each run, so events from an earlier run in the same test do not
        // count.
        outcome = new Outcome();
        ServerAddress address = LoopbackAddress(*server);
        // Clearing the host gives the client an address with no host at all.
        if (addressUnread) address.host = String();
        client = HttpPatchClient::Create(address, WideString(String(installed.c_str())), StandardDocuments(), workflow);
        // Create can refuse, as an empty installed version shows below; the run then reports (no
        // client).
        if (!client) return "(no client)";
        client->PatchesReady.Connect<&Outcome::OnReady>(outcome.Get());
        client->Finished.Connect<&Outcome::OnFinished>(outcome.Get());
        client->LauncherUpdateRequired.Connect<&Outcome::OnLauncher>(outcome.Get());
        client->NetworkError.Connect<&Outcome::OnNetwork>(outcome.Get());
        client->ServerError.Connect<&Outcome::OnServer>(outcome.Get());
        EXPECT_TRUE(client->Request());
        // Polls the client, passing the elapsed time, until some event has arrived.
        PollUntil([&](std::int64_t elapsed) { return client->Poll(elapsed); }, [&] { return !outcome->events.empty(); });
        // More than one event, or none, fails the test even when the first event matches.
        EXPECT_EQ(outcome->events.size(), 1u);
        return outcome->events.empty() ? "(none)" : outcome->events[0];
    }

    // A fresh server: for each case of a table.
    void Restart() { server = std::make_unique<LoopbackHttpServer>(); }

    // DocumentsAsked lists every request this server received since it was made, so only Restart
    // clears it.
    std::unique_ptr<LoopbackHttpServer> server = std::make_unique<LoopbackHttpServer>();
    FakeWorkflow workflow;
    // Held by the fixture, so the client stays alive after Run returns.
    RefPtr<HttpPatchClient> client;
    bool addressUnread = false;  // the installation's address could not be read
    // Made up front so outcome is usable even before the first Run.
    RefPtr<Outcome> outcome = new Outcome();
};

TEST_F(HttpPatchClientTest, DecisionTable) {
    // Each row gives the installed version, the CurrentVersion document, the workflow's prepatch
    // and future switches, replaced server answers, the one expected event and the documents asked
    // for. For example, installed 1.0.4 with 1.0.6 announced asks for the history and two torrents
    // and gives ready:false:1.0.5,1.0.6. The 1.0.7 patch beyond the announcement is left out.
    struct Case {
        const char* what;
        std::string installed;
        std::string currentVersion;
        std::string prepatchReady;
        bool future;
        std::map<std::string, Reply> overrides;
        std::string event;
        Documents asked;
    };
    // Rows where the client stops after the first document.
    const Documents kCurrentOnly{"CurrentVersion.xdb"};
    const Documents kWithHistory{"CurrentVersion.xdb", "PatchesHistory.xdb"};
    const Case cases[] = {
        {"current, nothing on offer", "1.0.6", CurrentVersionDocument("1.0.6"), "", false, {}, "finished", kCurrentOnly},
        {"current, another launcher", "1.0.6", CurrentVersionDocument("1.0.6", "", "2"), "", false, {}, "launcher",
         kCurrentOnly},
        {"current, the future patch already downloaded", "1.0.6", CurrentVersionDocument("1.0.6", "1.0.7"), "1.0.7", false,
         {}, "finished", kCurrentOnly},
        {"current, a future patch on offer: the history, no torrent", "1.0.6", CurrentVersionDocument("1.0.6", "1.0.7"),
         "", false, {}, "finished", kWithHistory},
        {"behind: one torrent per patch of the chain, up to the announced version", "1.0.4",
         CurrentVersionDocument("1.0.6", "1.0.7"), "", false, {}, "ready:false:1.0.5,1.0.6",
         {"CurrentVersion.xdb", "PatchesHistory.xdb", "1.0.4-1.0.5.torrent", "1.0.5-1.0.6.torrent"}},
        {"the oldest patchable version is too old", "1.0.3", CurrentVersionDocument("1.0.6"), "", false, {},
         "ready:true:1.0.4,1.0.5,1.0.6",
         {"CurrentVersion.xdb", "PatchesHistory.xdb", "1.0.3-1.0.4.torrent", "1.0.4-1.0.5.torrent", "1.0.5-1.0.6.torrent"}},
        {"the future patch asked for: past the announced version", "1.0.6", CurrentVersionDocument("1.0.6", "1.0.7"), "",
         true, {}, "ready:false:1.0.7", {"CurrentVersion.xdb", "PatchesHistory.xdb", "1.0.6-1.0.7.torrent"}},
        {"versions are compared as texts: 1.0.05 is not 1.0.5", "1.0.05", CurrentVersionDocument("1.0.5"), "", false, {},
         "server:-2", kWithHistory},
        // A server cannot take the game back: it is told, and nothing is fetched.
        {"newer than the announced version", "1.0.7", CurrentVersionDocument("1.0.6"), "", false, {}, "server:-4",
         kCurrentOnly},
        {"newer than the announced version, the future patch asked for", "1.0.7", CurrentVersionDocument("1.0.6", "1.0.8"),
         "", true, {}, "server:-4", kCurrentOnly},
        {"an HTML page for the current version", "1.0.4", "<html><body>maintenance</body></html>", "", false, {},
         "server:-3", kCurrentOnly},
        {"no game version", "1.0.4", CurrentVersionDocument(""), "", false, {}, "server:-3", kCurrentOnly},
        {"current version not found", "1.0.4", "", "", false,
         {{"/upd/CurrentVersion.xdb", Reply::Document("", "HTTP/1.0 404 Not Found")}}, "server:-1", kCurrentOnly},
        {"current version cut off", "1.0.4", "", "", false, {{"/upd/CurrentVersion.xdb", Reply::Raw("HTTP/1.0 200 OK\r\n")}},
         "network:3", kCurrentOnly},
        {"history not found", "1.0.4", CurrentVersionDocument("1.0.6"), "", false,
         {{"/upd/PatchesHistory.xdb", Reply::Document("", "HTTP/1.0 404 Not Found")}}, "server:-1", kWithHistory},
        {"history not found while only a future patch is looked for: quiet", "1.0.6",
         CurrentVersionDocument("1.0.6", "1.0.7"), "", false,
         {{"/upd/PatchesHistory.xdb", Reply::Document("", "HTTP/1.0 404 Not Found")}}, "finished", kWithHistory},
        {"history without its repair names", "1.0.4", CurrentVersionDocument("1.0.6"), "", false,
         {{"/upd/PatchesHistory.xdb", Reply::Document("<Base><versions/></Base>")}}, "server:-3", kWithHistory},
        // A step back is never chosen, however cheap: the next one forward is, or none.
        {"a step back beside a step forward", "1.0.6", CurrentVersionDocument("1.0.7"), "", false,
         {{"/upd/PatchesHistory.xdb", Reply::Document(HistoryDocument(HistoryVersion("1.0.6", {"1.0.5", "1.0.7"}) +
                                                                      HistoryVersion("1.0.5") + HistoryVersion("1.0.7")))}},
         "ready:false:1.0.7", {"CurrentVersion.xdb", "PatchesHistory.xdb", "1.0.6-1.0.7.torrent"}},
        {"only a step back", "1.0.6", CurrentVersionDocument("1.0.7"), "", false,
         {{"/upd/PatchesHistory.xdb",
           Reply::Document(HistoryDocument(HistoryVersion("1.0.6", {"1.0.5"}) + HistoryVersion("1.0.5", {"1.0.7"}) +
                                           HistoryVersion("1.0.7")))}},
         "server:-2", kWithHistory},
        {"a torrent fails in the middle of the chain", "1.0.4", CurrentVersionDocument("1.0.6"), "", false,
         {{"/upd/1.0.5-1.0.6.torrent", Reply::Raw("")}}, "network:3",
         {"CurrentVersion.xdb", "PatchesHistory.xdb", "1.0.4-1.0.5.torrent", "1.0.5-1.0.6.torrent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new server and a reset workflow, so the requests and switches of the
        // previous row do not carry over.
        Restart();
        workflow = FakeWorkflow();
        workflow.prepatchReady = c.prepatchReady;
        workflow.future = c.future;
        Serve(c.currentVersion, c.overrides);
        EXPECT_EQ(Run(c.installed), c.event);
        // Compared as a list, so the order in which documents are requested is checked too.
        EXPECT_EQ(DocumentsAsked(*server), c.asked);
    }
}

TEST_F(HttpPatchClientTest, PatchesCarryTheirTorrentsInChainOrderAndTheAnnouncementsStay) {
    Serve(CurrentVersionDocument("1.0.6"));
    // Installed 1.0.4 with 1.0.6 announced gives two patches, each holding its torrent's bytes.
    ASSERT_EQ(Run("1.0.4"), "ready:false:1.0.5,1.0.6");
    ASSERT_EQ(outcome->patches->items.Size(), 2u);
    const PatchInfo& second = *outcome->patches->items[1];
    EXPECT_EQ(String(second.torrentFile).Std(), "1.0.5-1.0.6.torrent");
    EXPECT_EQ(second.kind, 1);
    EXPECT_EQ(std::string(second.torrentBytes.begin(), second.torrentBytes.end()), "d4:name1.0.5-1.0.6e");
    // The announced game version is handed to the workflow; with no prepatch version in the
    // document, nothing is offered.
    EXPECT_EQ(workflow.serverVersion, "1.0.6");
    EXPECT_EQ(workflow.offered, "");
}

TEST_F(HttpPatchClientTest, AFuturePatchOnOfferIsLeftForTheWorkflow) {
    Serve(CurrentVersionDocument("1.0.6", "1.0.7"));
    EXPECT_EQ(Run("1.0.6"), "finished");
    EXPECT_EQ(workflow.offered, "1.0.7");  // the history's last version
}

TEST_F(HttpPatchClientTest, NamesThatCannotBeUsedNeverReachARequest) {
    // The names tried are one with CR LF, one ending in .. and one ending in a slash.
    for (const char* name : {"1.0.5-1.0.6\r\nX-Injected: 1", "patches/..", "patches/"}) {
        SCOPED_TRACE(name);
        Restart();
        const std::string history = HistoryDocument(
            "<Item><versionNumber>1.0.5</versionNumber><updates><Item><patchedTo>1.0.6</patchedTo><torrentFile>" +
            std::string(name) + "</torrentFile></Item></updates></Item>" + HistoryVersion("1.0.6"));
        Serve(CurrentVersionDocument("1.0.6"), {{"/upd/PatchesHistory.xdb", Reply::Document(history)}});
        // Any such name makes the history unusable: the run ends in server:-3 and no torrent is
        // requested.
        EXPECT_EQ(Run("1.0.5"), "server:-3");
        EXPECT_EQ(DocumentsAsked(*server), (Documents{"CurrentVersion.xdb", "PatchesHistory.xdb"}));
    }
}

TEST_F(HttpPatchClientTest, TheServerListIsFetchedWhereThePageAskedAndSavedWhole) {
    GameTree game;
    // Removes the Personal folder so the save has to create it.
    std::filesystem::remove_all(game / "Personal");
    // Runs from the tree's bin folder; the list is expected in the tree's Personal folder.
    ASSERT_EQ(chdir((game / "bin").c_str()), 0);
    workflow.serverList = true;
    workflow.serverListUrl = server->BaseUrl() + "lists/servers.xml";
    // The list is 25 bytes with a zero byte in the middle, so the file must be written by length,
    // not up to the first zero.
    const std::string list("<servers>\0bytes</servers>", 25);
    server->Script("/lists/servers.xml", Reply::Document(list));
    Serve(CurrentVersionDocument("1.0.6"));
    EXPECT_EQ(Run("1.0.6"), "finished");
    // Only the current version and the list were asked for; there is no history request, since the
    // installed version equals the announced one.
    EXPECT_EQ(DocumentsAsked(*server), (Documents{"CurrentVersion.xdb", "/lists/servers.xml"}));
    EXPECT_EQ(ReadWholeFile(game / "Personal/srvlist.xml"), list);

    // With a future patch asked for, the list is not fetched; a list that cannot be
    // fetched is a failure like any other.
    workflow.future = true;
    EXPECT_EQ(Run("1.0.6"), "finished");
    // The server was not restarted, so 3 counts the two earlier requests plus this run's single
    // CurrentVersion.xdb.
    EXPECT_EQ(DocumentsAsked(*server).size(), 3u);
    workflow.future = false;
    workflow.serverListUrl = server->BaseUrl() + "lists/missing.xml";
    // A missing list ends in the same server:-1 as a missing document.
    EXPECT_EQ(Run("1.0.6"), "server:-1");
    workflow.serverListUrl = "nothing after the host";
    // A URL with no scheme yields no host, as the SplitUrl table shows, and the run ends in
    // network:6.
    EXPECT_EQ(Run("1.0.6"), "network:6");
}

// The installation's address could not be read (a damaged Launcher.cfg leaves no host):
// the request ends at once in "no address", not in a network fault, and asks no one.
TEST_F(HttpPatchClientTest, WithoutTheInstallationsAddressTheRequestEndsInNoAddress) {
    Serve(CurrentVersionDocument("1.0.6"));
    addressUnread = true;
    EXPECT_EQ(Run("1.0.5"), "network:" + std::to_string(HttpClient::kNoAddress));
    // No connection was made at all.
    EXPECT_EQ(server->ConnectionCount(), 0u);
}

TEST_F(HttpPatchClientTest, AnEmptyInstalledVersionMakesNoClient) {
    // An empty installed version makes Create return no client.
    EXPECT_FALSE(HttpPatchClient::Create(LoopbackAddress(*server), WideString(), StandardDocuments(), workflow));
}

TEST(SplitUrl, ReadsHostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://lists.example:8080/a/b.xml", "lists.example", 8080, "/a/b.xml"},
        {"http://lists.example/a.xml", "lists.example", 80, "/a.xml"},
        {"http://lists.example", "", 80, ""},
        {"lists.example/a.xml", "", 80, ""},
        {"http://h/a//b.xml", "h", 80, "/a"},
        {"http://h:0x1F90/x", "h", 8080, "/x"},
        {"http://h:99999/x", "h", 34463, "/x"},
        {"http://h:-1/x", "h", 65535, "/x"},
        {"http://h:/x", "h", 0, "/x"},
        {"http://h:port/x", "h", 0, "/x"},
        {"", "", 80, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        String host, path;
        // The port starts at 1, so every row shows the value SplitUrl wrote, including 80 where
        // the host is empty.
        std::uint16_t port = 1;
        SplitUrl(String(c.url), host, port, path);
        EXPECT_EQ(host.Std(), c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path.Std(), c.path);
    }
}

}  // namespace
