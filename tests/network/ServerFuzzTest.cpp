/*
 * Feeds a server thousands of damaged messages and checks that it keeps running with its single
 * slot. Well-formed payloads are built once; each run picks one, mutates it, compresses it into an
 * envelope, sometimes mutates that too, and hands it to the server as an ENet receive event. The
 * same mutated payload then goes straight to the weapon spec list reader. Every random choice
 * draws from one generator, so an added or removed draw changes all the inputs after it.
 */
#include "game/Game.h"
#include "network/ObjectReferences.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::appendInt32;
using TestSupport::appendString;
using TestSupport::appendUInt64;

namespace {

// The run is fixed by a seed and a count; ZKT_FUZZ_SEED and ZKT_FUZZ_RUNS
// set others for a longer search (see the README).
uint32_t setting(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

// Payloads start out well formed so that small damage still gets past the first checks. The three
// authentications differ in version, 118 or 100, and in a name one byte over the limit.
std::vector<std::string> seedPayloads() {
    std::vector<std::string> seeds;
    struct Authentication {
        uint32_t version;
        std::string name;
    };
    for (const Authentication& a : {Authentication{118u, "PLAYER"}, Authentication{100u, "PLAYER"},
                                    Authentication{118u, std::string(Network::Server::NAME_LIMIT + 1, 'N')}}) {
        std::string authentication;
        appendInt32(authentication, Network::MESSAGE_AUTHENTICATION);
        appendInt32(authentication, 1);
        appendInt32(authentication, int32_t(a.version));
        appendString(authentication, a.name);
        appendString(authentication, "digest");
        appendUInt64(authentication, 42);
        authentication.push_back('\0');
        appendString(authentication, "rid");
        seeds.push_back(authentication);
    }
    std::string controls;
    appendInt32(controls, Network::MESSAGE_CONTROLS);
    appendInt32(controls, 1);
    appendInt32(controls, 0);
    controls.push_back('\x07');
    for (int i = 0; i < 6; ++i)
        appendInt32(controls, 0x3F800000);
    appendString(controls, std::string("\x01\x01\x04", 3));
    appendInt32(controls, 1);
    appendInt32(controls, 0);
    // The explicit length keeps the four zero bytes; built from the literal alone, the string
    // would end at the first and be empty.
    appendString(controls, std::string("\x00\x00\x00\x00", 4));
    seeds.push_back(controls);
    std::string input;
    appendInt32(input, Network::MESSAGE_GAME_INPUT_STREAM);
    appendString(input, "join");
    seeds.push_back(input);
    return seeds;
}

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random(seed) {}

    void mutate(std::string& bytes) {
        const int count = 1 + int(below(4));
        for (int i = 0; i < count; ++i)
            mutateOnce(bytes);
    }
    // Gives 0 to limit - 1, and 0 for a limit of 0, where the modulo would divide by zero.
    uint32_t below(uint32_t limit) { return limit == 0 ? 0 : uint32_t(random() % limit); }

private:
    void mutateOnce(std::string& bytes) {
        static const int32_t INTERESTING[] = {0, 1, -1, 2, 4, 118, 255, 256, 0x7FFF, 0xFFFF, 0x7FFFFFFF,
                                              int32_t(0x80000000u), 1 << 20, (1 << 20) + 1};
        const size_t size = bytes.size();
        switch (below(7)) {
        case 0:
            // On an empty string below(0) gives 0, which would write over the terminator.
            if (size)
                bytes[below(uint32_t(size))] ^= char(1 << below(8));
            break;
        case 1:
            if (size)
                bytes[below(uint32_t(size))] = char(below(256));
            break;
        case 2:
            bytes.insert(below(uint32_t(size) + 1), std::string(1 + below(8), char(below(256))));
            break;
        case 3:
            if (size)
                bytes.erase(below(uint32_t(size)), 1 + below(8));
            break;
        case 4: {
            std::string value;
            appendInt32(value, INTERESTING[below(sizeof(INTERESTING) / sizeof(INTERESTING[0]))]);
            // The last start still leaves four bytes: with 10 bytes, at is 0 to 6. A shorter
            // string is replaced whole and grows to four.
            const size_t at = size >= 4 ? below(uint32_t(size - 3)) : 0;
            bytes.replace(at, 4, value);
            break;
        }
        case 5:
            bytes.resize(below(uint32_t(size) + 1));
            break;
        default:
            if (size) {
                const size_t at = below(uint32_t(size));
                // substr stops at the string's end and returns a copy, so inserting into the same
                // string is fine.
                bytes.insert(below(uint32_t(size) + 1), bytes.substr(at, 1 + below(16)));
            }
            break;
        }
    }

    std::mt19937 random;
};

}  // namespace

TEST(ServerFuzz, MutatedEnvelopesAndPayloadsLeaveTheServerWorking) {
    const uint32_t seed = setting("ZKT_FUZZ_SEED", 31);
    const uint32_t runs = setting("ZKT_FUZZ_RUNS", 4000);
    Game game(nullptr);
    GameTestAccess::addMachines(game, 4);
    TestSupport::TestServer server;
    server.init(&game);
    TestSupport::FakePeers fake(1);
    const std::vector<std::string> seeds = seedPayloads();
    const std::vector<WeaponSpec*> specs(3, nullptr);
    Mutator mutator(seed);

    for (uint32_t run = 0; run < runs; ++run) {
        // A peer dropped in an earlier run is adopted anew; one that stayed keeps its state, so
        // messages also build on earlier ones.
        if (!server.isSlotOccupied(0))
            server.adopt(fake[0]);
        std::string payload = seeds[mutator.below(uint32_t(seeds.size()))];
        mutator.mutate(payload);
        std::string envelope = Network::compressPayload(payload.data(), payload.size());
        // A quarter of the inputs break the envelope itself.
        if (mutator.below(4) == 0)
            mutator.mutate(envelope);

        // Some arrive twice, as from a peer that repeats itself; some runs
        // let the time a silent peer is given pass.
        const int copies = mutator.below(8) == 0 ? 2 : 1;
        // The slot isn't checked between copies, so the second may arrive after the first got the
        // peer dropped.
        for (int copy = 0; copy < copies; ++copy) {
            ENetEvent event{};
            event.type = ENET_EVENT_TYPE_RECEIVE;
            event.peer = fake[0];
            event.packet = enet_packet_create(envelope.data(), envelope.size(), 0);
            server.receive(event);
        }
        if (mutator.below(16) == 0)
            server.update(Network::Server::AUTHENTICATION_WAIT / 4.0f);

        std::istringstream list(payload);
        std::vector<WeaponSpec*> read;
        readWeaponSpecList(list, read, specs);
        // However large a count the damaged bytes claim, 40 bytes may yield at most 10 entries.
        // Runs count from 0: to repeat a failure at run 7, use the printed seed and at least 8
        // runs.
        ASSERT_LE(read.size(), payload.size() / 4) << "run " << run << " of seed " << seed;
    }
    EXPECT_EQ(server.getSlotCount(), 1u);
    // Locals are destroyed in reverse order, fake before server, so the slots are released while
    // the peers still exist.
    server.releaseAll();
}
