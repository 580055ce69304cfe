/*
 * Runs a game server in-process against a stubbed HTTP profile service and checks what a
 * connecting client experiences for each kind of answer. A probe connects over loopback and sends
 * an authentication, the server asks the service, and the answer ends in a resource setup message
 * or a disconnect with a reason code. The server and its service client advance when pump's
 * function is called, so the tests drive time themselves. start must come before pumping or
 * authenticating, because it creates the server. The later tests cover answers that arrive after
 * the peer, or the server itself, has gone.
 */
#include "app/AppData.h"
#include "app/Application.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "progression/ProfileManager.h"
#include "progression/ProfileServer.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/HttpStub.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using TestSupport::HttpStub;
using TestSupport::NetProbe;

namespace {

const char* const REALM_USER = "PLAYER";

// Counts the profile service's answers that reached the server.
class AnsweredServer : public TestSupport::TestServer {
public:
    // Counts before forwarding, so an answer is seen to have arrived even when the server then
    // ignores it. The late-answer test relies on that to know when it may check that nothing
    // happened.
    void onProfileTaskDone(const ProfileServer::GetProfileTask& task) override {
        ++answers;
        Network::Server::onProfileTaskDone(task);
    }
    int answers = 0;
};

// A realm server whose profile service is the stub (or, unreachable, a
// closed loopback port), in a fresh working folder.
struct ProfileAuthentication : ::testing::Test {
    // These values reach the service as the realm and realm_digest query parameters, which the
    // first test compares literally.
    ProfileAuthentication() {
        ServerSettings& settings = GameTestAccess::serverSettings(game);
        settings.realm = "realm";
        settings.realm_password_digest = "realmdigest";
    }
    // The server goes first, while the game and the profile service it uses still exist. The
    // service client is then closed before the members are destroyed, so the stub is still there
    // for a request in flight. The reset does nothing if a test has already dropped the server.
    ~ProfileAuthentication() override {
        server.reset();
        game.getProfileManager()->destroyProfileServer();
    }

    // The address must be in the settings before the service client starts, and the client must be
    // running before the server is initialised.
    void start(const std::string& serviceUrl) {
        GameTestAccess::serverSettings(game).profile_server_url = serviceUrl;
        game.getProfileManager()->startProfileServer(std::string());
        server = std::make_unique<AnsweredServer>();
        server->init(&game);
    }
    NetProbe::Pump pump() {
        // One round steps the server by a millisecond of game time and then lets the service
        // client deliver finished requests. It looks up the server on each call, so it must not be
        // called once the server has been reset.
        return [this] {
            server->update(0.001f);
            game.getProfileManager()->getProfileServer()->pump();
        };
    }
    // Welcomed and authenticated with the digest.
    void authenticate(NetProbe& probe, const std::string& digest, const std::string& name = REALM_USER) {
        // An ASSERT in a helper returns from the helper alone, so after a failed connection the
        // calling test still runs on and fails at its next check.
        ASSERT_TRUE(probe.connect(uint16_t(server->getBoundPort()), pump()));
        NetProbe::Event welcome = probe.next(pump());
        ASSERT_EQ(welcome.payload.size(), 8u);
        std::string payload;
        TestSupport::appendInt32(payload, Network::MESSAGE_AUTHENTICATION);
        // Answers the welcome with its fifth byte plus one: a 0 there is answered with 1. The cast
        // to uint8_t keeps a byte above 127 from turning negative where char is signed.
        TestSupport::appendInt32(payload, int32_t(uint8_t(welcome.payload[4])) + 1);
        TestSupport::appendInt32(payload, ContentTables::getGameVersion());
        TestSupport::appendString(payload, name);
        TestSupport::appendString(payload, digest);
        TestSupport::appendUInt64(payload, 0);
        payload.push_back('\0');
        // This rid is sent on to the service, and the profile that comes back must carry the same
        // one. A reply with rid='other' is how the refusal after storing is provoked below.
        TestSupport::appendString(payload, "rid");
        probe.sendPayload(payload);
    }
    // The server took the authentication and the service has that many
    // requests.
    bool pumpUntilAsked(size_t count = 1) {
        // The stub counts requests over the whole test, so count is a running total and not the
        // number of new ones. The wait gives up after 3000 rounds of at least a millisecond, and
        // the result tells whether the total was reached.
        NetProbe::Pump round = pump();
        for (int i = 0; i < 3000 && stub.requests().size() < count; ++i) {
            round();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return stub.requests().size() >= count;
    }
    // Reads the stored file whose name is derived from the user's key. The tests take an empty
    // result to mean that nothing was stored.
    std::string storedFile(const std::string& extension, const std::string& name = REALM_USER) const {
        const ProfileManager* profiles = game.getProfileManager();
        return TestSupport::readFileText(profiles->getProfilesFolder() +
                                         profiles->getProfileFileName(ProfileKey(name, -1)) + extension);
    }

    // Members are destroyed in reverse order, so the declaration order matters: the game goes
    // before the application it points to, and the temporary folder and the log capture outlive
    // both.
    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder{true};
    Application application;
    Game game{&application};
    HttpStub stub;
    std::unique_ptr<AnsweredServer> server;
};

// Sends the same client through seven service replies. An answer with ok='0' gives 12 for a rid
// issue, 11 if the client sent no digest and 5 otherwise; a reply that cannot be parsed also gives
// 5, and a profile without a person gives 8.
TEST_F(ProfileAuthentication, ServiceAnswersDecideTheClientsFate) {
    const std::string person = "<person name='p' />";
    struct Case {
        const char* name;
        std::string digest;
        std::string reply;
        // 0: the resource setup arrives.
        uint32_t reason;
        bool stored;
    };
    const Case cases[] = {
        {"rid issue", "digest", "<data ok='0' issue='rid'/>", 12, false},
        {"other issue, no digest", "", "<data ok='0' issue='digest'/>", 11, false},
        {"other issue, digest", "digest", "<data ok='0'/>", 5, false},
        {"unparsable reply", "digest", "not xml", 5, false},
        {"profile without person", "digest", "<data ok='1'><profile username='PLAYER' rid='rid'/></data>", 8, false},
        {"accepted", "digest", "<data ok='1'>" + person + "<profile username='PLAYER' rid='rid'/></data>", 0, true},
        {"stored, then refused locally", "digest",
         "<data ok='1'>" + person + "<profile username='PLAYER' rid='other'/></data>", 12, true},
    };
    start(stub.url());
    for (const Case& c : cases) {
        capture.clear();
        stub.script(200, c.reply);
        NetProbe probe;
        authenticate(probe, c.digest);
        NetProbe::Event answer = probe.next(pump(), 5000);
        if (c.reason == 0) {
            ASSERT_EQ(answer.kind, NetProbe::Event::RECEIVED) << c.name;
            std::string setup;
            TestSupport::appendInt32(setup, Network::MESSAGE_RESOURCE_SETUP);
            // The first four bytes, the message type, are enough to show that the client was let
            // in; the rest of the setup is not examined.
            EXPECT_EQ(answer.payload.substr(0, 4), setup) << c.name;
        } else {
            ASSERT_EQ(answer.kind, NetProbe::Event::DISCONNECTED) << c.name;
            EXPECT_EQ(answer.data, c.reason) << c.name;
            EXPECT_TRUE(capture.contains("failed, disconnect, reason=" + std::to_string(c.reason))) << c.name;
        }
        // Storing and accepting are separate steps. In the last case both files are written and
        // the client is then refused over its rid, so stored is true although the reason is 12.
        EXPECT_EQ(!storedFile(".profile").empty(), c.stored) << c.name;
        if (c.stored) {
            EXPECT_NE(storedFile(".person").find("name=\"p\""), std::string::npos) << c.name;
            EXPECT_NE(storedFile(".profile").find("username=\"PLAYER\""), std::string::npos) << c.name;
        }
        // Two cases end with reason 12, but only the last one also stored files. There the refusal
        // comes from the server's own check, which logs -2.
        if (c.reason == 12 && c.stored) {
            EXPECT_TRUE(capture.contains("Client not accepted, authentication error -2"));
        }
        // Clears the files for the next case. Without this, those of an accepted client would
        // still be there and a later row could pass or fail because of them.
        game.getProfileManager()->removeProfileFile(ProfileKey(REALM_USER, -1),
                                                   game.getProfileManager()->getProfilesFolder());
        game.getProfileManager()->removePersonFile(ProfileKey(REALM_USER, -1),
                                                  game.getProfileManager()->getProfilesFolder());
    }
    const std::vector<HttpStub::Request> requests = stub.requests();
    ASSERT_FALSE(requests.empty());
    // The first request belongs to the first case, which sent a digest. Its hash parameter is the
    // profile's file name, so the service and the local folder identify a user in the same way.
    EXPECT_EQ(requests[0].target, "/get_profile.php?hash=" +
                                      game.getProfileManager()->getProfileFileName(ProfileKey(REALM_USER, -1)) +
                                      "&username=PLAYER&digest=digest&rid=rid&realm=realm&realm_digest=realmdigest");
}

// Nothing listens on the port, so the request itself fails. The client must be told so with reason
// 8 and not be left waiting.
TEST_F(ProfileAuthentication, UnreachableServiceDisconnectsWithReasonEight) {
    start("http://127.0.0.1:" + std::to_string(TestSupport::closedLoopbackPort()) + "/");
    NetProbe probe;
    authenticate(probe, "digest");
    NetProbe::Event answer = probe.next(pump(), 5000);
    ASSERT_EQ(answer.kind, NetProbe::Event::DISCONNECTED);
    EXPECT_EQ(answer.data, 8u);
    EXPECT_TRUE(capture.contains("WARNING, profile server call failed, unreachable?"));
}

TEST_F(ProfileAuthentication, AnswerForAPeerThatLeftWritesNothing) {
    // Scripted answers are used in order: the slow acceptance goes to the first peer's request and
    // the prompt refusal to the second's. Had the late one been applied, it would have written
    // PLAYER's files.
    HttpStub::Answer late;
    late.body = "<data ok='1'><person name='p'/><profile username='PLAYER'/></data>";
    late.delayMs = 200;
    stub.script(late);
    stub.script(200, "<data ok='0'/>");
    start(stub.url());
    {
        NetProbe probe;
        authenticate(probe, "digest", REALM_USER);
        // The request must have reached the stub before the peer leaves; otherwise there would be
        // no answer under way to arrive late.
        ASSERT_TRUE(pumpUntilAsked());
        probe.disconnect();
    }
    // The next peer takes the slot under another name while the first
    // answer is on its way; that answer is not the new peer's.
    NetProbe next;
    authenticate(next, "digest", "OTHER");
    NetProbe::Event answer = next.next(pump(), 5000);
    ASSERT_EQ(answer.kind, NetProbe::Event::DISCONNECTED);
    EXPECT_EQ(answer.data, 5u);
    EXPECT_EQ(stub.requests().size(), 2u);
    EXPECT_EQ(storedFile(".profile"), "");
    EXPECT_EQ(storedFile(".person"), "");
    // Exactly one such line shows that the late answer did not trigger a second disconnect on top
    // of the new peer's own refusal.
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(), "failed, disconnect, reason=5"), 1);
}

// A leaves while its lookup runs; B takes its slot and says nothing. The late
// answer for A, whatever it says, is not B's: B waits unanswered until its
// own authentication wait ends, and is served normally when it comes back.
TEST_F(ProfileAuthentication, LateAnswerForALeftPeerDoesNotReachTheNextInItsSlot) {
    using Event = NetProbe::Event;
    struct Case {
        const char* name;
        std::string reply;
    };
    const Case cases[] = {
        {"ok", "<data ok='1'><person name='a'/><profile username='ALPHA' rid='rid'/></data>"},
        {"rid issue", "<data ok='0' issue='rid'/>"},
    };
    start(stub.url());
    for (const Case& c : cases) {
        HttpStub::Answer late;
        late.body = c.reply;
        late.delayMs = 200;
        stub.script(late);
        // The server is kept across the cases, so answers are counted from here. The first case
        // ends with two, the late one and BRAVO's, so the second case starts at 2 and waits for
        // the third request.
        const int answersBefore = server->answers;
        {
            NetProbe alpha;
            authenticate(alpha, "digest", "ALPHA");
            ASSERT_TRUE(pumpUntilAsked(size_t(answersBefore) + 1)) << c.name;
            alpha.disconnect();
        }
        capture.clear();
        NetProbe bravo;
        ASSERT_TRUE(bravo.connect(uint16_t(server->getBoundPort()), pump())) << c.name;
        Event welcome = bravo.next(pump());
        // The explicit length of 8 is needed because the text contains zero bytes; built from the
        // literal alone, the string would end after the 0x05.
        ASSERT_EQ(welcome.payload, std::string("\x05\0\0\0\0\0\0\0", 8)) << c.name;
        NetProbe::Pump round = pump();
        // Waits until the late answer has really been handed to the server. Checking earlier would
        // pass simply because nothing had arrived yet.
        for (int i = 0; i < 5000 && server->answers == answersBefore; ++i) {
            round();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(server->answers, answersBefore + 1) << c.name;
        EXPECT_EQ(bravo.next(pump(), 200).kind, Event::NONE) << c.name;
        EXPECT_FALSE(server->isAccepted(0)) << c.name;
        EXPECT_FALSE(server->isPendingUser(0, "ALPHA")) << c.name;
        EXPECT_FALSE(capture.containsText("resource setup")) << c.name;
        EXPECT_FALSE(capture.containsText("failed, disconnect")) << c.name;
        EXPECT_EQ(storedFile(".profile", "ALPHA"), "") << c.name;

        // Its own wait still runs; the probes' rounds stood for about a
        // second of it so far.
        server->update(Network::Server::AUTHENTICATION_WAIT - 4.0f);
        EXPECT_EQ(bravo.next(pump(), 100).kind, Event::NONE) << c.name;
        // With about one second already counted, the step above brings the wait to some three
        // seconds short of its end, and these four carry it about one second past. That shows the
        // late answer neither ended the wait nor restarted it.
        server->update(4.0f);
        Event dropped = bravo.next(pump());
        ASSERT_EQ(dropped.kind, Event::DISCONNECTED) << c.name;
        EXPECT_EQ(dropped.data, uint32_t(Network::DISCONNECT_WRONG_DIGEST)) << c.name;
        EXPECT_TRUE(capture.contains("WARNING, no authentication from peer index 0, disconnecting")) << c.name;

        // Back with its own Authentication, served as any peer.
        stub.script(200, "<data ok='1'><person name='b'/><profile username='BRAVO' rid='rid'/></data>");
        NetProbe again;
        authenticate(again, "digest", "BRAVO");
        Event setup = again.next(pump(), 5000);
        ASSERT_EQ(setup.kind, Event::RECEIVED) << c.name;
        std::string expected;
        TestSupport::appendInt32(expected, Network::MESSAGE_RESOURCE_SETUP);
        EXPECT_EQ(setup.payload.substr(0, 4), expected) << c.name;
        EXPECT_TRUE(server->isPendingUser(0, "BRAVO")) << c.name;
        again.disconnect();
        // Waits for slot 0 to become free, since the next case expects its peers to land there
        // again.
        for (int i = 0; i < 500 && server->isSlotOccupied(0); ++i) {
            round();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

TEST_F(ProfileAuthentication, ServerGoneBeforeTheAnswerIsNotCalled) {
    HttpStub::Answer late;
    late.body = "<data ok='1'><person name='p'/><profile username='PLAYER'/></data>";
    late.delayMs = 200;
    stub.script(late);
    start(stub.url());
    NetProbe probe;
    authenticate(probe, "digest");
    ASSERT_TRUE(pumpUntilAsked());
    // Drops the server while its request is still open. The reply on its way is an acceptance, so
    // handling it anyway would leave a profile file behind.
    server.reset();
    // The task completes unheard: no server, no file.
    ProfileServer::Client* service = game.getProfileManager()->getProfileServer();
    // Pumps the service client directly, because the usual round would go through the server that
    // is gone. At least 600 ms pass, well beyond the 200 ms delay, so the answer has time to
    // arrive.
    for (int i = 0; i < 600; ++i) {
        service->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(storedFile(".profile"), "");
}

}  // namespace
