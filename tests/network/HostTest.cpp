/*
 * Drives the server over fake ENet peers and checks what it sends, counts and reports. Peers are
 * adopted into slots, a send or update call runs, and the test then reads byte counters, status
 * texts or queued packets. Packet and payload sends take a slot index, while the ping, status and
 * address calls take a machine number, one above the slot. UpdateRound carries the tests of the
 * object update schedule: it turns byte counts into updates per slot and checks their spacing. The
 * remaining tests cover traffic rates, connection reports, NAT helper start-up and the content
 * hash. Adopted peers must be released before they are destroyed.
 */
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "network/ConnectionState.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetProbe.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

using TestSupport::FakePeers;
using TestSupport::LogCapture;
using TestSupport::TestServer;

// The wait until the next update is the period divided by the occupied slots: 2.0 with no client,
// 2.0 / 3 with three and 2.0 / 2 with two. The cursor is the caller's, so the test can place it
// anywhere between calls.
TEST(Host, RoundRobinSpreadsOneUpdatePerClientOverThePeriod) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(3);
    uint32_t cursor = 0;
    float delay = 0.0f;

    // With nobody to serve there is no count to divide by, so the whole period is the wait and the
    // cursor stays put.
    server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
    EXPECT_FLOAT_EQ(delay, 2.0f) << "no client: the full period";
    EXPECT_EQ(cursor, 0u);

    for (int i = 0; i < 3; ++i)
        server.adopt(fake[size_t(i)]);
    // The cursor is left one past the slot just served, so serving slot 2 of three wraps it from 3
    // to 0.
    const uint32_t expectedCursors[] = {1, 2, 0};
    for (uint32_t expected : expectedCursors) {
        server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
        EXPECT_EQ(cursor, expected);
        EXPECT_FLOAT_EQ(delay, 2.0f / 3.0f);
    }

    // A free slot is passed over; a cursor past the slots restarts at 0.
    server.onPeerGone(fake[1], 0, false);
    // Slot 1 is the free one here: slot 2 is served in its place and the cursor wraps to 0. Two
    // clients remain, hence the delay of 1.0.
    cursor = 1;
    server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
    EXPECT_EQ(cursor, 0u);
    EXPECT_FLOAT_EQ(delay, 1.0f);
    // With three slots, 7 is out of range: slot 0 is served and the cursor ends at 1.
    cursor = 7;
    server.sendNextObjectUpdate(cursor, 0, delay, 2.0f);
    EXPECT_EQ(cursor, 1u);
    // The fake peers are declared after the server and so are destroyed before it; releasing them
    // here leaves the server no pointer to a dead peer.
    server.releaseAll();
}

namespace {

// Indexed by the kind of update: kind 0 is due every 2 seconds per client, kind 1 every half
// second.
const float UPDATE_PERIODS[2] = {2.0f, 0.5f};
// Thirty steps a second, so a period lasts 60 steps for kind 0 and 15 for kind 1.
const float STEP = 1.0f / 30.0f;

// A server whose slots hold fake peers and whose game has one soldier, the
// user character of every machine: each scheduled update is written, and
// the bytes a slot was sent count the updates it got.
class UpdateRound {
public:
    // Sets up the world before the server is initialised with it, then adopts the peers and
    // measures one update of each kind. The expectations in here matter to the rest of the class:
    // without a valid update size, step() has nothing to divide by.
    explicit UpdateRound(size_t slots) : fake(slots) {
        GameTestAccess::buildGrid(game);
        // One more machine than slots, because machine 0 has no slot: slot i belongs to machine i
        // + 1.
        GameTestAccess::addMachines(game, int32_t(slots) + 1);
        soldier.setPerson(&person);
        person.setWorldBlock(block());
        GameTestAccess::characters(game).push_back(&soldier);
        block()->addCharacter(&soldier);
        for (size_t machine = 1; machine <= slots; ++machine)
            game.setUserCharacter(int32_t(machine), &soldier);
        server.init(&game);
        for (size_t i = 0; i < slots; ++i)
            server.adopt(fake[i]);
        // Sends one update of each kind to machine 1 and takes the growth of slot 0's counter as
        // the size of that kind. All machines share the one soldier, so the size found for slot 0
        // serves for the other slots too.
        for (int kind = 0; kind < 2; ++kind) {
            const uint32_t before = server.getTraffic()[0].bytesOut;
            EXPECT_TRUE(server.sendObjectUpdate(1, kind, false));
            updateBytes[kind] = server.getTraffic()[0].bytesOut - before;
        }
        // The baseline is read after the measuring sends; otherwise slot 0 would seem to have got
        // two extra updates in the first step.
        counted.resize(slots);
        for (size_t i = 0; i < slots; ++i)
            counted[i] = server.getTraffic()[i].bytesOut;
    }
    // The soldier is a member that the game and its block know by address. It is taken out of the
    // block, the character list and the user table here, because members are destroyed after this
    // body and the game goes last of them.
    ~UpdateRound() {
        server.releaseAll();
        block()->removeCharacter(&soldier);
        GameTestAccess::characters(game).clear();
        for (size_t machine = 1; machine < GameTestAccess::userCharacters(game).size(); ++machine)
            game.setUserCharacter(int32_t(machine), nullptr);
    }
    // The game holds the address of this object's own soldier, so a copied game would point into
    // the original.
    UpdateRound(const UpdateRound&) = delete;
    UpdateRound& operator=(const UpdateRound&) = delete;

    // One step of the kind's round robin: the updates each slot got in it.
    std::vector<int> step(int kind, float dt) {
        // Cursor and delay are kept per kind and carried from step to step, so the two round
        // robins advance independently of each other.
        server.sendDueObjectUpdates(cursor[kind], kind, delay[kind], UPDATE_PERIODS[kind], dt);
        std::vector<int> got(counted.size(), 0);
        for (size_t i = 0; i < counted.size(); ++i) {
            // The counter only grows between steps, so the difference to the stored value is what
            // this step sent. If an update took 40 bytes, a growth of 80 would be two updates,
            // while 90 would leave a remainder and fail the check below.
            const uint32_t sent = server.getTraffic()[i].bytesOut - counted[i];
            EXPECT_EQ(sent % updateBytes[kind], 0u) << "slot " << i << " got another message";
            got[i] = int(sent / updateBytes[kind]);
            counted[i] = server.getTraffic()[i].bytesOut;
        }
        return got;
    }
    // Frees the slot without removing it: the indices of the other slots and the size of the
    // traffic list stay as they were, so counted still matches.
    void leave(size_t slot) { server.onPeerGone(fake[slot], 0, false); }

    // What steps of a kind sent: the slots in the order they got their
    // updates and when (the end of the step), the updates of each step.
    struct Sent {
        float at;
        size_t slot;
    };
    struct Run {
        std::vector<Sent> sent;
        std::vector<int> perStep;
        float end = 0.0f;
    };
    // Times are counted from the start of this run, not from the start of the schedule. Step n is
    // stamped with its end, n * STEP, so an update in the first step is at 1/30 and not at 0.
    Run run(int kind, int steps) {
        Run result;
        for (int n = 1; n <= steps; ++n) {
            const std::vector<int> got = step(kind, STEP);
            // Updates that fall in the same step are listed by slot index, since the counters
            // can't tell their order. The list shows the order of sending only when a step sends
            // at most one update, as with the few clients of the free slot test.
            for (size_t i = 0; i < got.size(); ++i)
                for (int k = 0; k < got[i]; ++k)
                    result.sent.push_back({float(n) * STEP, i});
            result.perStep.push_back(std::accumulate(got.begin(), got.end(), 0));
        }
        result.end = float(steps) * STEP;
        return result;
    }

    // Each listed slot, and no other, got its updates one period apart,
    // within a step; the first within a period of the start and the last
    // within one of the end.
    void expectPeriodKept(const Run& done, const std::vector<size_t>& occupied, int kind) const {
        // Works from the recorded times alone, so it can judge a run that starts in the middle of
        // a period. That is why the first update has a latest time but no exact one.
        const float period = UPDATE_PERIODS[kind];
        for (size_t slot = 0; slot < counted.size(); ++slot) {
            float last = 0.0f;
            int count = 0;
            for (const Sent& update : done.sent) {
                if (update.slot != slot)
                    continue;
                // Updates can only land on the end of a step, so a gap may be off by up to one
                // step; the extra hundredth takes up float rounding. For kind 0, gaps from about
                // 1.966 to 2.034 seconds pass.
                if (count > 0)
                    EXPECT_NEAR(update.at - last, period, STEP * 1.01f) << "slot " << slot << " at " << update.at;
                else
                    EXPECT_LE(update.at, period + STEP) << "slot " << slot;
                last = update.at;
                ++count;
            }
            // A slot outside the list must have got nothing, and the checks below, which need at
            // least one update, are skipped for it.
            if (std::find(occupied.begin(), occupied.end(), slot) == occupied.end()) {
                EXPECT_EQ(count, 0) << "free slot " << slot;
                continue;
            }
            // A slot that got nothing leaves last at 0, and in a run of a period and a step the
            // check of the end would let that pass; the count catches it.
            EXPECT_GT(count, 0) << "slot " << slot;
            EXPECT_LE(done.end - last, period + STEP) << "slot " << slot;
        }
    }

    // The order of these members matters. The server is destroyed first, then the peers, the
    // soldier and the person, and the game they were registered with last.
    Game game{nullptr};
    Person person;
    Character soldier;
    FakePeers fake;
    TestServer server;

private:
    // The person and the soldier must be in the same block, so both are placed through this
    // lookup. It needs the grid, which the constructor builds first.
    WorldBlock* block() { return game.getBlockGrid().getBlock(5, 5); }

    uint32_t updateBytes[2] = {0, 0};
    // The bytesOut of each slot at the end of the last step, whatever the kind.
    std::vector<uint32_t> counted;
    uint32_t cursor[2] = {0, 0};
    float delay[2] = {0.0f, 0.0f};
};

}  // namespace

// Slots freed at the end and in the middle: the cursor passes over them and
// wraps, and the clients left share the period between them.
TEST(Host, RoundRobinWrapsPastFreeSlotsAndGivesThemNoShareOfThePeriod) {
    LogCapture capture;
    UpdateRound round(6);
    round.leave(5);
    round.leave(2);
    const auto slotsOf = [](const UpdateRound::Run& done) {
        std::vector<size_t> slots;
        for (const UpdateRound::Sent& update : done.sent)
            slots.push_back(update.slot);
        return slots;
    };
    // Eight updates, one every half second; the ninth would be due at the
    // end of step 121.
    const UpdateRound::Run first = round.run(0, 110);
    // Four clients share 2 seconds, so updates are 15 steps apart: the first in step 1, the eighth
    // in step 106. Ending at 110 keeps clear of both the eighth and the ninth, so rounding in the
    // delay can't change the count.
    EXPECT_EQ(slotsOf(first), (std::vector<size_t>{0, 1, 3, 4, 0, 1, 3, 4}));
    round.expectPeriodKept(first, {0, 1, 3, 4}, 0);

    // The first slot too, while the cursor stands past the last one.
    round.leave(0);
    // The cursor is at 5 after slot 4 was served. Slots 5 and 0 are free, so slot 1 comes next.
    // Three clients get an update every 2/3 of a second, 20 steps, which makes about six in this
    // run.
    const UpdateRound::Run second = round.run(0, 120);
    const std::vector<size_t> slots = slotsOf(second);
    // Must stop the test when it fails, because the next line takes an iterator five places past
    // the beginning.
    ASSERT_GE(slots.size(), 5u);
    EXPECT_EQ(std::vector<size_t>(slots.begin(), slots.begin() + 5), (std::vector<size_t>{1, 3, 4, 1, 3}));
    round.expectPeriodKept(second, {1, 3, 4}, 0);
}

// However many clients, each gets one update of each kind a period, within
// a step: a step sends as many updates as the period asks, spread evenly
// over the steps.
TEST(Host, RoundRobinKeepsThePeriodsWithManyClients) {
    LogCapture capture;
    for (size_t clients : {64u, 200u}) {
        UpdateRound round(clients);
        std::vector<size_t> everyone(clients);
        for (size_t i = 0; i < clients; ++i)
            everyone[i] = i;
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE("clients " + std::to_string(clients) + ", kind " + std::to_string(kind));
            // Six seconds: three periods of kind 0 and twelve of kind 1, so gaps between updates
            // are checked as well as the first and last.
            const UpdateRound::Run done = round.run(kind, 180);
            round.expectPeriodKept(done, everyone, kind);
            // The average number of updates per step. 64 clients give about 1.07 for kind 0 and
            // 4.27 for kind 1, 200 clients about 3.33 and 13.33. A step may differ by less than
            // one, so at 4.27 it may send 4 or 5 but not 3 or 6.
            const float even = float(clients) * STEP / UPDATE_PERIODS[kind];
            for (size_t n = 0; n < done.perStep.size(); ++n)
                EXPECT_LT(std::fabs(float(done.perStep[n]) - even), 1.0f) << "step " << n + 1;
        }
    }
}

// A stalled server owes at most one round: each client gets one update of
// the kind in the step after the stall, and the steps after it are even
// again.
TEST(Host, RoundRobinAfterAStallSendsOneRoundAndNoMore) {
    LogCapture capture;
    // One battle serves both kinds in turn. This works because each step sends a single kind, so
    // its bytes can be divided by that kind's size.
    UpdateRound round(64);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Brings the schedule into its stride first: one second is half a round of kind 0 and two
        // rounds of kind 1.
        round.run(kind, 30);
        // Ten seconds cover five periods of kind 0 and twenty of kind 1. Paying all of that back
        // would give each client 5 or 20 updates at once; the count of slots with exactly one
        // shows that the debt is cut to one round.
        const std::vector<int> stalled = round.step(kind, 10.0f);
        EXPECT_EQ(std::count(stalled.begin(), stalled.end(), 1), 64);
        // A period and a step after it.
        const UpdateRound::Run after = round.run(kind, int(UPDATE_PERIODS[kind] * 30.0f) + 1);
        const float even = 64.0f * STEP / UPDATE_PERIODS[kind];
        for (size_t n = 0; n < after.perStep.size(); ++n)
            EXPECT_LT(std::fabs(float(after.perStep[n]) - even), 1.0f) << "step " << n + 1;
        std::vector<size_t> everyone(64);
        for (size_t i = 0; i < everyone.size(); ++i)
            everyone[i] = i;
        // The run has 61 steps for kind 0 and 16 for kind 1, enough for each client to come up at
        // least once after the stall.
        round.expectPeriodKept(after, everyone, kind);
    }
}

// Byte counters belong to the slot and not to the peer in it: a peer leaving neither shrinks the
// list nor clears the count, and its successor adds to the same total.
TEST(Host, FreedSlotKeepsItsTrafficForTheNextPeer) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(3);
    server.adopt(fake[0]);
    server.adopt(fake[1]);
    Network::Packet packet;
    writeInt32(packet.stream, Network::MESSAGE_WELCOME);
    server.sendPacket(packet, 1);
    const uint32_t sent = server.getTraffic()[1].bytesOut;
    // The payload is a single 32-bit number, so a count above 4 shows that the bytes of the
    // envelope around it are included.
    EXPECT_GT(sent, 4u);
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 0u);

    server.onPeerGone(fake[1], 0, false);
    EXPECT_EQ(server.getTraffic().size(), 2u);
    // The returned index is the slot: the new peer takes the freed one and no third slot is
    // opened.
    EXPECT_EQ(server.adopt(fake[2]), 1);
    EXPECT_EQ(server.getTraffic()[1].bytesOut, sent);

    // To every occupied slot: counted once per peer.
    server.onPeerGone(fake[0], 0, false);
    // Slot 1 goes from one packet to two, while the free slot 0 stays at zero.
    server.sendPacket(packet, -1);
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 0u);
    EXPECT_EQ(server.getTraffic()[1].bytesOut, 2 * sent);
    server.releaseAll();
}

// Repeating the payload of the previous send queues the same ENet packet again, even for another
// peer. A different payload in between means a new packet, with the same bytes as the earlier one.
TEST(Host, APayloadSentAgainUnchangedGoesOutInTheSameEnvelope) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(2);
    // Connected with one channel, as a handshake leaves them; the fake
    // host frees the channel and the queued packets.
    for (size_t i = 0; i < 2; ++i) {
        server.adopt(fake[i]);
        // ENet refuses to queue a packet for a peer that is not connected or for a channel beyond
        // the peer's channel count, so both must be set before the sends.
        fake[i]->state = ENET_PEER_STATE_CONNECTED;
        auto* channel = static_cast<ENetChannel*>(enet_malloc(sizeof(ENetChannel)));
        std::memset(channel, 0, sizeof(ENetChannel));
        // An empty ENet list has a sentinel that points to itself. Zeroed memory is not that, and
        // walking it would follow a null link.
        enet_list_clear(&channel->incomingReliableCommands);
        enet_list_clear(&channel->incomingUnreliableCommands);
        fake[i]->channels = channel;
        fake[i]->channelCount = 1;
    }
    // The packets queued for a peer, in order.
    const auto queued = [&](size_t peer) {
        std::vector<ENetPacket*> packets;
        ENetList& list = fake[peer]->outgoingCommands;
        // The cast holds because the list node is the first member of ENetOutgoingCommand. The
        // walk yields one entry per command, and ENet splits a large packet into several commands
        // that share the packet.
        for (ENetListIterator it = enet_list_begin(&list); it != enet_list_end(&list); it = enet_list_next(it))
            packets.push_back(reinterpret_cast<ENetOutgoingCommand*>(it)->packet);
        return packets;
    };
    const auto data = [](const ENetPacket* packet) {
        return std::string(reinterpret_cast<const char*>(packet->data), packet->dataLength);
    };
    const std::string quiet = "quiet update";
    const std::string other = "other update";
    // Far too long for one ENet command as it stands. The queue sizes of four below hold only
    // because the envelope of this run of equal letters is small enough to go unsplit.
    const std::string large(40000, 'L');
    server.sendPayload(quiet.data(), quiet.size(), 0);
    server.sendPayload(quiet.data(), quiet.size(), 1);
    server.sendPayload(other.data(), other.size(), 0);
    server.sendPayload(quiet.data(), quiet.size(), -1);
    server.sendPayload(large.data(), large.size(), -1);
    server.sendPayload(large.data(), large.size(), 1);

    // By the sends above, peer 0 should hold quiet, other, quiet, large and peer 1 quiet, quiet,
    // large, large.
    const std::vector<ENetPacket*> first = queued(0);
    const std::vector<ENetPacket*> second = queued(1);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    // Compares pointers, not contents: both peers must have the very same packet queued.
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(data(first[0]), TestSupport::NetProbe::envelope(quiet));
    EXPECT_EQ(data(first[1]), TestSupport::NetProbe::envelope(other));
    EXPECT_EQ(data(first[2]), TestSupport::NetProbe::envelope(quiet));
    EXPECT_EQ(data(second[1]), TestSupport::NetProbe::envelope(quiet));
    EXPECT_EQ(first[3], second[2]);
    EXPECT_EQ(data(first[3]), TestSupport::NetProbe::envelope(large));
    EXPECT_EQ(data(second[3]), TestSupport::NetProbe::envelope(large));
    const uint32_t quietSize = uint32_t(TestSupport::NetProbe::envelope(quiet).size());
    const uint32_t otherSize = uint32_t(TestSupport::NetProbe::envelope(other).size());
    const uint32_t largeSize = uint32_t(TestSupport::NetProbe::envelope(large).size());
    // A shared packet still counts in full for each peer it goes to, so the sums follow the queues
    // and not the number of packets built.
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 2 * quietSize + otherSize + largeSize);
    EXPECT_EQ(server.getTraffic()[1].bytesOut, 2 * quietSize + 2 * largeSize);
    server.releaseAll();
}

TEST(Host, StatusTextsShowPingAndFreeSlots) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(2);
    server.adopt(fake[0]);
    server.adopt(fake[1]);
    server.onPeerGone(fake[1], 0, false);
    struct Case {
        uint32_t roundTrip;
        std::string expected;
    };
    // The text shows the round trip less 16 ms and not below zero: 10 and 16 give 0, 40 gives 24.
    for (const Case& c : {Case{10, "0ms"}, Case{16, "0ms"}, Case{40, "24ms"}}) {
        fake[0]->lastRoundTripTime = c.roundTrip;
        EXPECT_EQ(server.getStatusText(1), c.expected) << c.roundTrip;
    }
    // The last case left the round trip at 40 ms. This call returns it in seconds, without the 16
    // ms taken off.
    EXPECT_FLOAT_EQ(server.getPeerPing(1), 0.04f);
    // Machine 2 has the freed slot 1, which gives a text of its own and a ping of -1. Machines 0
    // and 3 have no slot at all and get an empty text.
    EXPECT_EQ(server.getStatusText(2), "Disconnected");
    EXPECT_FLOAT_EQ(server.getPeerPing(2), -1.0f);
    EXPECT_EQ(server.getStatusText(3), "");
    EXPECT_EQ(server.getStatusText(0), "");

    std::string address = "kept";
    int32_t port = 7;
    // Neither a free slot nor machine 0 has an address to give, and the caller's variables are
    // then left as they were.
    server.getPeerAddress(2, address, port);
    server.getPeerAddress(0, address, port);
    EXPECT_EQ(address, "kept");
    EXPECT_EQ(port, 7);
    server.releaseAll();
}

TEST(Host, TrafficRatesAreRecomputedAfterTwoSeconds) {
    LogCapture capture;
    TestServer server;
    FakePeers fake(1);
    server.adopt(fake[0]);
    Network::Packet packet;
    writeInt32(packet.stream, Network::MESSAGE_WELCOME);
    server.sendPacket(packet, 0);
    const uint32_t sent = server.getTraffic()[0].bytesOut;

    // Exactly two seconds is not enough; the gathered time has to go beyond it.
    server.updateTraffic(2.0f);
    EXPECT_EQ(server.getTraffic()[0].rateOut, 0.0f);
    server.updateTraffic(0.5f);
    // Divided by all the time gathered, 2.5 seconds, and not by the nominal two: 50 bytes would
    // give 20 a second. The byte count then starts again from zero.
    EXPECT_FLOAT_EQ(server.getTraffic()[0].rateOut, float(sent) / 2.5f);
    EXPECT_EQ(server.getTraffic()[0].bytesOut, 0u);
    EXPECT_EQ(server.getTrafficText(), "0 / 0");
    server.releaseAll();
}

// The serial goes 1 after reset, 99 after 98 more reports, then 0 and 1 again. It moves on even
// when the text repeats, so two equal reports still differ.
TEST(ConnectionStates, ReportSerialCountsModuloAHundred) {
    Network::ConnectionReport report;
    EXPECT_FALSE(report.ok);
    report.reset();
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.serial, 1);
    for (int i = 0; i < 98; ++i)
        report.set("step", {}, true);
    EXPECT_EQ(report.serial, 99);
    report.set("step", {}, false);
    EXPECT_EQ(report.serial, 0);
    EXPECT_FALSE(report.ok);
    report.set("step", {}, true);
    EXPECT_EQ(report.serial, 1);
}

TEST(ConnectionStates, ReportLogsTheTextThenEachDetailInKeyOrder) {
    LogCapture capture;
    TestServer server(false);
    Network::ServerState state(&server);
    state.report("plain", {});
    // The details go in as b, a and come out as a, b. The report kept by the server is the latest
    // one, with the earlier text replaced.
    state.report("server connecting", {{"b", "2"}, {"a", "1"}}, true);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"plain", "server connecting", "- a: 1", "- b: 2"}));
    EXPECT_EQ(server.getReport().text, "server connecting");
    EXPECT_EQ(server.getReport().details.size(), 2u);
}

TEST(ConnectionStates, ServerWithoutConfiguredHelpersGoesOnAtOnce) {
    LogCapture capture;
    Game game(nullptr);
    TestServer server(false);
    // One name unset, one that does not resolve: neither is waited for.
    server.setNatHelpers({{"", Network::Host::NAT_HELPER_PORT}, {"nat.invalid", Network::Host::NAT_HELPER_PORT}});
    // Initialising only puts the first state in place; nothing is tried or reported until the
    // first update.
    server.init(&game);
    EXPECT_EQ(server.getReport().text, "");
    EXPECT_NE(server.getState(), nullptr);

    // A single step has to go through both helpers and finish. A null state together with the text
    // success means that start-up is over. The .invalid domain is reserved and never resolves, so
    // the second name fails on any machine.
    server.update(1.0f / 30.0f);
    EXPECT_EQ(server.getState(), nullptr);
    EXPECT_EQ(server.getReport().text, "success");
    EXPECT_TRUE(server.getReport().ok);
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(),
                         "WARNING, couldn't connect to NAT helper server"),
              2);
    EXPECT_FALSE(capture.contains("server connecting to nat server"));
    EXPECT_TRUE(capture.contains("server failed to connect to nat server, will try continuing anyway"));
    EXPECT_TRUE(capture.contains("server ready"));
}

namespace {

// A small content: faction 0's group with a character specification of the
// built-in values, faction 1's without one, and one weapon, projectile and
// carry item each.
struct ListingContent {
    // The weapon, grenade and carry item are members lent to the game by address, so a test can
    // change them later and the game sees it. The destructor empties the lists, because the game
    // is destroyed after these members.
    ListingContent() {
        for (int32_t index : {0, 1}) {
            Faction* faction = new Faction();
            faction->setIndex(index);
            faction->addSoldierGroup(0, "default");
            game.getRegistry().addFaction(faction);
        }
        game.getRegistry().getFactions().at(0)->getSoldierGroup(0)->setCharacterSpec(new CharacterSpec());
        weapon.sight_height_offset = 0.5f;
        weapon.sight_range_modifier = 1.2f;
        weapon.can_shoot_crouching = false;
        weapon.encumbrance = 10.0f;
        weapon.modifiers.speed.set(-0.1f);
        grenade.projectile.time_to_live = 2.5f;
        carryItem.encumbrance = 25.0f;
        // Small enough to be written with an exponent, so the expected listing pins down that
        // number form too.
        carryItem.modifiers.backpack_weight_capacity.set(1e-05f);
        GameTestAccess::weaponSpecs(game).push_back(&weapon);
        GameTestAccess::grenadeSpecs(game).push_back(&grenade);
        GameTestAccess::carryItemSpecs(game).push_back(&carryItem);
    }
    ~ListingContent() {
        GameTestAccess::weaponSpecs(game).clear();
        GameTestAccess::grenadeSpecs(game).clear();
        GameTestAccess::carryItemSpecs(game).clear();
    }

    Game game{nullptr};
    WeaponSpec weapon;
    GrenadeSpec grenade;
    CarryItemSpec carryItem;
};

}  // namespace

TEST(Host, ContentHashListsTheLoadedContentInOrder) {
    LogCapture capture;
    ListingContent content;
    TestServer server;
    // The qualified name calls the init of the Host base class itself, even where a derived class
    // has its own.
    server.Network::Host::init(&content.game);
    const std::string listing = server.buildContentListing();
    // The character parameters, then the weapon's seven values, the
    // projectile's one and the carry item's three.
    const std::string character =
        "0.10.010.310.630.260.1560.0530.450.30.0700.070.05300.030.030.150.30.30.2-0.8-1.30.020.40.030.050.05"
        "1.450.010.051.30.5405-0.50.0530.1215155150.60.60.720.80.8811-40-1080501.71001.91.1253101-1-110.51";
    // The values have no separators. The weapon's read 0.5, 1.2, true, false, 10, -0.1 and 0, the
    // projectile's 2.5 and the carry item's 25, 0 and 1e-05.
    EXPECT_EQ(listing, character + "0.51.2truefalse10-0.10" + "2.5" + "2501e-05");
    // A fixed value, so a change to a built-in character value, to the order of the fields or to
    // the way numbers are written shows up here.
    EXPECT_EQ(server.getContentHash(), "4E938A3F");

    // The same content gives the same hash on another server; a changed
    // weapon value changes it.
    TestServer other;
    other.Network::Host::init(&content.game);
    EXPECT_EQ(other.getContentHash(), server.getContentHash());
    // The hash is made at init and kept. The second server has to be initialised again to notice
    // the new weight, while the first still holds the hash of the old one.
    content.weapon.encumbrance = 11.0f;
    other.Network::Host::init(&content.game);
    EXPECT_NE(other.getContentHash(), server.getContentHash());
    server.releaseAll();
    other.releaseAll();
}
