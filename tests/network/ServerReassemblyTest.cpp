#include "game/Game.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/Bytes.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/ProgramPeers.h"

#include <enet/enet.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A server whose host's last read datagram the test sets.
class DatagramServer : public TestSupport::TestServer {
public:
    bool admit(const std::string& datagram, uint16_t fromPort = 5000) {
        bytes.assign(datagram.begin(), datagram.end());
        enetHost->receivedData = bytes.data();
        enetHost->receivedDataLength = bytes.size();
        enetHost->receivedAddress.host = loopback();
        enetHost->receivedAddress.port = fromPort;
        return admitDatagram();
    }
    ENetPeer& firstPeer() { return enetHost->peers[0]; }

private:
    std::vector<uint8_t> bytes;
};

void bigEndian(std::string& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// Peer 0's datagram header, without a sent time.
std::string header() { return std::string(2, '\0'); }

// Fragment number of count of a packet of that total length on channel 0,
// 16 bytes at their place. A reliable packet's fragments each take the
// next reliable sequence from its start; an unreliable one's carry the
// channel's reliable sequence and start at an unreliable one.
std::string fragmentOf(bool reliable, uint16_t reliableSequence, uint16_t start, uint32_t number, uint32_t count,
                       uint32_t totalLength) {
    std::string out(1, char(reliable ? ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE
                                     : ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT));
    out.push_back('\0');
    bigEndian(out, reliableSequence, 2);
    bigEndian(out, start, 2);
    bigEndian(out, 16, 2);
    bigEndian(out, count, 4);
    bigEndian(out, number, 4);
    bigEndian(out, totalLength, 4);
    bigEndian(out, 16 * number, 4);
    return out + std::string(16, 'x');
}

// The first fragment of a reliable packet of that total length, in 16-byte
// fragments.
std::string fragment(uint16_t sequence, uint32_t totalLength) {
    return fragmentOf(true, sequence, sequence, 0, (totalLength + 15) / 16, totalLength);
}

// A reliable packet of one byte on channel 0.
std::string reliableByte(uint16_t sequence) {
    std::string out(1, char(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    out.push_back('\0');
    bigEndian(out, sequence, 2);
    bigEndian(out, 1, 2);
    return out + "x";
}

}  // namespace

// A peer that has not authenticated may have only a few kilobytes put
// together for it, however its fragments are packed; what is not ENet's to
// take (another sender, an unknown command, a cut header) is left to ENet.
TEST(ServerReassembly, APeerBeforeItsAuthenticationStartsOnlySmallPackets) {
    using Network::Server;
    DatagramServer server;
    ENetPeer& peer = server.firstPeer();
    peer.address.host = DatagramServer::loopback();
    peer.address.port = 5000;
    const uint32_t bound = uint32_t(Server::UNAUTHENTICATED_WAITING_BYTES);
    struct Case {
        const char* name;
        std::string datagram;
        bool admitted;
    };
    const Case cases[] = {
        {"its authentication's fragments", header() + fragment(1, 4096), true},
        {"a packet of the bound", header() + fragment(1, bound), false},
        {"two starts packed in one datagram", header() + fragment(1, bound / 2 + 8) + fragment(2, bound / 2 + 8),
         false},
        {"a mebibyte behind an unknown command", header() + std::string(4, char(13)) + fragment(1, 1 << 20), true},
        {"a cut header", std::string(1, '\0'), true},
        {"a cut fragment", header() + fragment(1, 1 << 20).substr(0, 20), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.admit(c.datagram), c.admitted) << c.name;
    EXPECT_TRUE(server.admit(header() + fragment(1, 1 << 20), 5001)) << "another sender's";
    EXPECT_EQ(server.getDroppedDatagrams(), 2u);
}

// Random datagrams from the peer's address: read within their bytes.
TEST(ServerReassembly, FuzzedDatagramsAreReadWithinTheirBytes) {
    DatagramServer server;
    ENetPeer& peer = server.firstPeer();
    peer.address.host = DatagramServer::loopback();
    peer.address.port = 5000;
    const std::vector<std::string> seeds = {header() + fragment(1, 4096),
                                            header() + fragment(1, 1 << 20) + fragment(2, 64),
                                            std::string("\x80\x00\x12\x34", 4) + fragment(3, 100)};
    TestSupport::fuzzBytes(seeds, 71, 3000, [&](const std::string& datagram) { server.admit(datagram); });
}

namespace {

// The ingress clock stands still: what the server holds stays held.
double reassemblyClock() { return 100.0; }

// What waits for the peer before its packets start.
enum class Waiting { NOTHING, LONG_LIST, WHOLE_PACKET, HELD_MESSAGE };

// A server on the loopback and a probe connected to it, authenticated when
// asked: the probe's datagrams reach the server's host as any peer's do.
struct ReassemblyLoopback {
    explicit ReassemblyLoopback(bool authenticated) {
        server.init(&game);
        server.setIngressClock(reassemblyClock);
        if (!probe.connect(uint16_t(server.getBoundPort()), pump()))
            return;
        const int32_t machine = TestSupport::welcomedMachine(probe.next(pump()));
        if (machine <= 0 || !authenticated) {
            ready = machine > 0;
            return;
        }
        probe.sendPayload(TestSupport::authenticationPayload(machine, "PLAYER"));
        ready = TestSupport::typeOf(probe.next(pump())) == Network::MESSAGE_RESOURCE_SETUP;
    }

    TestSupport::NetProbe::Pump pump() {
        return [this] { server.update(0.001f); };
    }
    // Sends the commands in one datagram and services the server until its
    // host has read it.
    void deliver(const std::string& commands) {
        ENetHost* host = server.getEnetHost();
        const uint32_t before = host->totalReceivedPackets;
        probe.sendCommands(commands);
        int unread = 1;
        for (int i = 0; i < 1000 && (host->totalReceivedPackets == before || unread > 0); ++i) {
            server.update(0.001f);
            if (ioctl(host->socket, FIONREAD, &unread) != 0 || host->totalReceivedPackets == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Two game inputs of 200 KiB that do not compress: the first spends the
    // ingress work, the second is held for a later step. The held bytes.
    size_t holdMessage() {
        std::mt19937 random(5);
        std::string noise(200 * 1024, '\0');
        for (char& byte : noise)
            byte = char(random());
        std::string payload = TestSupport::int32Bytes(Network::MESSAGE_GAME_INPUT_STREAM);
        TestSupport::appendString(payload, noise);
        const std::string envelope = TestSupport::NetProbe::envelope(payload);
        probe.sendEnvelope(envelope);
        probe.sendEnvelope(envelope);
        for (int i = 0; i < 5000 && server.getHeldMessages() == 0; ++i)
            probe.next(pump(), 1);
        return server.getHeldMessages() == 1 ? envelope.size() : 0;
    }
    // What ENet holds for the probe's peer.
    size_t waiting() { return server.getEnetHost()->peers[probe.serverPeerIndex()].totalWaitingData; }

    TestSupport::LogCapture capture;
    Game game{nullptr};
    TestSupport::TestServer server;
    TestSupport::NetProbe probe;
    bool ready = false;
};

}  // namespace

// A packet takes its whole length from its first fragment, and only then:
// the later fragments of one being put together are no new memory and pass
// however near its bound the peer is, while a new packet that would reach
// the bound is dropped. The bound counts what waits already: small messages
// behind a lost one (a long list to find the packet in), a whole packet
// behind it, a message the server holds for a later step.
TEST(ServerReassembly, APacketBeingPutTogetherCountsOnceAgainstItsPeersBound) {
    using Network::Server;
    struct Case {
        const char* name;
        bool authenticated;
        bool reliable;
        Waiting before;
    };
    const Case cases[] = {
        {"before its authentication", false, true, Waiting::NOTHING},
        {"after its authentication", true, true, Waiting::NOTHING},
        {"unreliable", true, false, Waiting::NOTHING},
        {"behind a long list", true, true, Waiting::LONG_LIST},
        {"behind a long list, before its authentication", false, true, Waiting::LONG_LIST},
        {"behind a whole packet", true, true, Waiting::WHOLE_PACKET},
        {"beside a held message", true, true, Waiting::HELD_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReassemblyLoopback loopback(c.authenticated);
        ASSERT_TRUE(loopback.ready);
        const size_t bound = c.authenticated ? Server::PEER_WAITING_BYTES : Server::UNAUTHENTICATED_WAITING_BYTES;
        const uint16_t next = uint16_t(loopback.probe.lastReliableSequence() + 1);
        // Where the packets' sequences start; a lost message before them
        // keeps whatever comes after it waiting.
        uint16_t first = next;
        size_t held = 0;
        if (c.before == Waiting::LONG_LIST) {
            // 300 messages before the three packets' twelve sequences, 50
            // after; a stranger may have only a few waiting out of order.
            const int before = c.authenticated ? 300 : 2;
            const int after = c.authenticated ? 50 : 1;
            std::string list;
            for (int i = 1; i <= before + 12 + after; ++i)
                list += i <= before || i > before + 12 ? reliableByte(uint16_t(next + i)) : std::string();
            loopback.deliver(list);
            ASSERT_EQ(loopback.waiting(), size_t(before + after));
            first = uint16_t(next + before + 1);
        } else if (c.before == Waiting::WHOLE_PACKET) {
            const uint32_t whole = uint32_t(bound * 2 / 5);
            for (uint32_t number = 0; number < 2; ++number)
                loopback.deliver(fragmentOf(true, uint16_t(next + 1 + number), uint16_t(next + 1), number, 2, whole));
            ASSERT_EQ(loopback.waiting(), whole);
            first = uint16_t(next + 3);
        } else if (c.before == Waiting::HELD_MESSAGE) {
            held = loopback.holdMessage();
            ASSERT_GT(held, 0u);
            first = uint16_t(loopback.probe.lastReliableSequence() + 1);
        }
        if (!c.reliable)
            first = uint16_t(loopback.probe.lastUnreliableSequence() + 1);
        // Fragment number of the packet of that index, of four fragments.
        const uint16_t reliableNow = loopback.probe.lastReliableSequence();
        auto part = [&](int index, uint32_t number, uint32_t length) {
            const uint16_t start = uint16_t(first + 4 * index);
            return fragmentOf(c.reliable, c.reliable ? uint16_t(start + number) : reliableNow, start, number, 4,
                              length);
        };
        const size_t waitingBefore = loopback.waiting();
        ASSERT_LT(waitingBefore + held, bound / 2);
        const uint32_t room = uint32_t(bound - waitingBefore - held);
        const uint32_t started = room * 55 / 100;
        const uint64_t dropped = loopback.server.getDroppedDatagrams();

        loopback.deliver(part(0, 0, started));
        EXPECT_EQ(loopback.server.getDroppedDatagrams(), dropped) << "the first packet";
        EXPECT_EQ(loopback.waiting(), waitingBefore + started);
        loopback.deliver(part(1, 0, room / 2));
        EXPECT_EQ(loopback.server.getDroppedDatagrams(), dropped + 1) << "a new packet past the bound";
        EXPECT_EQ(loopback.waiting(), waitingBefore + started);
        loopback.deliver(part(0, 2, started));
        EXPECT_EQ(loopback.server.getDroppedDatagrams(), dropped + 1) << "the first packet's later fragment";
        EXPECT_EQ(loopback.waiting(), waitingBefore + started);
        loopback.deliver(part(2, 0, room * 2 / 5));
        EXPECT_EQ(loopback.server.getDroppedDatagrams(), dropped + 1) << "a new packet within the bound";
        EXPECT_EQ(loopback.waiting(), waitingBefore + started + room * 2 / 5);
    }
}

namespace {

// A peer of one channel as ENet holds it: the channel's last delivered
// reliable sequence, reliable commands waiting at distances past it, and
// maybe a message ready for the server.
struct IntakePeer {
    explicit IntakePeer(uint16_t last) {
        enet_list_clear(&peer.dispatchedCommands);
        enet_list_clear(&channel.incomingReliableCommands);
        enet_list_clear(&channel.incomingUnreliableCommands);
        channel.incomingReliableSequenceNumber = last;
        peer.channels = &channel;
        peer.channelCount = 1;
        peer.connectID = 7;
    }
    void wait(uint32_t distance) {
        waiting.emplace_back();
        waiting.back().reliableSequenceNumber = uint16_t(channel.incomingReliableSequenceNumber + distance);
        enet_list_insert(enet_list_end(&channel.incomingReliableCommands), &waiting.back());
    }
    void holdReady() { enet_list_insert(enet_list_end(&peer.dispatchedCommands), &ready); }

    ENetPeer peer{};
    ENetChannel channel{};
    std::deque<ENetIncomingCommand> waiting;
    ENetIncomingCommand ready{};
};

// A reliable message of that many bytes on channel 0.
std::string reliableOf(uint16_t sequence, uint16_t bytes) {
    std::string out(1, char(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    out.push_back('\0');
    bigEndian(out, sequence, 2);
    bigEndian(out, bytes, 2);
    return out + std::string(bytes, 'x');
}

// Unreliable and unsequenced messages of that many bytes on channel 0.
std::string unreliableOf(uint16_t reliableSequence, uint16_t sequence, uint16_t bytes) {
    std::string out(1, char(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE));
    out.push_back('\0');
    bigEndian(out, reliableSequence, 2);
    bigEndian(out, sequence, 2);
    bigEndian(out, bytes, 2);
    return out + std::string(bytes, 'x');
}

std::string unsequencedOf(uint16_t group, uint16_t bytes) {
    std::string out(1, char(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED));
    out.push_back('\0');
    bigEndian(out, 0, 2);
    bigEndian(out, group, 2);
    bigEndian(out, bytes, 2);
    return out + std::string(bytes, 'x');
}

// That many copies of what the sequence makes, packed in one datagram.
std::string packed(int count, const std::function<std::string(int)>& command) {
    std::string out = header();
    for (int i = 0; i < count; ++i)
        out += command(i);
    return out;
}

double frozenClock() { return 100.0; }

}  // namespace

// What ENet holds for a peer is bounded where ENet takes it: a reliable
// command's distance past its channel's last delivered sequence bounds how
// many wait out of order, a packet's fragments span one window at most,
// an unreliable command may wait for no reliable one, what is queued while
// the server has not taken the last is counted, and ENet's walks down its
// lists are paid from the peer's allowance. Old sequences (sent again) are
// ENet's to drop; a peer whose packet spanned commands it keeps for ever
// is refused.
TEST(ServerReassembly, WhatWaitsOutOfOrderIsBoundedByItsDistance) {
    using Network::Server;
    const uint16_t last = 1000;
    struct Step {
        std::string datagram;
        bool admitted;
    };
    struct Case {
        const char* name;
        bool joined;
        uint16_t last;
        std::vector<uint32_t> waiting;
        bool ready;
        std::vector<Step> steps;
    };
    const uint32_t strangerAhead = Server::UNAUTHENTICATED_INTAKE.ahead;
    const uint32_t ahead = Server::PEER_INTAKE.ahead;
    std::vector<uint32_t> longList;
    for (uint32_t distance = 1; distance <= ahead; ++distance)
        longList.push_back(distance);
    const std::vector<uint32_t> firstHalf(longList.begin(), longList.begin() + ahead / 2);
    auto reliableAt = [](uint16_t from, uint32_t distance) { return header() + reliableOf(uint16_t(from + distance), 1); };
    const Case cases[] = {
        {"a stranger's message at its farthest", false, last, {}, false, {{reliableAt(last, strangerAhead), true}}},
        {"a stranger's message past it", false, last, {}, false, {{reliableAt(last, strangerAhead + 1), false}}},
        {"a player's message at his farthest", true, last, {}, false, {{reliableAt(last, ahead), true}}},
        {"a player's message past it", true, last, {}, false, {{reliableAt(last, ahead + 1), false}}},
        {"across the sequences' wrap",
         false,
         65530,
         {3},
         false,
         {{reliableAt(65530, strangerAhead), true}, {reliableAt(65530, strangerAhead + 1), false}}},
        {"messages delivered already, sent again",
         false,
         last,
         {},
         false,
         {{reliableAt(last, 0), true}, {reliableAt(last, 65536 - 300), true}}},
        {"a sequence far past ENet's window", true, last, {}, false, {{reliableAt(last, 20000), false}}},
        {"a packet spanning one window",
         true,
         last,
         {},
         false,
         {{header() + fragmentOf(true, last + 1, last + 1, 0, Network::DatagramAdmission::FRAGMENT_SPAN, 64), true}}},
        {"a packet spanning more",
         true,
         last,
         {},
         false,
         {{header() + fragmentOf(true, last + 1, last + 1, 0, Network::DatagramAdmission::FRAGMENT_SPAN + 1, 64),
           false}}},
        {"empty messages to a stranger's farthest in one datagram",
         false,
         last,
         {},
         false,
         {{packed(int(strangerAhead), [](int i) { return reliableOf(uint16_t(last + 1 + i), 0); }), true}}},
        {"a stranger's messages past its bytes",
         false,
         last,
         {},
         false,
         {{packed(15, [](int i) { return reliableOf(uint16_t(last + 1 + i), 1100); }), false}}},
        {"an unreliable message at the channel's present sequence",
         false,
         last,
         {},
         false,
         {{header() + unreliableOf(last, 1, 10), true}}},
        {"an unreliable message waiting for a reliable one",
         true,
         last,
         {},
         false,
         {{header() + unreliableOf(last + 1, 1, 10), false}}},
        {"an unreliable packet spanning more than a window",
         true,
         last,
         {},
         false,
         {{header() + fragmentOf(false, last, 1, 0, Network::DatagramAdmission::FRAGMENT_SPAN + 1, 64), false}}},
        {"unsequenced messages while the server has taken none",
         false,
         last,
         {},
         true,
         {{packed(10, [](int i) { return unsequencedOf(uint16_t(i), 0); }), true},
          {packed(int(strangerAhead) - 10, [](int i) { return unsequencedOf(uint16_t(20 + i), 0); }), true},
          {packed(1, [](int) { return unsequencedOf(40, 0); }), false}}},
        {"unsequenced messages the server takes as they come",
         false,
         last,
         {},
         false,
         {{packed(10, [](int i) { return unsequencedOf(uint16_t(i), 0); }), true},
          {packed(10, [](int i) { return unsequencedOf(uint16_t(20 + i), 0); }), true}}},
        {"commands behind the channel's last, which never leave",
         true,
         last,
         {65536 - 5},
         false,
         {{reliableAt(last, 1), false}, {header() + unreliableOf(last, 1, 10), true}}},
        {"messages in order behind a long list walk nothing",
         true,
         last,
         firstHalf,
         false,
         {{packed(100, [&](int i) { return reliableOf(uint16_t(last + ahead / 2 + 1 + i), 0); }), true},
          {packed(100, [&](int i) { return reliableOf(uint16_t(last + ahead / 2 + 1 + i), 0); }), true},
          {packed(100, [&](int i) { return reliableOf(uint16_t(last + ahead / 2 + 1 + i), 0); }), true}}},
        {"a fragment at the front of a long list, again and again",
         true,
         last,
         longList,
         false,
         {{packed(4, [](int) { return fragmentOf(true, last + 1, last + 1, 0, 2, 32); }), true},
          {packed(1, [](int) { return fragmentOf(true, last + 1, last + 1, 0, 2, 32); }), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntakePeer intake(c.last);
        for (uint32_t distance : c.waiting)
            intake.wait(distance);
        if (c.ready)
            intake.holdReady();
        Network::DatagramAdmission admission(1);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const std::string& datagram = c.steps[i].datagram;
            EXPECT_EQ(admission.admit(intake.peer, 0, reinterpret_cast<const uint8_t*>(datagram.data()),
                                      datagram.size(), c.joined ? Server::PEER_INTAKE : Server::UNAUTHENTICATED_INTAKE,
                                      0, frozenClock()),
                      c.steps[i].admitted)
                << "datagram " << i;
        }
    }
}

// Random datagrams of a peer with a queue: read within their bytes.
TEST(ServerReassembly, FuzzedDatagramsOfAPeerWithAQueueAreReadWithinTheirBytes) {
    IntakePeer intake(65530);
    for (uint32_t distance : {1u, 2u, 5u, 9u, 16u})
        intake.wait(distance);
    Network::DatagramAdmission admission(1);
    const std::vector<std::string> seeds = {
        header() + fragmentOf(true, 65531, 65531, 1, 4, 64) + reliableOf(3, 2),
        header() + unreliableOf(65530, 4, 3) + unsequencedOf(9, 1) + fragmentOf(false, 65530, 7, 0, 3, 40),
        std::string("\x80\x00\x12\x34", 4) + reliableOf(65535, 0) + fragment(8, 100)};
    double now = 0.0;
    TestSupport::fuzzBytes(seeds, 73, 3000, [&](const std::string& datagram) {
        now += 0.01;
        admission.admit(intake.peer, 0, reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size(),
                        Network::Server::UNAUTHENTICATED_INTAKE, 0, now);
    });
}

namespace {

// The fragments of a reliable packet of those bytes from the start
// sequence, each with its part of the bytes.
std::vector<std::string> reliableFragments(uint16_t start, const std::string& bytes, uint32_t count) {
    std::vector<std::string> out;
    const size_t part = (bytes.size() + count - 1) / count;
    for (uint32_t number = 0; number < count; ++number) {
        const std::string data = bytes.substr(number * part, part);
        std::string command(1, char(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
        command.push_back('\0');
        bigEndian(command, uint16_t(start + number), 2);
        bigEndian(command, start, 2);
        bigEndian(command, uint32_t(data.size()), 2);
        bigEndian(command, count, 4);
        bigEndian(command, number, 4);
        bigEndian(command, uint32_t(bytes.size()), 4);
        bigEndian(command, uint32_t(number * part), 4);
        out.push_back(command + data);
    }
    return out;
}

size_t listed(const ENetList& list) { return enet_list_size(const_cast<ENetList*>(&list)); }

}  // namespace

// What the bounds assume of ENet's lists holds of the ENet the server runs
// on: reliable commands that a packet's fragments spanned stay behind its
// channel's last sequence for good, and the peer is refused from then on;
// unreliable packets being put together at the channel's present sequence
// are a few, however many start.
TEST(ServerReassembly, ENetsListsHoldWhatTheBoundsAssume) {
    {
        SCOPED_TRACE("commands a packet spanned");
        ReassemblyLoopback loopback(true);
        ASSERT_TRUE(loopback.ready);
        const uint16_t next = uint16_t(loopback.probe.lastReliableSequence() + 1);
        // A message of a type nothing reads, in four fragments, and three
        // messages at its fragments' sequences.
        const std::string envelope =
            TestSupport::NetProbe::envelope(TestSupport::int32Bytes(999) + std::string(60, 'p'));
        const std::vector<std::string> fragments = reliableFragments(next, envelope, 4);
        std::string spanned = fragments[0];
        for (uint16_t i = 1; i < 4; ++i)
            spanned += reliableByte(uint16_t(next + i));
        loopback.deliver(spanned);
        loopback.deliver(fragments[1] + fragments[2] + fragments[3]);
        const ENetPeer& peer = loopback.server.getEnetHost()->peers[loopback.probe.serverPeerIndex()];
        EXPECT_EQ(peer.channels[0].incomingReliableSequenceNumber, uint16_t(next + 3));
        EXPECT_EQ(listed(peer.channels[0].incomingReliableCommands), 3u);
        const uint64_t dropped = loopback.server.getDroppedDatagrams();
        loopback.deliver(reliableByte(uint16_t(next + 4)));
        EXPECT_EQ(loopback.server.getDroppedDatagrams(), dropped + 1);
        EXPECT_EQ(listed(peer.channels[0].incomingReliableCommands), 3u);
    }
    {
        SCOPED_TRACE("unreliable packets started");
        ReassemblyLoopback loopback(false);
        ASSERT_TRUE(loopback.ready);
        const uint16_t present = loopback.probe.lastReliableSequence();
        const ENetPeer& peer = loopback.server.getEnetHost()->peers[loopback.probe.serverPeerIndex()];
        size_t most = 0;
        for (uint16_t start = 1; start <= 50; ++start) {
            loopback.deliver(fragmentOf(false, present, start, 0, 2, 64));
            most = std::max(most, listed(peer.channels[0].incomingUnreliableCommands));
        }
        EXPECT_EQ(loopback.server.getDroppedDatagrams(), 0u);
        EXPECT_LE(most, 3u);
    }
}
