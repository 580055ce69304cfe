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

#include <chrono>
#include <cstring>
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
            // 300 messages before the three packets' twelve sequences, 50 after.
            std::string list;
            for (int i = 1; i <= 362; ++i)
                list += i <= 300 || i > 312 ? reliableByte(uint16_t(next + i)) : std::string();
            loopback.deliver(list);
            ASSERT_EQ(loopback.waiting(), 350u);
            first = uint16_t(next + 301);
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
