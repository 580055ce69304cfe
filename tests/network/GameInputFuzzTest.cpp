/*
 * Fuzzes the path from a received packet to the replay of game input. A recording GameInput
 * produces one well-formed event stream as the seed; each mutation of it is framed as a game input
 * message, compressed and handed to the server in a hand-built ENet receive event. One game and
 * one server serve the whole run, so what one input changes is still there for the next, and a
 * failure may depend on the inputs before it.
 */
#include "app/Networking.h"
#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/NetProbe.h"
#include "tests/support/NetworkTestAids.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::appendInt32;
using TestSupport::appendString;
using TestSupport::appendUInt64;

namespace {

// One of every event a client records, as machine 1.
std::string clientStream() {
    GameInput client;
    // Recording without applying turns each call below into bytes in the stream, so no game is
    // needed here.
    client.setApplying(false);
    client.setRecording(true);
    UserInitData user(true);
    user.name = "PLAYER";
    client.join(1, user, ContentTables::getGameVersion(), false);
    client.respawn(1, false);
    client.requestUserStats(1, true, false);
    client.requestServerSettings(1, false);
    client.chat(1, nullptr, "hello", 0, false);
    client.chat(1, nullptr, "/command", 1, false);
    client.respawnAt(1, Ogre::Vector3(1.0f, 2.0f, 3.0f), false);
    client.updateUserData(1, user, false);
    client.setSquadTag(1, "abc", false);
    client.resetUserData(1, false);
    client.requestObjectUpdate(1, false);
    return client.getStream().str();
}

std::string authentication() {
    std::string out;
    appendInt32(out, Network::MESSAGE_AUTHENTICATION);
    appendInt32(out, 1);
    appendInt32(out, ContentTables::getGameVersion());
    appendString(out, "PLAYER");
    appendString(out, "digest");
    appendUInt64(out, 42);
    out.push_back('\0');
    appendString(out, "rid");
    return out;
}

}  // namespace

// The server replays mutated game input of an accepted machine: whatever
// the bytes, the server goes on and its user lists stay in step.
TEST(ServerFuzz, MutatedGameInputOfAnAcceptedMachine) {
    TestSupport::FakePeers fake(1);
    Game game(nullptr);
    GameTestAccess::buildGrid(game);
    GameTestAccess::addMachines(game, 1);
    Interaction interaction(&game);
    interaction.setRecording(true);
    // The game holds a plain pointer to this local, which is destroyed before the game; hence the
    // reset to null at the end.
    GameTestAccess::interaction(game) = &interaction;
    auto* server = new TestSupport::TestServer();
    game.setNetworkHost(server);
    server->init(&game);

    auto deliver = [&](const std::string& payload) {
        const std::string envelope = Network::compressPayload(payload.data(), payload.size());
        ENetEvent event{};
        event.type = ENET_EVENT_TYPE_RECEIVE;
        event.peer = fake[0];
        event.packet = enet_packet_create(envelope.data(), envelope.size(), 0);
        // Without the no-allocate flag ENet copies the bytes, so the envelope may go out of scope
        // after the call.
        server->receive(event);
    };
    TestSupport::fuzzBytes({clientStream()}, 37u, 600, [&](const std::string& input) {
        // A dropped machine comes back and authenticates again.
        if (!server->isSlotOccupied(0)) {
            server->adopt(fake[0]);
            deliver(authentication());
        }
        // The type and the string framing are added after the mutation, so they stay well formed
        // and the damage lands in the events themselves.
        std::string payload;
        appendInt32(payload, Network::MESSAGE_GAME_INPUT_STREAM);
        appendString(payload, input);
        deliver(payload);
        const size_t slots = game.getUserInitData().size();
        // A failed ASSERT returns from this lambda only, skipping the clearing of the streams
        // below.
        ASSERT_EQ(game.getUserCharacters().size(), slots);
        ASSERT_EQ(game.getUserStats().size(), slots);
        ASSERT_EQ(game.getUserMatchStats().size(), slots);
        ASSERT_LE(slots, 255u);
        interaction.clearStreams();
    });
    server->releaseAll();
    GameTestAccess::interaction(game) = nullptr;
}
