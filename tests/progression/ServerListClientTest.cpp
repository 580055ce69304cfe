/*
 * Runs the server list client against a local HTTP stub that answers from a script, then checks
 * the request targets, the log lines and the state left in the client. Registration takes effect
 * before addServer returns, so its result is checked at once, while updates and list requests go
 * through the worker and need a wait on the stub or the listener. Scripted answers are used up in
 * order, so they are set before the call that consumes them. Destroying a registered client sends
 * one more request, the removal, which the request counts include. Separate cases feed the reply
 * reader directly and check the fetched version text.
 */
#include "progression/ServerListClient.h"

#include "app/VersionCheck.h"
#include "core/Digest.h"
#include "core/Log.h"
#include "progression/ServerInfo.h"
#include "tests/support/HttpStub.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

using TestSupport::HttpStub;
using TestSupport::LogCapture;

namespace {

const std::string CONSTANT = "k3x9q2m7w1z8c4v6";

// Mirrors as given; the registration constant above.
OnlineServiceAddresses addresses(const std::string& first, const std::string& second,
                                 const std::string& secure = std::string()) {
    OnlineServiceAddresses result;
    // Both slots are filled even when a text is empty, so the list holds two mirrors in every
    // test; an empty one still takes its turn and costs a warning.
    result.serverListMirrors = {first, second};
    result.serverListSecureBase = secure;
    result.serverListConstant = CONSTANT;
    return result;
}

// A connection there is refused, which curl reports as code 7. This makes a mirror fail without
// scripting an answer and without leaving a request at the stub.
std::string closedMirror() { return "http://127.0.0.1:" + std::to_string(TestSupport::closedLoopbackPort()) + "/"; }

ServerInfo testInfo() {
    ServerInfo info("m", 3, "Unknown", "1.70.3", true);
    // The blank and the ampersand must be escaped in the query, where this text becomes a%20b%26c;
    // an unescaped ampersand would start a new parameter.
    info.comment = "a b&c";
    return info;
}

// The lines of the capture that hold one of the texts, in order.
std::vector<std::string> linesWith(const LogCapture& capture, const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const std::string& line : capture.lines()) {
        for (const std::string& text : texts) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
                // Stops at the first match, so a line that holds two of the texts is still taken
                // once and the line counts stay exact.
                break;
            }
        }
    }
    return found;
}

// Records the calls made on the worker thread and the entries seen then.
class RecordingListener : public ServerListClient::Listener {
public:
    // Takes a reference to the pointer because the listener is built before the client. The test
    // must set the pointer before it makes a request, as the callback goes through it.
    explicit RecordingListener(ServerListClient*& client) : mClient(client) {}
    void onServerListDone() override {
        std::lock_guard<std::mutex> lock(mMutex);
        ++calls;
        // The entries are kept in the listener's own vector, so they can still be checked once the
        // client is gone. The tests read these fields without the lock, and do so only after
        // destroying the client.
        entries = mClient->getEntries();
        lastPage = mClient->isLastPage();
        mChanged.notify_all();
    }
    bool waitForCalls(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate also covers a callback that came before the wait began. The time limit
        // turns a missing callback into false instead of a hang. The count is a minimum, so a test
        // that wants exactly one call compares calls afterwards.
        return mChanged.wait_for(lock, std::chrono::seconds(15), [&] { return calls >= count; });
    }

    int calls = 0;
    std::vector<ServerListEntry> entries;
    bool lastPage = false;

private:
    ServerListClient*& mClient;
    std::mutex mMutex;
    std::condition_variable mChanged;
};

class ServerListClientTest : public ::testing::Test {
protected:
    // Some tests switch verbose logging on; resetting it here also works when an assertion ends
    // the test early.
    ~ServerListClientTest() override { setVerbose(false); }

    // A started client registered at the stub, whose next request gets the
    // answer.
    std::unique_ptr<ServerListClient> registeredClient(const HttpStub::Answer& next) {
        // The default answer goes to the registration and the second to whatever the test sends
        // next. Both must be queued before addServer, which already uses up the first. Later
        // requests, such as the removal, find the script empty and get the stub's own default.
        stub.script(HttpStub::Answer());
        stub.script(next);
        auto client = std::make_unique<ServerListClient>(addresses(stub.url(), ""));
        client->start();
        client->addServer(1240, "T", testInfo());
        return client;
    }

    // Members are destroyed in reverse order, so the capture outlives the stub, and a client local
    // to a test body is gone before either.
    LogCapture capture;
    HttpStub stub;
};

// The first mirror refuses the connection and the second is the stub, so the client ends at index
// 1. The update and the removal then go to that same mirror without trying the first again.
TEST_F(ServerListClientTest, RegistrationFailsOverUpdatesAndWithdraws) {
    auto client = std::make_unique<ServerListClient>(addresses(closedMirror(), stub.url()));
    client->start();
    client->addServer(1240, "T", testInfo());
    EXPECT_TRUE(client->isRegistered());
    EXPECT_EQ(client->getMirrorIndex(), 1u);

    // Only the beginnings are compared, because the text after "error=" comes from curl. The rfind
    // call with position 0 can match at the start of the line and nowhere else.
    std::vector<std::string> expectedLines = {"Add server in server list", "curl perform failed, code 7, error=",
                                              "Server registration failed", "Add server in server list",
                                              "Server registration succeeded"};
    std::vector<std::string> lines = linesWith(capture, {"server list", "curl perform", "registration"});
    ASSERT_EQ(lines.size(), expectedLines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expectedLines[i], 0), 0u) << lines[i];

    // Parameters without a value are sent with empty text, and an unset player limit as -1. Their
    // order matters too, since the digest is taken over this exact text.
    const std::string signed_ = "?name=T&port=1240&map_id=m&bot_count=3&country=Unknown&version=1.70.3"
                                "&dedicated=true&comment=a%20b%26c&url=&max_players=-1&mode=&realm_name="
                                "&realm_digest=";
    std::string key;
    // The key is the SHA-256 of the query, from the question mark on, with the constant before and
    // after it. The path is left out, and the key itself is appended afterwards. 32 bytes give 64
    // hex digits, which must be upper case.
    sha256Hex(CONSTANT + signed_ + CONSTANT, key);
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_TRUE(stub.waitForRequests(1, 1000));
    EXPECT_EQ(stub.requests()[0].method, "GET");
    EXPECT_EQ(stub.requests()[0].target, "/add_server.php" + signed_ + "&key=" + key);

    // The update leaves from the worker thread, hence the wait; the 2 counts the registration as
    // well. The comma and the blank in the names are escaped like the comment was.
    client->requestUpdate(2, "a, b");
    ASSERT_TRUE(stub.waitForRequests(2, 10000));
    EXPECT_EQ(stub.requests()[1].target,
              "/update_server.php?name=T&port=1240&current_players=2&player_names=a%2C%20b");

    // The removal is sent before the destructor returns, so the third request can be counted
    // without a wait.
    client.reset();
    ASSERT_EQ(stub.requests().size(), 3u);
    EXPECT_EQ(stub.requests()[2].target, "/remove_server.php?name=T&port=1240");
    EXPECT_TRUE(capture.contains("Server unregistration succeeded"));
}

TEST_F(ServerListClientTest, ChangedValueChangesTheKey) {
    auto keyOf = [&](const ServerInfo& info, const std::string& name) {
        // Each call adds two requests, a registration and, when the local client dies, a removal.
        // The count taken first therefore finds the right one: index 0 on the first call, index 2
        // on the second.
        size_t before = stub.requests().size();
        ServerListClient client(addresses(stub.url(), stub.url()));
        client.addServer(1240, name, info);
        std::string target = stub.requests().at(before).target;
        // Skips the five characters of "&key=", and as the key is the last parameter the rest of
        // the target is the key alone.
        return target.substr(target.find("&key=") + 5);
    };
    ServerInfo other = testInfo();
    other.botCount = 4;
    std::string base = keyOf(testInfo(), "T");
    EXPECT_NE(base, keyOf(other, "T"));
    EXPECT_NE(base, keyOf(testInfo(), "U"));
}

TEST_F(ServerListClientTest, RealmRegistrationTriesTheSecureBaseOnEachMirror) {
    setVerbose(true);
    HttpStub secure;
    // Only the first answer is an error. The secure base replaces the address of both mirrors, so
    // the second attempt goes to the same place with an identical target and succeeds. The removal
    // makes it three requests, and the plain mirrors get none.
    secure.script(500, "");
    ServerInfo info = testInfo();
    info.realmName = "r";
    info.realmDigest = "REALMDIGEST0123";
    {
        ServerListClient client(addresses(stub.url(), stub.url(), secure.url()));
        client.addServer(1240, "T", info);
        EXPECT_TRUE(client.isRegistered());
    }
    std::vector<HttpStub::Request> sent = secure.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target.rfind("/add_server.php?", 0), 0u);
    EXPECT_NE(sent[0].target.find("&realm_name=r&realm_digest=REALMDIGEST0123&key="), std::string::npos);
    EXPECT_EQ(sent[1].target, sent[0].target);
    EXPECT_EQ(sent[2].target, "/remove_server.php?name=T&port=1240");
    EXPECT_TRUE(stub.requests().empty());

    // Even with verbose logging on, the realm digest and the key appear in the log as asterisks.
    // Both real values are searched for in the whole capture, not just in the masked line.
    std::string key = sent[0].target.substr(sent[0].target.find("&key=") + 5);
    EXPECT_TRUE(capture.containsText("realm_digest=***&key=***"));
    EXPECT_FALSE(capture.containsText("REALMDIGEST0123"));
    EXPECT_FALSE(capture.containsText(key));
}

TEST_F(ServerListClientTest, AllMirrorsFailingLeavesTheClientUnregistered) {
    stub.script(500, "");
    stub.script(500, "");
    {
        ServerListClient client(addresses(stub.url(), stub.url()));
        client.start();
        client.addServer(1240, "T", testInfo());
        EXPECT_FALSE(client.isRegistered());
        // After both mirrors failed the index is back at 0, so a later attempt would begin with
        // the first mirror.
        EXPECT_EQ(client.getMirrorIndex(), 0u);
        EXPECT_EQ(capture.lines().back(), "no more mirrors to try, giving up");
        // An update without a registration is dropped, and the destructor sends no removal either,
        // so the count below stays at the two failed attempts.
        client.requestUpdate(1, "a");
    }
    EXPECT_EQ(stub.requests().size(), 2u);
    EXPECT_FALSE(capture.containsText("unregistration"));
}

TEST_F(ServerListClientTest, UnconfiguredAddressesFailWithoutATransfer) {
    ServerListClient client(addresses("", ""));
    client.addServer(1240, "T", testInfo());
    EXPECT_FALSE(client.isRegistered());
    // Searching for "curl" too proves that no transfer was tried, since such a line would make the
    // list longer than the three expected.
    std::vector<std::string> lines = linesWith(capture, {"curl", "no address", "mirrors"});
    EXPECT_EQ(lines, (std::vector<std::string>{"WARNING, no address configured for add_server.php",
                                               "WARNING, no address configured for add_server.php",
                                               "no more mirrors to try, giving up"}));
}

TEST_F(ServerListClientTest, UpdatesPostedWhileBusySendTheLatestPayloadTwice) {
    HttpStub::Answer slow;
    slow.delayMs = 500;
    {
        auto client = registeredClient(slow);
        client->requestUpdate(1, "x");
        // The first update must have reached the stub, where it is held for 500 ms, before the
        // next two are posted. Otherwise they could replace its payload before it is sent.
        ASSERT_TRUE(stub.waitForRequests(2, 10000));
        client->requestUpdate(2, "y");
        client->requestUpdate(3, "z");
        ASSERT_TRUE(stub.waitForRequests(4, 10000));
    }
    std::vector<HttpStub::Request> sent = stub.requests();
    // The five are the registration, the update with x, two updates and the removal. Each post
    // made while busy causes a send of its own, but the payload is shared and overwritten, so both
    // carry z and y is never sent.
    ASSERT_EQ(sent.size(), 5u);
    const std::string latest = "/update_server.php?name=T&port=1240&current_players=3&player_names=z";
    EXPECT_EQ(sent[2].target, latest);
    EXPECT_EQ(sent[3].target, latest);
}

TEST_F(ServerListClientTest, FailedWithdrawalIsLogged) {
    stub.script(200, "ok");
    // The registration takes the first answer, so this error is left for the removal that the end
    // of the block sends.
    stub.script(500, "");
    {
        ServerListClient client(addresses(stub.url(), ""));
        client.addServer(1240, "T", testInfo());
    }
    EXPECT_TRUE(capture.contains("Server unregistration failed"));
}

TEST(ServerListReply, ReadsEntries) {
    struct Case {
        std::string reply;
        bool found;
        size_t count;
        bool lastPage;
    };
    // The last server element decides the page flag: last='1' followed by an element without the
    // attribute gives false. A reply counts as found only when the result root holds at least one
    // server.
    const Case cases[] = {
        {"<result><server last='0'/><server last='1'/></result>", true, 2, true},
        {"<result><server last='1'/><server/></result>", true, 2, false},
        {"<result></result>", false, 0, false},
        {"<other><server/></other>", false, 0, false},
        {"not xml", false, 0, false},
        {"", false, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<ServerListEntry> entries;
        bool lastPage = false;
        EXPECT_EQ(ServerListClient::readReply(c.reply, true, entries, lastPage), c.found) << c.reply;
        EXPECT_EQ(entries.size(), c.count) << c.reply;
        EXPECT_EQ(lastPage, c.lastPage) << c.reply;
    }

    // With false as second argument only the first server is taken, and its last='1' does not
    // touch the page flag.
    std::vector<ServerListEntry> entries;
    bool lastPage = false;
    ASSERT_TRUE(ServerListClient::readReply(
        "<result><server last='1'><name>N</name><address>1.2.3.4</address><port>1240</port><map_id>m</map_id>"
        "<country>C</country><current_players>5</current_players><version>1.70.3</version>"
        "<dedicated>true</dedicated><comment/><max_players></max_players><realm>r</realm></server>"
        "<server><dedicated>1</dedicated><max_players>8</max_players><bots>12</bots></server></result>",
        false, entries, lastPage));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(lastPage);
    const ServerListEntry& entry = entries[0];
    EXPECT_EQ(entry.name, "N");
    EXPECT_EQ(entry.address, "1.2.3.4");
    EXPECT_EQ(entry.port, 1240);
    EXPECT_EQ(entry.info.mapId, "m");
    EXPECT_EQ(entry.info.country, "C");
    EXPECT_EQ(entry.info.botCount, 0);
    EXPECT_EQ(entry.currentPlayers, 5);
    // The word true reads as false here, while 1 in the second reply reads as true.
    EXPECT_FALSE(entry.info.dedicated);
    EXPECT_EQ(entry.info.comment, "");
    EXPECT_EQ(entry.info.url, "");
    // An empty element keeps the default of -1 instead of turning into 0.
    EXPECT_EQ(entry.info.maxPlayers, -1);
    EXPECT_EQ(entry.info.realmName, "r");
    EXPECT_EQ(entry.playerNames, "");

    entries.clear();
    ASSERT_TRUE(ServerListClient::readReply("<result><server><dedicated>1</dedicated><max_players>8</max_players>"
                                            "<bots>12</bots></server></result>",
                                            true, entries, lastPage));
    EXPECT_TRUE(entries[0].info.dedicated);
    EXPECT_EQ(entries[0].info.maxPlayers, 8);
    EXPECT_EQ(entries[0].info.botCount, 12);
    // Missing elements leave these defaults, so an entry with no name or address still counts as a
    // server.
    EXPECT_EQ(entries[0].name, "unnamed");
    EXPECT_EQ(entries[0].address, "0.0.0.0");
    EXPECT_EQ(entries[0].port, 0);
}

TEST_F(ServerListClientTest, FailedListRequestMovesToTheNextMirror) {
    stub.script(200, "<result><server><name>A</name></server><server last='1'><name>B</name></server></result>");
    ServerListClient* client = nullptr;
    RecordingListener listener(client);
    auto owned = std::make_unique<ServerListClient>(addresses(closedMirror(), stub.url()));
    client = owned.get();
    client->start();
    client->requestServerList(0, 20, &listener, "r");
    ASSERT_TRUE(listener.waitForCalls(1));
    // Destroying the client first makes the next check meaningful: the failed attempt at the
    // closed mirror must not have caused a callback of its own.
    owned.reset();
    EXPECT_EQ(listener.calls, 1);
    ASSERT_EQ(listener.entries.size(), 2u);
    EXPECT_EQ(listener.entries[1].name, "B");
    EXPECT_TRUE(listener.lastPage);
    ASSERT_EQ(stub.requests().size(), 1u);
    EXPECT_EQ(stub.requests()[0].target, "/get_server_list.php?start=0&size=20&realm_name=r");
}

TEST_F(ServerListClientTest, FailedServerRequestStaysAtItsMirror) {
    setVerbose(true);
    ServerListClient* client = nullptr;
    RecordingListener listener(client);
    auto owned = std::make_unique<ServerListClient>(addresses(closedMirror(), stub.url()));
    client = owned.get();
    client->start();
    client->requestServer("1.2.3.4", 1240, &listener);
    ASSERT_TRUE(listener.waitForCalls(1));
    // Unlike a list request, a query for one server is not repeated at the next mirror: the index
    // stays at 0 and the stub sees nothing. The listener is still called, with no entries.
    EXPECT_EQ(client->getMirrorIndex(), 0u);
    owned.reset();
    EXPECT_TRUE(listener.entries.empty());
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_TRUE(capture.contains("failed, curl failed to fetch data"));
}

TEST_F(ServerListClientTest, OversizedReplyFailsTheTransfer) {
    // The name alone is 2 MiB, more than the client accepts for a reply. Curl gives code 23 when
    // the write callback takes less than it was handed, so the transfer fails and no part of the
    // reply is parsed.
    stub.script(200, "<result><server><name>" + std::string(2 * 1024 * 1024, 'x') + "</name></server></result>");
    ServerListClient* client = nullptr;
    RecordingListener listener(client);
    auto owned = std::make_unique<ServerListClient>(addresses(stub.url(), ""));
    client = owned.get();
    client->start();
    client->requestServer("1.2.3.4", 1240, &listener);
    ASSERT_TRUE(listener.waitForCalls(1));
    owned.reset();
    EXPECT_TRUE(listener.entries.empty());
    EXPECT_TRUE(capture.containsText("curl perform failed, code 23, error="));
}

TEST_F(ServerListClientTest, SilentServiceCostsTheTimeOutAndDestructionReturns) {
    HttpStub::Answer never;
    never.never = true;
    {
        auto client = registeredClient(never);
        client->requestUpdate(1, "a");
        // Makes sure the unanswered update is under way when the block ends. The destructor then
        // has to sit out the time-out, curl code 28, before the removal goes out as the third
        // request.
        ASSERT_TRUE(stub.waitForRequests(2, 10000));
    }
    EXPECT_TRUE(capture.containsText("curl perform failed, code 28, error="));
    ASSERT_EQ(stub.requests().size(), 3u);
    EXPECT_TRUE(capture.contains("Server unregistration succeeded"));
}

TEST(VersionCheck, KeepsAShortTrimmedReplyAndTheOldTextOnFailure) {
    LogCapture capture;
    HttpStub stub;
    struct Case {
        int status;
        std::string reply;
        std::string expected;
    };
    // The cases share one checker and build on each other, so their order matters: the 500 keeps
    // the text of the case before it. Sixteen characters are still accepted, while seventeen give
    // -1.0.
    const Case cases[] = {
        {200, " 1.71.0\n", "1.71.0"},
        {500, "2.0", "1.71.0"},
        {200, "1234567890123456", "1234567890123456"},
        {200, "12345678901234567", "-1.0"},
    };
    VersionCheck check(stub.url("latest.txt"));
    for (const Case& c : cases) {
        stub.script(c.status, c.reply);
        check.fetch();
        EXPECT_EQ(check.versionText(), c.expected) << c.reply;
    }
    EXPECT_EQ(stub.requests().at(0).target, "/latest.txt");
}

}  // namespace
