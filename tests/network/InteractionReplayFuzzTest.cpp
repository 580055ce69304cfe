/*
 * Feeds damaged server streams to a client and checks that it survives them. One battle acts as
 * the server and records real events into streams, which become the seeds. The fuzzer alters the
 * seeds, and a second battle, built the same way but in client mode, applies them. Because both
 * come from one constructor, the ids, indices and blocks in an unaltered stream also exist on the
 * client, so altered streams can get deep into the replay.
 */
#include "network/Interaction.h"

#include "app/ChatLog.h"
#include "app/UserInitData.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A small battle: two factions, a base, a vehicle, machine 2 in use, one
// soldier; the same on both sides of the connection.
struct FuzzBattle {
    // Builds either side; the client differs in slave mode and in not recording.
    explicit FuzzBattle(bool client) {
        Game& game = kit.game;
        // The battle's own interaction and chat log take the place of the kit's in the game, so
        // what the server records can be read from this object.
        GameTestAccess::interaction(game) = &interaction;
        GameTestAccess::chatLog(game) = &chat;
        GameTestAccess::addMachines(game, 4);
        // Machine 2 is the one that the chat, user list and player data events refer to.
        GameTestAccess::userInitData(game)[2].setActive(true);
        kit.addFaction(1);
        kit.addWeapon("rifle");
        kit.addGrenade("frag");
        kit.addCarryItem("radio");
        base = game.createBase(Ogre::Vector3(185.0f, 0.0f, 185.0f), Ogre::Vector3(20.0f, 0.0f, 20.0f), "Hill",
                               "hill", 0, true);
        vehicle = &vehicles.spawn(&game, vehicles.define(), Ogre::Vector3(195.0f, 0.0f, 195.0f));
        vehicle->setId(7);
        GameTestAccess::vehicles(game).push_back(vehicle);
        soldier = kit.makeSoldier(kit.makePerson(5, 5));
        soldier->setPosition(Ogre::Vector3(185.0f, 0.0f, 180.0f));
        GameTestAccess::characters(game).push_back(soldier);
        GameTestAccess::slaveMode(game) = client;
        // The server only records here: the seeds are its bytes.
        interaction.setApplying(false);
        interaction.setRecording(!client);
    }
    // The interaction and chat log are destroyed before the kit that holds the game, so the game
    // is given back the kit's interaction and no chat log. The removed list is emptied as well,
    // because a replayed stream may have moved the soldier there.
    ~FuzzBattle() {
        Game& game = kit.game;
        GameTestAccess::characters(game).clear();
        GameTestAccess::removedCharacters(game).clear();
        GameTestAccess::vehicles(game).clear();
        GameTestAccess::chatLog(game) = nullptr;
        GameTestAccess::interaction(game) = kit.interaction.get();
    }

    // Declared first, since the interaction below is constructed with the address of its game.
    TestSupport::SoldierKit kit{1024.0f};
    Interaction interaction{&kit.game};
    ChatLog chat;
    TestSupport::VehicleKit vehicles;
    GovernArea* base = nullptr;
    Vehicle* vehicle = nullptr;
    Fighter* soldier = nullptr;
};

// Streams a server writes: one per kind of event, recorded for real.
std::vector<std::string> recordSeeds(FuzzBattle& server) {
    // Nothing recorded here is applied to the server, so the soldier, vehicle and base stay as
    // they were built and later groups can still use them, whatever the earlier events say.
    Interaction& record = server.interaction;
    Game& game = server.kit.game;
    Character* soldier = server.soldier;
    const Ogre::Vector3 at(185.0f, 0.0f, 180.0f);
    std::vector<std::string> seeds;
    // Ends a seed. Events go to the global stream, to a block's or to a machine's, so all three
    // kinds are joined into one string. The streams are then cleared, or the next seed would
    // repeat this one.
    const auto take = [&] {
        std::string all = record.getGlobalStream().str();
        for (size_t i = 0; i < game.getBlockGrid().getWorldBlocks().size(); ++i)
            all += record.getBlockStream(int32_t(i)).str();
        // Covers the four machines that the constructor added.
        for (int32_t machine = 0; machine < 4; ++machine)
            all += record.getPeerStream(machine).str();
        record.clearStreams();
        seeds.push_back(all);
    };
    record.fireBullet(at, Ogre::Vector3::UNIT_X, soldier, 0, false);
    record.launchProjectile(at, Ogre::Vector3::UNIT_Y, soldier, 0, -1, false);
    take();
    record.requestCall(at, 0, soldier, false);
    record.createCall(at, 0, 1, false);
    record.setBaseOwner(server.base, 1, false);
    record.setBaseCountdown(server.base, 5.0f, false);
    record.notifyBaseCombat(game.getBlockGrid().getBlock(5, 5), false);
    take();
    record.announce("hello", false);
    record.chat(2, soldier, "hi", 0, false);
    record.showMessage(true, "%a wins", -1, at, 0.5f, {{"%a", "b"}}, soldier, false);
    record.notify(true, "k", {{"x", "y"}}, "misc", false);
    record.setComms(1, false, true, false);
    take();
    record.spawnWeapon(0, at, Ogre::Vector3::ZERO, -1, false, "Ann", false);
    record.spawnGrenade(0, at, Ogre::Vector3::ZERO, true, nullptr, -1, "", false);
    record.spawnCarryItem(0, at, Ogre::Vector3::ZERO, "", -1, false);
    record.spawnProjectile(0, at, Ogre::Vector3::UNIT_Y, soldier->getPerson(), -1, false);
    record.createVehicle(0, at, Ogre::Quaternion::IDENTITY, 1, -1, -1, true, false);
    take();
    record.setVehicleLocked(server.vehicle, true, false);
    record.setVehicleHealth(server.vehicle, 0.25f, false);
    record.spotVehicle(server.vehicle, soldier, 1, false);
    record.takeOverVehicle(soldier, soldier, true, false);
    PickupId pickup(&game);
    record.transferItems(soldier, pickup, 2, 1, false);
    record.equipItem(soldier, pickup, 0, -1, false);
    take();
    // Names block (6, 5) while the soldier stands in (5, 5), so this seed makes the client move
    // him from one block to another.
    record.placeCharacter(soldier, game.getBlockGrid().getBlock(6, 5), at, server.vehicle, false);
    record.awardXp(soldier, 0.5f, false);
    record.awardRp(soldier, 2.0f, false);
    record.stunCharacter(soldier, Ogre::Vector3::UNIT_X, nullptr, false);
    record.woundCharacter(soldier, Ogre::Vector3::UNIT_X, soldier->getPerson(), false);
    record.unwoundCharacter(soldier, soldier->getPerson(), false);
    record.characterSay(soldier, "greeting", {{"a", "b"}}, false);
    record.addCustomStat(soldier, "tag", false);
    take();
    record.createPerson(soldier->getPerson(), game.getBlockGrid().getBlock(5, 5), at, -1, false);
    record.sendFactionResources(1, 0, 2, false);
    record.sendMapMarkers(0, -1, false);
    record.sendUsers(2, false);
    record.updatePlayerData(2, game.getUserInitData(2), false);
    record.setScoreEntry(0, {"a", Ogre::ColourValue::Red}, false);
    record.setGameTimer(10.0f, 1, false, false);
    record.playSound("a.wav", -1, -1, false);
    record.setSoundtrack("b.ogg", true, false);
    take();
    // Events that can end a soldier's life, a faction or the match have a seed to themselves,
    // apart from those that need a living soldier.
    record.shootCharacter(soldier, 0, Ogre::Vector3::UNIT_X, nullptr, -1, true, false);
    record.factionLost(1, 0, false);
    record.factionWon(0, 0, false);
    take();
    return seeds;
}

}  // namespace

// Passes when no stream crashes the client or makes its user table too large; what the events do
// to the battle is not checked.
TEST(InteractionReplayFuzz, MutatedServerStreamsNeverStopTheClient) {
    TestSupport::LogCapture capture;
    std::vector<std::string> seeds;
    {
        // The server is needed only for recording. The seeds are plain strings and outlive it, so
        // it is gone before the client is built.
        FuzzBattle server(false);
        seeds = recordSeeds(server);
    }
    // The client never steps, so what the streams add (grenades, bullets,
    // dropped items) stays: a long run takes a fresh battle now and then.
    const int RUNS_PER_BATTLE = 5000;
    auto client = std::make_unique<FuzzBattle>(true);
    int runs = 0;
    TestSupport::fuzzBytes(seeds, 61, 2000, [&](const std::string& stream) {
        // Counted up before the test, so the first change of battle comes at run 5000. Until then
        // each stream meets a battle already marked by the ones before it.
        if (++runs % RUNS_PER_BATTLE == 0) {
            // Destroys the old battle before the new one is built; assignment alone would have
            // both alive for a moment.
            client.reset();
            client = std::make_unique<FuzzBattle>(true);
        }
        std::istringstream in(stream);
        client->interaction.applyEvents(in);
        // A damaged machine number must not make the table grow without bound. The ASSERT returns
        // from this lambda only, so it ends one run and not the test.
        ASSERT_LE(client->kit.game.getUserInitData().size(), 255u);
    });
}
