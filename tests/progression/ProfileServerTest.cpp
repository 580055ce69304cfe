/*
 * Runs a profile client against a local HTTP stub and compares what was sent, heard and logged. A
 * test may script the stub's answer, then queues tasks with recorder listeners and pumps the
 * client until a recorder's call count rises. The recorder's copies, the stub's request list and
 * the captured log are checked after that. The fixture points the client at the stub and starts it
 * before the test body, while the tests outside the fixture build their own client.
 */
#include "progression/ProfileServer.h"

#include "core/Log.h"
#include "tests/support/HttpStub.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using TestSupport::HttpStub;
using TestSupport::LogCapture;

namespace {

// Copies the results out of the task during the callback, so the checks need not touch the task
// later. The issue starts at -1, outside the 0 to 2 that the tests expect, so an untouched
// recorder cannot look like a real result.
struct GetRecorder : ProfileServer::GetProfileTask::Listener {
    void onGetProfileTaskDone(ProfileServer::GetProfileTask* task) override {
        ++calls;
        success = task->isSuccess();
        ok = task->isOk();
        issue = task->getIssue();
        person = task->getPersonText();
        profile = task->getProfileText();
    }
    int calls = 0;
    bool success = false;
    bool ok = false;
    int issue = -1;
    std::string person;
    std::string profile;
};

// The entry count tells a merged task from a plain one: three merged uploads report 3, a lone
// upload reports 1.
struct SetRecorder : ProfileServer::SetProfileTask::Listener {
    void onSetProfileTaskDone(ProfileServer::SetProfileTask* task) override {
        ++calls;
        entries = task->getEntries().size();
    }
    int calls = 0;
    size_t entries = 0;
};

// Pumps until the condition holds or ten seconds pass.
template <typename Condition>
bool pumpUntil(ProfileServer::Client& client, Condition condition) {
    // The steady clock keeps the limit at ten seconds even if the system time is changed during
    // the run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the first pump, so one that already holds leaves the client
    // untouched.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Derives the whole entry except the rid from the hash, so "2" gives digest "d2" and the element
// <profile n='2'/>. Each player in a merged body can thus be traced back to its task.
ProfileServer::SetProfileTask setTask(const std::string& hash, const std::string& rid, SetRecorder* listener) {
    return ProfileServer::SetProfileTask(
        ProfileUploadEntry(hash, "user" + hash, "d" + hash, rid, "<profile n='" + hash + "'/>",
                           "<person n='" + hash + "'/>"),
        listener);
}

class ProfileServerTest : public ::testing::Test {
protected:
    ProfileServerTest() {
        client.setUrl(stub.url("profiles/"));
        client.setRealm("r", "d");
        client.start();
    }
    // Verbose logging is switched off here because it is not part of the fixture's members and
    // would carry over into later tests.
    ~ProfileServerTest() override { setVerbose(false); }

    // Members are destroyed in reverse order, so the client goes first, while the stub and the log
    // capture it may still use exist.
    LogCapture capture;
    HttpStub stub;
    ProfileServer::Client client{"http://127.0.0.1:1/default/"};
};

TEST(ProfileServerClient, EmptyAddressSelectsTheDefault) {
    ProfileServer::Client client("https://default.invalid/");
    client.setUrl("http://other/");
    EXPECT_EQ(client.getUrl(), "http://other/");
    client.setUrl("");
    EXPECT_EQ(client.getUrl(), "https://default.invalid/");
}

TEST_F(ProfileServerTest, GetRepliesAreReadAndHeardAtTheNextPump) {
    setVerbose(true);
    struct Case {
        int status;
        std::string reply;
        bool success;
        bool ok;
        int issue;
        std::string person;
        std::string profile;
    };
    // Issue is 1 when the reply names the rid, 2 when a data element names no issue, and 0 when no
    // data element was read. The last case carries ok="1" under status 500 and still expects
    // nothing from the body.
    const Case cases[] = {
        {200, " <data ok=\"1\" issue=\"rid\" digest=\"SECRETDIGEST\" rid='SECRETRID'><person name=\"p\" />"
              "<profile level=\"2\" /></data>\n",
         true, true, 1, "<person name=\"p\" />\n", "<profile level=\"2\" />\n"},
        {200, "<data ok=\"0\"><profile /></data>", true, false, 2, "", "<profile />\n"},
        {200, "", true, false, 0, "", ""},
        {200, "not xml at all", true, false, 0, "", ""},
        {500, "<data ok=\"1\"><person /></data>", false, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        stub.script(c.status, c.reply);
        GetRecorder listener;
        ProfileServer::GetProfileTask task(7, "193485963", "abc", "a b&c", "R1", &listener);
        client.enqueueGetProfile(task);
        client.pump();
        ASSERT_TRUE(pumpUntil(client, [&] { return listener.calls > 0; })) << c.reply;
        // The wait ends as soon as the count leaves zero, so this catches a listener told twice
        // within one pump.
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(listener.success, c.success) << c.reply;
        EXPECT_EQ(listener.ok, c.ok) << c.reply;
        EXPECT_EQ(listener.issue, c.issue) << c.reply;
        EXPECT_EQ(listener.person, c.person) << c.reply;
        EXPECT_EQ(listener.profile, c.profile) << c.reply;
    }
    std::vector<HttpStub::Request> sent = stub.requests();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].method, "GET");
    // The space and the ampersand in "a b&c" must arrive as %20 and %26; a bare ampersand would
    // end the digest parameter early.
    EXPECT_EQ(sent[0].target,
              "/profiles/get_profile.php?hash=193485963&username=abc&digest=a%20b%26c&rid=R1&realm=r&realm_digest=d");
    // The first reply quotes digest with double and rid with single quotes, so masking has to work
    // for both styles and keep the quotes.
    EXPECT_TRUE(capture.containsText("digest=\"***\" rid='***'"));
    EXPECT_FALSE(capture.containsText("SECRET"));
}

TEST_F(ProfileServerTest, SetTasksBehindARunningTaskMergeIntoOneRequest) {
    HttpStub::Answer slow;
    // The delay keeps the get task running while the three uploads queue up behind it; without it
    // they might not be waiting together.
    slow.delayMs = 300;
    stub.script(slow);
    GetRecorder get;
    SetRecorder first, second, third;
    client.enqueueGetProfile(ProfileServer::GetProfileTask(1, "9", "u", "d", "r", &get));
    client.pump();
    // A task that pump has started no longer counts as queued.
    EXPECT_EQ(client.queuedTaskCount(), 0);
    client.enqueueSetProfile(setTask("1", "a'b", &first));
    client.enqueueSetProfile(setTask("2", "r2", &second));
    client.enqueueSetProfile(setTask("3", "r3", &third));
    EXPECT_EQ(client.queuedTaskCount(), 3);
    client.pump();
    EXPECT_EQ(get.calls, 0);
    ASSERT_TRUE(pumpUntil(client, [&] { return get.calls > 0; }));
    // The pump that reported the finished get task has also taken all three uploads off the queue.
    EXPECT_EQ(client.queuedTaskCount(), 0);
    ASSERT_TRUE(pumpUntil(client, [&] { return first.calls > 0; }));
    // One more pump gives a second or stray notification the chance to show up before the counts
    // are checked.
    client.pump();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.entries, 3u);
    // Only the first task's listener hears of a merged request. Counts cannot be negative, so a
    // sum of 0 means neither of the others was called.
    EXPECT_EQ(second.calls + third.calls, 0);

    std::vector<HttpStub::Request> sent = stub.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].method, "POST");
    EXPECT_EQ(sent[1].target, "/profiles/set_profile.php?realm=r&realm_digest=d");
    // The person element comes before the profile although setTask passes them the other way
    // round, and the apostrophe in a'b must be escaped because the attribute is in single quotes.
    EXPECT_EQ(TestSupport::percentDecoded(sent[1].body),
              "<data>"
              "<player hash='1' digest='d1' rid='a&apos;b'><person n='1'/><profile n='1'/></player>\n"
              "<player hash='2' digest='d2' rid='r2'><person n='2'/><profile n='2'/></player>\n"
              "<player hash='3' digest='d3' rid='r3'><person n='3'/><profile n='3'/></player>\n"
              "</data>");
}

// Only uploads next to each other in the queue may merge. Joining the two around the get task
// would give two requests and an entry count of 2, and would change the order of upload and read.
TEST_F(ProfileServerTest, AGetTaskStopsTheMerge) {
    SetRecorder first, last;
    GetRecorder get;
    client.enqueueSetProfile(setTask("1", "r1", &first));
    client.enqueueGetProfile(ProfileServer::GetProfileTask(1, "9", "u", "d", "r", &get));
    client.enqueueSetProfile(setTask("2", "r2", &last));
    ASSERT_TRUE(pumpUntil(client, [&] { return last.calls > 0; }));
    std::vector<HttpStub::Request> sent = stub.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[2].method, "POST");
    EXPECT_EQ(first.entries, 1u);
    EXPECT_EQ(last.entries, 1u);
}

TEST_F(ProfileServerTest, OversizedReplyFailsTheTask) {
    // The status is 200 and the XML is well formed, so only the size of just over 2 MiB can make
    // this task fail.
    stub.script(200, "<data ok='1'><person>" + std::string(2 * 1024 * 1024, 'x') + "</person></data>");
    GetRecorder listener;
    client.enqueueGetProfile(ProfileServer::GetProfileTask(1, "9", "u", "d", "r", &listener));
    ASSERT_TRUE(pumpUntil(client, [&] { return listener.calls > 0; }));
    EXPECT_FALSE(listener.success);
    EXPECT_EQ(listener.person, "");
    // Code 23 is libcurl's write error, reported when the write callback does not accept the data
    // it is given.
    EXPECT_TRUE(capture.containsText("curl perform failed, code 23, error="));
}

TEST(ProfileServerClient, SilentServiceCostsTheTimeOutAndDestructionReturns) {
    LogCapture capture;
    HttpStub stub;
    HttpStub::Answer never;
    never.never = true;
    stub.script(never);
    GetRecorder running, queued;
    {
        ProfileServer::Client client(stub.url());
        client.start();
        client.enqueueGetProfile(ProfileServer::GetProfileTask(1, "9", "u", "d", "r", &running));
        client.enqueueGetProfile(ProfileServer::GetProfileTask(2, "8", "v", "d", "r", &queued));
        client.pump();
        // The request must have reached the stub before the client is destroyed, or the test would
        // not cover a transfer in progress.
        ASSERT_TRUE(stub.waitForRequests(1, 10000));
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until) {
            client.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // After a second of pumping the second task still waits, since the first has neither
        // finished nor timed out.
        EXPECT_EQ(client.queuedTaskCount(), 1);
    }
    // Destroying the client drops both tasks without calling their listeners. Code 28 is libcurl's
    // time-out, and the single request shows that the queued task was not sent on the way out.
    EXPECT_EQ(running.calls + queued.calls, 0);
    EXPECT_TRUE(capture.containsText("curl perform failed, code 28, error="));
    EXPECT_EQ(stub.requests().size(), 1u);
}

}  // namespace
