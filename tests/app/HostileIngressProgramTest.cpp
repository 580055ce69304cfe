/*
 * Runs a real server process under two kinds of network abuse and checks that it keeps serving
 * others and logs little. In both tests runServer starts the server with a play callback, which
 * drives the peers, stores its measurements in locals captured by reference and writes "exit" to
 * the console. The checks come after runServer returns, so a callback that gives up early shows as
 * a flag left false. The first test floods with large envelopes beside a joined player; the second
 * uses KnockingPeers to fill one address's slots and keep connecting.
 */
#include "tests/support/Bytes.h"
#include "tests/support/NetProbe.h"
#include "tests/support/ProgramPeers.h"
#include "tests/support/ServerRun.h"
#include "tests/support/TempFolder.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

// Only catches a server that hangs: a loaded machine starts it slowly.
const int INGRESS_TIME_LIMIT_SECONDS = 60;

using IngressClock = std::chrono::steady_clock;
using TestSupport::RunningServer;
using TestSupport::RunResult;
using TestSupport::secondsSince;

}  // namespace

TEST(HostileIngress, APeerThatNeverAuthenticatesAndDeclaresAMebibyteStallsNothing) {
    // With the default action, a write to a pipe whose reader has gone would end the whole test
    // process instead of failing one call.
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45035);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    const TestSupport::SmallQuarantine quarantine;
    // A message type the server never reads, declaring and inflating to
    // 1 MiB from an envelope of about 1 KB.
    std::string payload = TestSupport::int32Bytes(9);
    // The size includes the type at the front, so the payload is 1 MiB in total and the rest is
    // zeros, which is why it packs so small.
    payload.resize(1024 * 1024, '\0');
    const std::string envelope = TestSupport::NetProbe::envelope(payload);
    RunningServer server;
    bool joined = false;
    size_t startBytes = 0;
    size_t mostBytes = 0;
    double longestGap = 0.0;
    int attackerSent = 0;
    int attackerDrops = 0;
    int otherReasons = 0;
    bool bystanderStays = false;
    int statusAsked = 0;
    int statusAnswered = 0;
    double slowestStatus = 0.0;
    IngressClock::time_point exitAsked;
    // Each early return leaves joined false, which the test body reports together with the log.
    auto attack = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, INGRESS_TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        TestSupport::NetProbe bystander;
        if (TestSupport::joinAndSpawn(bystander, port, "HAWK") <= 0)
            return;
        // Waiting for a first update means the gap clock below starts on a stream that is already
        // running.
        if (TestSupport::typeOf(TestSupport::nextOfType(bystander, 1)) != 1)
            return;
        joined = true;
        // Measured after the bystander has joined, so the cost of its join is not counted as
        // growth from the flood.
        startBytes = TestSupport::residentBytes(server.pid);
        TestSupport::StatusWatch console(server, logPath);
        std::unique_ptr<TestSupport::NetProbe> attacker;
        const auto start = IngressClock::now();
        auto lastUpdate = start;
        auto nextSend = start;
        auto nextMeasure = start;
        while (IngressClock::now() - start < std::chrono::seconds(10)) {
            // An attacker that is dropped comes back at once.
            if (!attacker || !attacker->isConnected()) {
                attacker = std::make_unique<TestSupport::NetProbe>();
                attacker->connect(port, nullptr, 1000);
            }
            // 200 a second.
            while (IngressClock::now() >= nextSend) {
                attacker->sendEnvelope(envelope);
                ++attackerSent;
                nextSend += std::chrono::milliseconds(5);
            }
            if (IngressClock::now() >= nextMeasure) {
                mostBytes = std::max(mostBytes, TestSupport::residentBytes(server.pid));
                nextMeasure += std::chrono::milliseconds(100);
            }
            const TestSupport::NetProbe::Event dropped = attacker->next(nullptr, 1);
            if (dropped.kind == TestSupport::NetProbe::Event::DISCONNECTED) {
                ++attackerDrops;
                // Reason 5 is the expected one; a drop with another reason is counted apart and
                // fails the test.
                otherReasons += dropped.data == 5 ? 0 : 1;
            }
            const TestSupport::NetProbe::Event event = bystander.next(nullptr, 1);
            if (TestSupport::typeOf(event) == 1) {
                longestGap = std::max(longestGap, secondsSince(lastUpdate));
                lastUpdate = IngressClock::now();
            }
        }
        // Closes the last gap. A stream that stopped for good at second 3 would otherwise record
        // nothing for the remaining 7 seconds.
        longestGap = std::max(longestGap, secondsSince(lastUpdate));
        console.stop();
        statusAsked = console.asked();
        statusAnswered = console.answered();
        slowestStatus = console.slowest();
        bystanderStays = bystander.isConnected();
    };
    // The exit line is written even when attack returned early, so the server is told to stop and
    // need not run into the time limit.
    auto play = [&] {
        attack();
        exitAsked = IngressClock::now();
        TestSupport::writeConsoleLine(server, "exit");
    };
    const std::string startServer = "init_command=start_server " + std::to_string(port) + " probe 0 0";
    RunResult run = TestSupport::runServer(folder.path(), {"verbose", "skip_nat_server_usage", startServer},
                                           INGRESS_TIME_LIMIT_SECONDS, true, play, true, &server);
    const double exitSeconds = secondsSince(exitAsked);
    const std::string log = TestSupport::readFileText(logPath);
    ASSERT_TRUE(joined) << log.substr(0, 8000);
    // The sizes are unsigned, so a server that shrank must give 0 here and not a wrapped, huge
    // difference.
    const double growthMB = double(mostBytes > startBytes ? mostBytes - startBytes : 0) / (1024.0 * 1024.0);
    std::printf("[ figures ] unauthenticated 1 MiB flood: %d envelopes sent, attacker dropped %d times; "
                "worst status delay %.3f s over %d asks; longest update gap %.3f s; RSS growth %.1f MB; exit %.2f s\n",
                attackerSent, attackerDrops, slowestStatus, statusAsked, longestGap, growthMB, exitSeconds);
    // Without this floor the equality below would also hold for 0 asked and 0 answered.
    EXPECT_GE(statusAsked, 5);
    EXPECT_EQ(statusAnswered, statusAsked);
    EXPECT_LE(slowestStatus, 1.0);
    EXPECT_LE(longestGap, 2.0);
    EXPECT_TRUE(bystanderStays);
    ASSERT_GT(startBytes, 0u);
    // About 200 envelopes a second for 10 seconds come to some 2000 MiB once inflated, so a server
    // that kept even a small part of them would pass the 50 MiB limit.
    EXPECT_LT(mostBytes, startBytes + 50u * 1024 * 1024) << "from " << startBytes << " to " << mostBytes;
    // Dropped at its first message each time, with the reason for a peer
    // that sends out of turn.
    EXPECT_GE(attackerDrops, 1);
    EXPECT_EQ(otherReasons, 0);
    EXPECT_NE(log.find("WARNING, message 9 out of turn from peer index"), std::string::npos);
    ASSERT_TRUE(run.finished) << "exit did not stop the server";
    EXPECT_LE(exitSeconds, 5.0);
    EXPECT_EQ(run.status, 0);
}

namespace {

// Peers from one address that hold its share of the slots, then knock again
// and again: each knock is refused (reason 10) and comes back at once, at
// most at the rate given.
class KnockingPeers {
public:
    KnockingPeers(const char* source, uint16_t port, size_t share) : share(share) {
        // The port stays 0, which lets the system pick a free one; only the source address matters
        // here.
        ENetAddress bound{};
        enet_address_set_host(&bound, source);
        // The share, and as many knocking at a time as the server's ENet
        // host lets one address have on top.
        host = enet_host_create(&bound, share * 2, 1, 0, 0);
        enet_address_set_host(&server, "127.0.0.1");
        server.port = port;
        // These connects take the slots and are not counted in knocks. They are only queued here:
        // step has to run before they go out and before connected can rise.
        for (size_t i = 0; i < share; ++i)
            enet_host_connect(host, &server, 1, 0);
    }
    ~KnockingPeers() {
        if (!host)
            return;
        // Tells the server at once, as destroying the host sends nothing and the slots would stay
        // taken until a timeout. Peers not in use are left alone by the call.
        for (size_t i = 0; i < host->peerCount; ++i)
            enet_peer_disconnect_now(&host->peers[i], 0);
        enet_host_destroy(host);
    }
    // The object owns the ENet host, and a copy would destroy it a second time.
    KnockingPeers(const KnockingPeers&) = delete;
    KnockingPeers& operator=(const KnockingPeers&) = delete;

    bool isReady() const { return host != nullptr; }

    // Must be called over and over, as it alone services the host: it handles waiting events until
    // none comes within 1 ms, then starts as many knocks as the rate allows.
    void step(bool knocking, double perSecond) {
        ENetEvent event;
        while (enet_host_service(host, &event, 1) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (event.type == ENET_EVENT_TYPE_CONNECT)
                ++connected;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                // A refused knock first connects and is then disconnected, so with a share of 8
                // connected goes 8, 9, 8 while knocks goes 1, 0. Both counts have to come down
                // here, or later knocks would be held back.
                refused += event.data == 10 ? 1 : 0;
                --connected;
                --knocks;
            }
        }
        // While a slot of the share is still free, a knock could be let in and not refused.
        if (connected < int(share))
            return;
        const auto now = IngressClock::now();
        if (!knocking) {
            last = now;
            return;
        }
        // Allowance grows with the time passed and keeps its fraction: at 255 a second, 20 ms adds
        // 5.1, which gives five knocks and leaves 0.1. The cap stops a pause from becoming a
        // burst; 300 ms would add 76.5 but counts as 8.
        allowance = std::min(allowance + perSecond * std::chrono::duration<double>(now - last).count(), 8.0);
        last = now;
        // Besides the rate, no more than share knocks are open at a time, which with the holders
        // fills the share * 2 peers of the host.
        while (allowance >= 1.0 && knocks < int(share)) {
            if (!enet_host_connect(host, &server, 1, 0))
                break;
            ++knocks;
            allowance -= 1.0;
        }
        // Sends the new connects now and not at the next step.
        enet_host_flush(host);
    }

    int connected = 0;
    int refused = 0;

private:
    ENetHost* host = nullptr;
    ENetAddress server{};
    size_t share;
    // Knocks started and not yet ended by a disconnect.
    int knocks = 0;
    double allowance = 0.0;
    IngressClock::time_point last = IngressClock::now();
};

size_t ingressLogLines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(HostileIngress, RefusedConnectsFromOneAddressAreCountedInOneLineASecond) {
    signal(SIGPIPE, SIG_IGN);
    TestSupport::TempFolder folder;
    TestSupport::linkContent(folder);
    const uint16_t port = TestSupport::NetProbe::findFreePort(45135);
    ASSERT_NE(port, 0);
    const std::string logPath = folder.file("zkt_server.log");
    // The default share of one address.
    const size_t share = 8;
    const double knocksPerSecond = 255.0;
    const int knockingSeconds = 4;
    RunningServer server;
    bool held = false;
    int refused = 0;
    double knockingFor = 0.0;
    size_t linesBefore = 0;
    size_t linesAfter = 0;
    size_t bytesBefore = 0;
    size_t bytesAfter = 0;
    std::string reports;
    auto knock = [&] {
        if (TestSupport::waitForFileText(logPath, "\nserver ready\n", std::string::npos, INGRESS_TIME_LIMIT_SECONDS) ==
            std::string::npos)
            return;
        KnockingPeers peers("127.0.0.2", port, share);
        if (!peers.isReady())
            return;
        const auto holdBy = IngressClock::now() + std::chrono::seconds(10);
        while (peers.connected < int(share) && IngressClock::now() < holdBy)
            peers.step(false, 0.0);
        // Without the full share held, a connect would prove nothing about refusal, so the test
        // stops here and fails on held.
        held = peers.connected == int(share);
        if (!held)
            return;
        // Past the lines of the peers that took the slots.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string before = TestSupport::readFileText(logPath);
        linesBefore = ingressLogLines(before);
        // The size is also the offset at which the new text starts in the later reading, so the
        // log must only be appended to in between.
        bytesBefore = before.size();
        const auto start = IngressClock::now();
        while (IngressClock::now() - start < std::chrono::seconds(knockingSeconds))
            peers.step(true, knocksPerSecond);
        knockingFor = secondsSince(start);
        // The last second's counts are reported after it.
        const auto settle = IngressClock::now();
        // Steps go on without new knocks, so that the holders stay connected and refusals still on
        // their way are counted.
        while (IngressClock::now() - settle < std::chrono::milliseconds(1500))
            peers.step(false, 0.0);
        refused = peers.refused;
        // Read while peers still exists, so lines about the holders leaving are not counted.
        const std::string after = TestSupport::readFileText(logPath);
        linesAfter = ingressLogLines(after);
        bytesAfter = after.size();
        for (const std::string& line : TestSupport::linesStartingWith(after.substr(bytesBefore), "Refused "))
            reports += line + "\n";
    };
    auto play = [&] {
        knock();
        TestSupport::writeConsoleLine(server, "exit");
    };
    const std::string startServer = "init_command=start_server " + std::to_string(port) + " probe 0 0";
    RunResult run = TestSupport::runServer(folder.path(), {"verbose", "skip_nat_server_usage", startServer},
                                           INGRESS_TIME_LIMIT_SECONDS, true, play, true, &server);
    const std::string log = TestSupport::readFileText(logPath);
    // Also keeps the division by knockingFor below from using its initial 0.
    ASSERT_TRUE(held) << log.substr(0, 8000);
    std::printf("[ figures ] refused connects: %d in %.2f s (%.0f a second) from one address; log +%zu lines, "
                "+%zu bytes\n",
                refused, knockingFor, refused / knockingFor, linesAfter - linesBefore, bytesAfter - bytesBefore);
    // At least 400 refusals in 4 seconds, of the roughly 1020 that the rate allows, so that the
    // line limit is tested under real load.
    EXPECT_GE(refused, 100 * knockingSeconds);
    // One line a second for the address, whatever the number of knocks.
    EXPECT_LE(linesAfter - linesBefore, size_t(knockingSeconds + 3)) << reports;
    // A server that logged nothing would meet the limit above, so the report itself has to be
    // there, with address and reason.
    EXPECT_NE(reports.find(" from 127.0.0.2, reason 10\n"), std::string::npos) << reports;
    ASSERT_TRUE(run.finished) << "exit did not stop the server";
    EXPECT_EQ(run.status, 0);
}
