/*
 * Feeds mutated server messages straight into a client's packet handler, with no network between
 * them, and checks that the worst outcome is a closed connection. The seeds are well-formed
 * messages. For each mutated payload the test makes sure a usable client exists, joins it if
 * needed, then delivers the bytes and checks the machine id range. The client survives from one
 * input to the next, so later inputs also meet the state that earlier ones left behind.
 */
#include "game/Game.h"
#include "definitions/ContentTables.h"
#include "network/Client.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/Packet.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::appendInt32;
using TestSupport::appendString;
using TestSupport::appendUInt64;

namespace {

std::string clientFuzzWelcome() {
    std::string out;
    appendInt32(out, Network::MESSAGE_WELCOME);
    appendInt32(out, 0);
    return out;
}

// The map is read back from the game, and the package and item 9 repeat what the test gives that
// game, so an unmutated setup matches and the client joins.
std::string clientFuzzSetup(const Game& game) {
    std::string out;
    appendInt32(out, Network::MESSAGE_RESOURCE_SETUP);
    appendString(out, game.getContent().getMapResourceLocation());
    appendInt32(out, 1);
    appendString(out, "vanilla");
    appendString(out, "");
    appendInt32(out, 1);
    appendUInt64(out, 9);
    appendInt32(out, 2);
    appendString(out, "00000000");
    return out;
}

// One valid message of each type a server sends, and one of no type.
std::vector<std::string> clientFuzzSeeds(const Game& game) {
    std::vector<std::string> seeds = {clientFuzzWelcome(), clientFuzzSetup(game)};
    std::string sync;
    appendInt32(sync, Network::MESSAGE_COMPLETE_SYNC);
    appendInt32(sync, 0);
    seeds.push_back(sync);
    std::string update;
    appendInt32(update, Network::MESSAGE_OBJECT_UPDATE);
    // The length is passed because the literal holds a zero byte; without it the string would end
    // after the first byte.
    update += std::string("\x01\x00", 2);
    appendInt32(update, 0);
    seeds.push_back(update);
    std::string peerState;
    appendInt32(peerState, Network::MESSAGE_CONTROLS);
    appendInt32(peerState, 1);
    for (int i = 0; i < 3; ++i)
        appendInt32(peerState, 0x3F800000);
    appendInt32(peerState, 0);
    peerState.push_back('\x07');
    appendString(peerState, std::string("\x01\x01\x04", 3));
    appendInt32(peerState, 1);
    appendInt32(peerState, 0);
    appendString(peerState, std::string("\x00\x00\x00\x00", 4));
    appendString(peerState, std::string("\x01\x02", 2));
    seeds.push_back(peerState);
    std::string streams;
    appendInt32(streams, Network::MESSAGE_INTERACTION_STREAMS);
    appendInt32(streams, 3);
    appendString(streams, "");
    appendString(streams, std::string("\x01\x00\x00\x00\x00", 5));
    appendString(streams, std::string("\xFF", 1));
    seeds.push_back(streams);
    std::string unknown;
    appendInt32(unknown, 9);
    seeds.push_back(unknown);
    return seeds;
}

}  // namespace

// The game keeps raw pointers to the input and the interaction, which are declared after it and so
// destroyed before it.
TEST(ClientFuzz, MutatedServerMessagesEndAtMostTheConnection) {
    Game game(nullptr);
    GameTestAccess::buildGrid(game);
    game.setMapResourceLocation("media/packages/vanilla/maps/lobby");
    game.setPackages({"vanilla"});
    game.setWorkshopItems({9});
    GameInput input;
    input.setGame(&game);
    Interaction interaction(&game);
    GameTestAccess::gameInput(game) = &input;
    GameTestAccess::interaction(game) = &interaction;
    game.switchClientModes();
    const std::string welcome = clientFuzzWelcome();
    const std::string setup = clientFuzzSetup(game);
    std::unique_ptr<Network::Client> client;
    // The client is captured by reference, so a replacement made in the loop is the one that gets
    // the next payload.
    auto deliver = [&](const std::string& payload) {
        Network::Packet packet(payload);
        client->handlePacket(packet, 0);
    };
    size_t ended = 0;
    // Each input reaches a client that has joined, unless it is itself a
    // Welcome or a setup; a client that ended its connection is replaced.
    TestSupport::fuzzBytes(clientFuzzSeeds(game), 59u, 1500, [&](const std::string& payload) {
        if (!client || client->isTerminated()) {
            ended += client ? 1 : 0;
            client = std::make_unique<Network::Client>();
            client->init(&game);
        }
        // Both ids are checked so that a client with a Welcome but no setup yet is left as it is,
        // and the next input meets it half joined.
        if (client->getMachineId() < 0 && client->getWelcomeMachineId() < 0) {
            deliver(welcome);
            deliver(setup);
            // A failed ASSERT leaves this lambda, not the whole test.
            ASSERT_EQ(client->getMachineId(), 1);
        }
        // Joining records requests in the input; clearing them keeps one input's leftovers out of
        // the next.
        input.clearStream();
        deliver(payload);
        // -1 stands for not joined and 254 is the highest id a Welcome can give.
        ASSERT_GE(client->getMachineId(), -1);
        ASSERT_LE(client->getMachineId(), 254);
    });
    // Some inputs were refused, so the refusal itself was exercised.
    EXPECT_GT(ended, 0u);
    // The client goes while the input and interaction it may reach through the game are still
    // attached.
    client.reset();
    GameTestAccess::gameInput(game) = nullptr;
    GameTestAccess::interaction(game) = nullptr;
}
