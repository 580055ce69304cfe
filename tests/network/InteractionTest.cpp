/*
 * Checks which bytes Interaction writes for an event, which stream they land in (global, world
 * block or peer), and when a call also changes the game. A test makes a call on the fixture's
 * interaction, then compares stream text or sizes with values worked out by hand or taken from the
 * game's own writers. Text piles up in a stream until clearStreams, so steps that expect exact
 * contents start from empty streams. The last bool of the event methods is false for a live call
 * and true for a replay, and together with the recording and applying switches it decides what
 * happens.
 */
#include "network/Interaction.h"

#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "config/RewardConfig.h"
#include "game/Game.h"
#include "items/PickupId.h"
#include "items/Weapon.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::bytes;

// A recording game on the 30 by 30 grid: machines 0 to 3, machine 2 and 3
// in use, one soldier in block (5, 5).
struct InteractionTest : ::testing::Test {
    InteractionTest() {
        // The machine records must exist before two of them are switched on. Leaving 0 and 1 out
        // of use lets a test tell a send to the machines in use from a send to all of them.
        GameTestAccess::addMachines(game, 4);
        GameTestAccess::userInitData(game)[2].setActive(true);
        GameTestAccess::userInitData(game)[3].setActive(true);
        // A new Interaction does not record, so without this the streams would stay empty.
        interaction.setRecording(true);
        soldier.setPerson(&person);
        // Events about this soldier are looked up in this block's stream, as with the awardRp
        // event that the tests expect in block (5, 5).
        person.setWorldBlock(game.getBlockGrid().getBlock(5, 5));
        soldier.setPosition(Ogre::Vector3(1.0f, 2.0f, 3.0f));
    }
    // The link is cut in the destructor body, which runs before any member is destroyed, so the
    // soldier no longer points at the person while the two are torn down.
    ~InteractionTest() override { soldier.setPerson(nullptr); }

    std::string global() { return interaction.getGlobalStream().str(); }
    std::string block(int32_t column, int32_t row) {
        return interaction.getBlockStream(game.getBlockGrid().getBlockIndexOf(column, row)).str();
    }
    // Everything recorded anywhere.
    size_t recordedSize() {
        // Sums the global stream, the fallback, the stream of each block and the peer streams of
        // machines 0 to 3. An event written twice, or to two streams, therefore shows up as a
        // larger total. Block streams are handed out by the looking itself, which matters to a
        // test about what clearStreams tracks.
        size_t size = global().size() + interaction.getBlockStream(-1).str().size();
        for (size_t i = 0; i < game.getBlockGrid().getWorldBlocks().size(); ++i)
            size += interaction.getBlockStream(int32_t(i)).str().size();
        for (int32_t machine = 0; machine < 4; ++machine)
            size += interaction.getPeerStream(machine).str().size();
        return size;
    }

    // Declared first, so it is built before the game and destroyed after it, and covers the whole
    // life of the other members.
    TestSupport::LogCapture capture;
    TestSupport::GridGame grid;
    // Refers into grid, and interaction takes its address, so the order grid, game, interaction
    // must stay: members are built in the order they are declared.
    Game& game = grid.game;
    Interaction interaction{&game};
    Person person;
    Character soldier;
};

TEST_F(InteractionTest, StreamsOfBlocksPeersAndTheFallback) {
    // A second instance shows the defaults, since the fixture has already turned recording on in
    // its own.
    Interaction fresh(&game);
    EXPECT_TRUE(fresh.isApplying());
    EXPECT_FALSE(fresh.isRecording());
    const int32_t count = int32_t(game.getBlockGrid().getWorldBlocks().size());
    std::ostringstream& fallback = interaction.getBlockStream(-1);
    // Indexes outside 0 to count - 1 share one fallback stream: -1 lies just below the range and
    // count just above it. The two checks after this one show that both ends of the range have
    // streams of their own.
    EXPECT_EQ(&interaction.getBlockStream(count), &fallback);
    EXPECT_NE(&interaction.getBlockStream(count - 1), &fallback);
    EXPECT_NE(&interaction.getBlockStream(0), &fallback);

    // Machine 9 is not among the four the fixture adds, yet it gets a stream, and asking again
    // gives the same object.
    std::ostringstream& peer = interaction.getPeerStream(9);
    EXPECT_EQ(&interaction.getPeerStream(9), &peer);
    peer << "x";
    fallback << "y";
    EXPECT_EQ(interaction.getPeerStreamText(9), "x");
    // Asking for the text of a peer that was never written to gives an empty string.
    EXPECT_EQ(interaction.getPeerStreamText(8), "");
    interaction.clearStreams();
    EXPECT_EQ(interaction.getPeerStreamText(9), "");
    // Clearing empties the stream but keeps the object, so a reference taken before the clear
    // stays usable.
    EXPECT_EQ(&interaction.getPeerStream(9), &peer);
    EXPECT_EQ(peer.str(), "");
    EXPECT_EQ(fallback.str(), "");
    // Written again after a clear, the text is found again.
    interaction.getPeerStream(9) << "z";
    EXPECT_EQ(interaction.getPeerStreamText(9), "z");
    interaction.clearStreams();

    // A position outside the grid records into the fallback, never sent.
    interaction.fireBullet(Ogre::Vector3(-50.0f, 0.0f, -50.0f), Ogre::Vector3::UNIT_X, nullptr, 0, false);
    // One byte of code, two vectors of three 4-byte floats, then 4 bytes and 1 byte for the
    // remaining fields: 30 bytes, the same length the table of codes expects for code 0.
    EXPECT_EQ(interaction.getBlockStream(-1).str().size(), 1u + 12 + 12 + 4 + 1);
}

TEST_F(InteractionTest, ClearingEmptiesEveryBlockStreamWrittenSinceTheLastClear) {
    // The streams are looked at through references taken once, so that the
    // looking hands none of them out again.
    std::vector<std::ostringstream*> streams;
    for (size_t i = 0; i < game.getBlockGrid().getWorldBlocks().size(); ++i)
        streams.push_back(&interaction.getBlockStream(int32_t(i)));
    // Reads through the saved pointers. Using recordedSize here would call getBlockStream for each
    // block and so hide a stream that a clear had missed.
    const auto written = [&] {
        size_t size = 0;
        for (const std::ostringstream* stream : streams)
            size += stream->str().size();
        return size;
    };
    // Puts the handing out done by the loop above behind us, so from here on only the writes of
    // the steps themselves can mark a stream for clearing.
    interaction.clearStreams();
    const int32_t last = int32_t(streams.size()) - 1;
    // Over three steps: a block written twice, the first and the last block,
    // a block written again after a clear.
    const std::vector<std::vector<int32_t>> steps = {{0, 7, 7, last}, {7}, {last, 0, 3}};
    for (size_t step = 0; step < steps.size(); ++step) {
        for (int32_t index : steps[step])
            interaction.getBlockStream(index) << "event";
        // "event" is 5 bytes, so the first step, with four writes, gives 20 although block 7 takes
        // two of them; the later steps give 5 and 15.
        EXPECT_EQ(written(), 5 * steps[step].size()) << step;
        interaction.clearStreams();
        EXPECT_EQ(written(), 0u) << step;
    }
    // A recorder fills the soldier's block; the clear empties it.
    interaction.fireBullet(soldier.getPosition(), Ogre::Vector3::UNIT_X, &soldier, 0, false);
    EXPECT_GT(written(), 0u);
    interaction.clearStreams();
    EXPECT_EQ(written(), 0u);
}

TEST_F(InteractionTest, ExactBytesOfAnnouncementChatAndTheRecordOnlySenders) {
    interaction.announce("abc", false);
    // 0x14 is code 20. The text follows its length, a 4-byte integer with the low byte first, and
    // has no terminator.
    EXPECT_EQ(global(), bytes({0x14, 3, 0, 0, 0, 'a', 'b', 'c'}));
    interaction.clearStreams();

    interaction.chat(2, nullptr, "hi", 0, false);
    // Code 22, machine 2, the missing soldier as -1 (four 0xFF bytes), the length 2 with "hi",
    // then the closing integer 0.
    EXPECT_EQ(global(), bytes({0x16, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0}));
    interaction.clearStreams();

    // No such faction: its lists are empty.
    interaction.sendFactionResources(4, 0, 3, false);
    // Code 46 and two integers take 9 bytes; the empty lists add 20 zero bytes, which makes 29.
    EXPECT_EQ(interaction.getPeerStream(3).str(),
              bytes({46, 4, 0, 0, 0, 0, 0, 0, 0}) + std::string(20, '\0'));
    EXPECT_EQ(interaction.getPeerStream(3).str().size(), 29u);
    interaction.clearStreams();

    interaction.sendMapMarkers(1, 3, false);
    EXPECT_EQ(interaction.getPeerStream(3).str(), bytes({50, 1, 0, 0, 0, 0, 0, 0, 0}));
    // For markers, -1 as the machine means one record in the global stream. sendFactionResources
    // treats -1 differently: it writes a copy to the peer stream of each machine in use, as
    // checked below.
    interaction.sendMapMarkers(1, -1, false);
    EXPECT_EQ(global(), bytes({50, 1, 0, 0, 0, 0, 0, 0, 0}));
    interaction.clearStreams();

    // Every machine whose record is in use, nobody else.
    interaction.sendFactionResources(0, 0, -1, false);
    EXPECT_EQ(interaction.getPeerStream(0).str(), "");
    EXPECT_EQ(interaction.getPeerStream(1).str(), "");
    EXPECT_EQ(interaction.getPeerStream(2).str().size(), 29u);
    EXPECT_EQ(interaction.getPeerStream(3).str().size(), 29u);
    interaction.clearStreams();

    // The users section goes only to a machine of the user list.
    interaction.sendUsers(9, false);
    interaction.sendUsers(-1, false);
    EXPECT_EQ(recordedSize(), 0u);
    interaction.sendUsers(3, false);
    std::ostringstream users;
    // The expected text comes from the game's own writer, called with the faction of the receiving
    // machine, so the check follows any change in that format. The event adds only code 58 in
    // front.
    game.writeUsers(users, GameTestAccess::userInitData(game)[3].faction_id);
    EXPECT_EQ(interaction.getPeerStream(3).str(), bytes({58}) + users.str());
}

TEST_F(InteractionTest, AChatLineIsCutToTheChatLogsLimitBeforeItIsRelayed) {
    struct Case {
        size_t length;
        size_t relayed;
    };
    // Lengths on both sides of the limit of 512, plus one of 1048576 characters: 511 and 512 pass
    // whole, 513 loses one character and the last is cut to 512.
    const Case cases[] = {{511, 511}, {512, 512}, {513, 512}, {1u << 20, 512}};
    for (const Case& c : cases) {
        interaction.clearStreams();
        interaction.chat(2, nullptr, std::string(c.length, 'x'), 1, false);
        std::istringstream in(global());
        // Reused for each integer field, so after the final read it holds the last argument of
        // chat, which is 1. The reads must keep the order in which the event was written: code,
        // machine, soldier, text, last integer.
        int32_t value = 0;
        readUInt8(in, value, false);
        readInt32(in, value, false);
        readInt32(in, value, false);
        std::string text;
        readString(in, text, false);
        readInt32(in, value, false);
        EXPECT_EQ(text, std::string(c.relayed, 'x')) << c.length;
        EXPECT_EQ(value, 1) << c.length;
        // Nothing may follow the last field. Together with the text check this shows that the
        // length written is that of the cut text, since a reader would otherwise run out of step.
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << c.length;
    }
}

TEST_F(InteractionTest, MessageToOnePlayerIsTheGlobalMessageOnItsStream) {
    interaction.showMessageToPlayer(true, "key", 3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), {{"b", "2"}, {"a", "1"}},
                                    false);
    // Code 25, the flag, the key with its length, then -1. The closing 0 says that no position
    // follows, because the x of -1 marks it as absent.
    std::string expected = bytes({25, 1, 3, 0, 0, 0, 'k', 'e', 'y', 0xFF, 0xFF, 0xFF, 0xFF, 0});
    // The float 1.0 as the priority, low byte first, then the count of two parameters.
    expected += bytes({0, 0, 0x80, 0x3F, 2, 0, 0, 0});
    // The parameters travel sorted by key: "a" comes before "b" although the call lists "b" first.
    expected += bytes({1, 0, 0, 0, 'a', 1, 0, 0, 0, '1', 1, 0, 0, 0, 'b', 1, 0, 0, 0, '2'});
    // No speaker, written as -1.
    expected += bytes({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(interaction.getPeerStream(3).str(), expected);
    EXPECT_EQ(global(), "");

    // With a position at x 0 the position travels before the priority.
    interaction.showMessage(false, "key", 1, Ogre::Vector3::ZERO, 0.5f, {}, &soldier, false);
    // Code, flag, key (4 + 3), integer, position flag, position, priority, parameter count and
    // speaker: 38 bytes. The 12 bytes of position are there because x is 0, not negative.
    EXPECT_EQ(global().size(), 1u + 1 + 7 + 4 + 1 + 12 + 4 + 4 + 4);
    const int32_t speaker = person.getId();
    // The speaker is recorded by the id of the soldier's person and closes the event.
    EXPECT_EQ(global().substr(global().size() - 4), std::string(reinterpret_cast<const char*>(&speaker), 4));
}

TEST_F(InteractionTest, NothingAtAllForTheEmptyCases) {
    interaction.announce("", false);
    interaction.showMessage(true, "", -1, Ogre::Vector3::ZERO, 1.0f, {}, nullptr, false);
    interaction.showMessageToPlayer(true, "", 3, Ogre::Vector3::ZERO, {}, false);
    interaction.spawnWeapon(-1, Ogre::Vector3(1.0f, 0.0f, 1.0f), Ogre::Vector3::ZERO, 5, true, "", false);
    interaction.awardXp(nullptr, 5.0f, false);
    // An amount this close to zero counts as nothing, whichever its sign. The -0.5 further down is
    // recorded, so it is the size of the amount that matters and not the minus.
    interaction.awardRp(&soldier, 0.0000005f, false);
    interaction.awardXp(&soldier, -0.0000005f, false);
    interaction.detonateGrenade(nullptr, false);
    interaction.defuseGrenade(nullptr, &soldier, false);
    // Calls with a result must also report that nothing happened: 0 here and a null soldier from
    // the next one.
    EXPECT_EQ(interaction.performMelee(&soldier, Ogre::Vector3::ZERO, 0, false), 0);
    EXPECT_EQ(interaction.spawnSoldier(0, &person, Ogre::Vector3::ZERO, 0, false), nullptr);
    EXPECT_EQ(recordedSize(), 0u);

    interaction.awardRp(&soldier, -0.5f, false);
    std::string expected = bytes({35});
    const int32_t id = person.getId();
    expected.append(reinterpret_cast<const char*>(&id), 4);
    // -0.5 as a float, low byte first. With the code and the person's id the event has 9 bytes.
    expected += bytes({0, 0, 0, 0xBF});
    EXPECT_EQ(block(5, 5), expected);
}

TEST_F(InteractionTest, SyncIdsTakeTheCountersValueFirst) {
    // Read before the spawn, as the spawn takes its id from this counter. The event must carry
    // this very value, not the one after it.
    const int32_t next = game.getRegistry().getNextWeaponSyncUid();
    // A sync id of -1 asks for a new one from the counter.
    interaction.spawnWeapon(2, Ogre::Vector3(1.0f, 0.0f, 1.0f), Ogre::Vector3::ZERO, -1, true, "Ann", false);
    const std::string event =
        interaction.getBlockStream(game.getBlockGrid().getBlockIndexAt(Ogre::Vector3(1.0f, 0.0f, 1.0f))).str();
    ASSERT_EQ(event.size(), 1u + 1 + 12 + 12 + 4 + 1 + 4 + 3);
    int32_t recorded = 0;
    // Offset 26 skips the code, one more byte and two vectors of 12 bytes: 1 + 1 + 12 + 12.
    std::memcpy(&recorded, event.data() + 26, 4);
    EXPECT_EQ(recorded, next);
    EXPECT_EQ(event.substr(event.size() - 3), "Ann");

    // A given id is kept.
    interaction.clearStreams();
    interaction.createVehicle(0, Ogre::Vector3(1.0f, 0.0f, 1.0f), Ogre::Quaternion::IDENTITY, 0, 40, 41, true, false);
    const std::string vehicle =
        interaction.getBlockStream(game.getBlockGrid().getBlockIndexAt(Ogre::Vector3(1.0f, 0.0f, 1.0f))).str();
    ASSERT_EQ(vehicle.size(), 1u + 1 + 12 + 16 + 4 + 4 + 4 + 1);
    // Offset 34 skips the code, one byte, the position (12), the rotation (16) and one integer: 1
    // + 1 + 12 + 16 + 4. The 41 comes right after this field.
    std::memcpy(&recorded, vehicle.data() + 34, 4);
    EXPECT_EQ(recorded, 40);
}

TEST_F(InteractionTest, ReplayingAppliesWithApplyingOffAndRecordsNothing) {
    interaction.setApplying(false);
    // The true at the end marks a replay: it changes the game even with applying off, and is not
    // written again even with recording on.
    interaction.setGameTimer(30.0f, 1, false, true);
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 30.0f);
    EXPECT_EQ(recordedSize(), 0u);

    // A live call on a game that does not apply only records.
    interaction.setGameTimer(60.0f, 1, false, false);
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 30.0f);
    // The replay left the streams empty, so these 10 bytes are the live call's event alone.
    EXPECT_EQ(global().size(), 10u);

    // Recording off: a live call applies and writes nothing.
    interaction.clearStreams();
    interaction.setRecording(false);
    // Applying was turned off at the start of the test and must be on again for a live call to
    // reach the game.
    interaction.setApplying(true);
    interaction.setGameTimer(90.0f, 1, false, false);
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 90.0f);
    EXPECT_EQ(recordedSize(), 0u);
}

TEST_F(InteractionTest, EveryCodeRecordsItsFieldsWithNullReferences) {
    // Only the records: the fixture's soldier has no body to apply to, and a
    // local base change without a base stops the program.
    interaction.setApplying(false);
    const Ogre::Vector3 at(1.0f, 0.0f, 1.0f);
    const Ogre::Vector3 v = Ogre::Vector3::UNIT_Y;
    const Ogre::Quaternion q = Ogre::Quaternion::IDENTITY;
    // Pickups, settings, statistics and users are measured with their own writers, so the table's
    // lengths follow those formats and only the bytes around them are fixed numbers.
    PickupId pickup(&game);
    std::ostringstream pickupBytes;
    pickup.serialize(pickupBytes);
    const size_t p = pickupBytes.str().size();
    std::ostringstream settingsBytes;
    ServerSettings settings;
    settings.write(settingsBytes);
    UserStats stats(2, false, &game);
    std::ostringstream statsBytes;
    stats.writeStream(statsBytes);
    std::ostringstream usersBytes;
    game.writeUsers(usersBytes, GameTestAccess::userInitData(game)[2].faction_id);
    UserInitData user(true);
    Person* noPerson = nullptr;
    Character* c = &soldier;
    WorldBlock* b = game.getBlockGrid().getBlock(5, 5);

    struct Case {
        int code;
        size_t length;
        // Held as a function so that the loop can clear the streams first and then make the call.
        std::function<void()> call;
    };
    // Each length counts the code byte. An empty string or list costs the 4 bytes of its length
    // and a null reference 4 bytes: changeMap with four empty arguments gives 1 + 4 * 4 = 17,
    // announce("ab") gives 1 + 4 + 2 = 7. Rows without a target of their own use machine 2, block
    // (5, 5) or the position at, which are the places the loop looks in.
    const std::vector<Case> cases = {
        {0, 30, [&] { interaction.fireBullet(at, v, nullptr, 1, false); }},
        {1, 34, [&] { interaction.launchProjectile(at, v, nullptr, 1, -1, false); }},
        {2, 33, [&] { interaction.throwGrenade(nullptr, nullptr, at, v, false); }},
        {3, 21, [&] { interaction.requestCall(at, 0, nullptr, false); }},
        {5, 38, [&] { interaction.stabCharacter(c, at, v, nullptr, -1, true, false); }},
        {6, 27, [&] { interaction.shootCharacter(c, 0, v, nullptr, -1, true, false); }},
        {7, 31, [&] { interaction.blastCharacter(c, v, 1.0f, 2.0f, nullptr, 1, 2, false); }},
        {8, 21, [&] { interaction.runOverCharacter(c, v, nullptr, false); }},
        {9, 25, [&] { interaction.destroyStaticObject(nullptr, 1.0f, 2.0f, v, false); }},
        {10, 38, [&] { interaction.vehicleImpact(nullptr, at, 1, 2, 3, 4, nullptr, true, false); }},
        {11, 5, [&] { interaction.resupplyCharacter(c, false); }},
        {13, 29, [&] { interaction.createPerson(noPerson, b, at, -1, false); }},
        {14, 29, [&] { interaction.placeCharacter(nullptr, b, at, nullptr, false); }},
        {15, 35, [&] { interaction.spawnWeapon(1, at, v, 3, true, "", false); }},
        {16, 46, [&] { interaction.spawnVehicle(1, at, q, 0, 1, -1, -1, false); }},
        {17, 39, [&] { interaction.spawnGrenade(1, at, v, true, nullptr, -1, "", false); }},
        {18, 6, [&] { interaction.setBaseOwner(nullptr, -1, false); }},
        {19, 5, [&] { interaction.notifyBaseCombat(b, false); }},
        {20, 7, [&] { interaction.announce("ab", false); }},
        {21, 10, [&] { interaction.setUserCharacter(2, nullptr, true, false); }},
        {22, 17, [&] { interaction.chat(2, nullptr, "", 1, false); }},
        {23, 9, [&] { interaction.setBaseCountdown(nullptr, 3.0f, false); }},
        {24, 17, [&] { interaction.changeMap("", {}, "", {}, false); }},
        {25, 24, [&] { interaction.showMessage(false, "k", -1, Ogre::Vector3(-1, 0, 0), 1.0f, {}, nullptr, false); }},
        {26, 15, [&] { interaction.notify(false, "k", {}, "", false); }},
        {27, 4, [&] { interaction.setComms(1, true, false, false); }},
        {28, 10, [&] { interaction.replacePrimaryWeapon(c, 1, -1, false); }},
        {29, 9, [&] { interaction.awardXp(c, 2.0f, false); }},
        {30, 21, [&] { interaction.stunCharacter(c, v, nullptr, false); }},
        {31, 6, [&] { interaction.spendWeaponShield(c, 0, false); }},
        {32, 5 + p, [&] { interaction.pickUpToBackpack(c, pickup, false); }},
        {33, 7 + p, [&] { interaction.transferItems(c, pickup, 5, 1, false); }},
        {34, 10 + p, [&] { interaction.equipItem(c, pickup, 0, -1, false); }},
        {35, 9, [&] { interaction.awardRp(c, 2.0f, false); }},
        {36, 34, [&] { interaction.spawnCarryItem(1, at, v, "", -1, false); }},
        {37, 25, [&] { interaction.updatePlayerData(9, user, false); }},
        {38, 21, [&] { interaction.woundCharacter(c, v, nullptr, false); }},
        {39, 9, [&] { interaction.unwoundCharacter(c, nullptr, false); }},
        {40, 5 + p, [&] { interaction.consumeItems(c, pickup, false); }},
        {41, 5, [&] { interaction.removeVehicle(nullptr, false); }},
        {42, 6, [&] { interaction.setVehicleLocked(nullptr, true, false); }},
        {43, 13, [&] { interaction.spotVehicle(nullptr, nullptr, 1, false); }},
        {44, 1 + settingsBytes.str().size(), [&] { interaction.sendServerSettings(2, settings, false); }},
        {45, 2 + 2 * statsBytes.str().size(), [&] { interaction.sendUserStats(2, stats, stats, true, false); }},
        {46, 29, [&] { interaction.sendFactionResources(0, 0, 2, false); }},
        {47, 9, [&] { interaction.factionLost(1, 0, false); }},
        {48, 9, [&] { interaction.factionWon(1, 0, false); }},
        {49, 43, [&] { interaction.createVehicle(1, at, q, 0, -1, -1, false, false); }},
        {50, 9, [&] { interaction.sendMapMarkers(0, 2, false); }},
        {51, 34, [&] { interaction.spawnProjectile(1, at, v, nullptr, -1, false); }},
        {54, 10, [&] { interaction.takeOverVehicle(c, nullptr, true, false); }},
        {55, 6, [&] { interaction.killCharacter(nullptr, true, false); }},
        {56, 1, [&] { interaction.sendWorldSituation(2, false); }},
        {57, 9, [&] { interaction.addCustomStat(c, "", false); }},
        {58, 1 + usersBytes.str().size(), [&] { interaction.sendUsers(2, false); }},
        {59, 9, [&] { interaction.setVehicleHealth(nullptr, 1.0f, false); }},
        {60, 5, [&] { interaction.setMapViewOverlay("", false); }},
        {61, 25, [&] { interaction.setScoreEntry(1, {"", Ogre::ColourValue::White}, false); }},
        {62, 5, [&] { interaction.setScoreMaxText("", false); }},
        {63, 10, [&] { interaction.setGameTimer(1.0f, 0, true, false); }},
        {64, 21, [&] { interaction.createCall(at, 0, 1, false); }},
        {65, 9, [&] { interaction.characterSayPlain(c, "", false); }},
        {66, 6, [&] { interaction.setCampaignStatus("", false, false); }},
        {67, 6, [&] { interaction.setSoundtrack("", false, false); }},
        {68, 13, [&] { interaction.playSound("", -1, -1, false); }},
        {69, 13, [&] { interaction.characterSay(c, "", {}, false); }},
    };
    for (const Case& entry : cases) {
        interaction.clearStreams();
        entry.call();
        // The sum over the streams equals one event, so the event was written exactly once.
        EXPECT_EQ(recordedSize(), entry.length) << "code " << entry.code;
        // Joins the streams the rows can land in. Only one of them holds text after a call, so the
        // first byte of the whole is the code.
        std::string all = global() + interaction.getBlockStream(-1).str() + block(5, 5) +
                          interaction.getPeerStream(2).str() +
                          interaction.getBlockStream(game.getBlockGrid().getBlockIndexAt(at)).str();
        // Must come before the look at the first byte: indexing an empty string gives 0, which
        // would pass for the code of the first row.
        ASSERT_FALSE(all.empty()) << "code " << entry.code;
        // Goes through uint8_t because char may be signed.
        EXPECT_EQ(int(uint8_t(all[0])), entry.code) << "code " << entry.code;
    }
    // The grenade operations need a grenade; removal goes with its own
    // test, as it applies.
}

}  // namespace
