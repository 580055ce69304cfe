/*
 * Checks that a battle held by a server game reaches a mirroring client through byte streams. A
 * complete snapshot replaces the client's battle, while object updates amend it: kind 0 carries
 * soldiers, grenades, carry items and free weapons, kind 1 carries vehicles. Both sides are built
 * from the same content, so indexes and ids in the stream mean the same on each. Most tests fill
 * the server, pass its bytes to the client, then compare the client's objects by id or its own
 * snapshot byte for byte; the rest feed the readers cut, patched or mutated bytes.
 */
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const float SYNC_WORLD_SIZE = 1024.0f;
// The world is cut into 30 blocks a side, so a block is about 34.13 units wide. Expected positions
// and column and row pairs in the tests depend on this ratio.
const float SYNC_BLOCK_SIZE = SYNC_WORLD_SIZE / 30.0f;

// The lines logged so far, for failure messages.
std::string syncLog(const TestSupport::LogCapture& capture) {
    std::string text;
    for (const std::string& line : capture.lines())
        text += line + "\n";
    return text;
}

// Where two byte strings first differ, with the bytes around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    // After the loop this is the first unequal index, or the shorter length when one string is a
    // prefix of the other. Only strings of the same length and content therefore give "equal".
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "equal";
    auto hex = [at](const std::string& text) {
        std::string out;
        const char* digits = "0123456789abcdef";
        // The window runs from 8 bytes before the difference to 23 after it. The check on 8 keeps
        // the unsigned subtraction from wrapping: a difference at byte 3 starts the window at 0.
        for (size_t i = at > 8 ? at - 8 : 0; i < text.size() && i < at + 24; ++i) {
            out += digits[(uint8_t(text[i]) >> 4) & 15];
            out += digits[uint8_t(text[i]) & 15];
            // The bar replaces the space just before the first differing byte. A difference at
            // byte 0 has no byte before it, so no bar is printed.
            out += i + 1 == at ? '|' : ' ';
        }
        return out;
    };
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + ":\n  " + hex(a) + "\n  " + hex(b);
}

// Adding half a block moves from the block's corner to its middle: column 3, row 4 gives about
// (119.47, 0, 153.6). The height stays 0.
Ogre::Vector3 syncBlockCentre(int32_t column, int32_t row) {
    return Ogre::Vector3((float(column) + 0.5f) * SYNC_BLOCK_SIZE, 0.0f, (float(row) + 0.5f) * SYNC_BLOCK_SIZE);
}

// One side of a battle: two factions with soldier models, two weapons, a
// grenade, a carry item and a vehicle definition, two bases and the
// faction statistics. Server and client build the same content.
struct SyncSide {
    // Server and client run the same steps in the same order, so an index the server writes names
    // the matching definition on the client. Changing the order for one side only would break
    // that.
    SyncSide() {
        kit.addSoldierModel(game.getRegistry().getFaction(0));
        Faction* other = kit.addFaction(1);
        // The second faction's group gets its own copy of the character spec instead of sharing
        // the kit's pointer.
        other->getSoldierGroup(0)->setCharacterSpec(new CharacterSpec(*kit.spec));
        kit.addSoldierModel(other);
        rifle = kit.addWeapon("rifle");
        pistol = kit.addWeapon("pistol");
        kit.addGrenade("frag");
        kit.addCarryItem("case");
        VehicleSpec* spec = new VehicleSpec();
        TestSupport::VehicleKit::shape(*spec);
        spec->index = 0;
        spec->key = "jeep";
        // Owned by its faction, not by the base it stands in.
        spec->owner = 1;
        VehicleSlot driver;
        driver.type = VehicleSlot::DRIVER;
        spec->addSlot(driver);
        GameTestAccess::vehicleSpecs(game).push_back(spec);
        // The first base stands in block (3, 4), where buildBattle also puts the vehicle and most
        // loose objects; the second is far away in block (20, 20).
        game.createBase(syncBlockCentre(3, 4), Ogre::Vector3(20.0f, 0.0f, 20.0f), "north", "north", 0, true);
        game.createBase(syncBlockCentre(20, 20), Ogre::Vector3(20.0f, 0.0f, 20.0f), "south", "south", 1, true);
        // One entry for each of the two factions.
        GameTestAccess::factionStats(game).assign(2, UserStats(-1, false, &game));
    }
    ~SyncSide() {
        // Every user slot lets go of its soldier before the characters are deleted, so no slot is
        // left pointing at a freed one. The body runs before the kit member is destroyed, so the
        // game is still there to be called.
        for (size_t id = 0; id < game.getUserCharacters().size(); ++id)
            game.setUserCharacter(int32_t(id), nullptr);
        GameTestAccess::deleteCharacters(game);
    }

    // A soldier of the faction in play in the (active) block at the spot.
    Character* soldier(int32_t faction, int32_t column, int32_t row, const Ogre::Vector3& spot, bool armed,
                       int32_t weaponUid) {
        WorldBlock* block = game.getBlockGrid().getBlock(column, row);
        GameTestAccess::activateBlock(*block);
        // The person gets its faction and weapons first, because the character is then created
        // from it. An unarmed soldier keeps both slots empty and is given -1 as weapon id.
        Person* person = kit.makePerson(column, row);
        person->setFactionId(faction);
        if (armed) {
            person->setPrimaryWeapon(rifle->getIndex());
            person->setSecondaryWeapon(pistol->getIndex());
            person->setSecondaryWeaponAmount(1);
        }
        // The primary weapon takes weaponUid and the secondary the next number, so an armed
        // soldier uses up two ids: passing 10 takes 10 and 11.
        game.createCharacterForPerson(person, block, spot, weaponUid);
        // The new character is looked up through its person in the registry, which also shows that
        // it was registered.
        return game.getRegistry().findCharacterOfPerson(person);
    }

    // Writing also changes the game: it zeroes the vehicles' display offsets, so a snapshot is not
    // a pure read.
    std::string snapshot() {
        std::ostringstream out;
        game.writeCompleteSync(out);
        return out.str();
    }
    // Returns false for malformed bytes. The old battle is not kept in that case, so a caller that
    // needs known content must read a good snapshot again.
    bool readSnapshot(const std::string& bytes) {
        std::istringstream in(bytes);
        return game.readCompleteSync(in);
    }

    // The kit has to stay declared before the reference, since members are initialised in
    // declaration order and the reference binds to the game inside the kit.
    TestSupport::SoldierKit kit{SYNC_WORLD_SIZE};
    Game& game = kit.game;
    WeaponSpec* rifle = nullptr;
    WeaponSpec* pistol = nullptr;
};

// The fixture battle on the server and a mirroring client of the same
// content.
struct WorldSyncTest : ::testing::Test {
    // Only the client is put into slave mode; the server keeps the normal mode and remains the
    // source of all state.
    WorldSyncTest() { GameTestAccess::slaveMode(client.game) = true; }

    // Two soldiers with weapons (the first primary with id 0), one with both
    // slots empty, a vehicle, a grenade, a carry item, a free weapon, a
    // destroyed crate in an active block, two users, a score board and a
    // soundtrack.
    void buildBattle() {
        // The ids given here are kept apart on purpose: this soldier's weapons take 0 and 1, the
        // third soldier's take 10 and 11, and the free weapon takes 40. Id 0 matters because it is
        // a valid id, while -1 marks an empty slot.
        armed = server.soldier(0, 3, 4, syncBlockCentre(3, 4), true, 0);
        unarmed = server.soldier(1, 4, 4, syncBlockCentre(4, 4) + Ogre::Vector3(3.0f, 0.0f, 0.0f), false, -1);
        third = server.soldier(0, 3, 5, syncBlockCentre(3, 5), true, 10);
        vehicle = server.game.spawnVehicle(0, syncBlockCentre(3, 4) + Ogre::Vector3(8.0f, 0.0f, 0.0f), -1, 1, false,
                                           -1, -1, true);
        grenade = server.game.spawnGrenade(0, syncBlockCentre(3, 4) + Ogre::Vector3(2.0f, 0.0f, 2.0f),
                                           Ogre::Vector3::ZERO, true, nullptr, std::string(), -1);
        item = server.game.spawnCarryItem(0, syncBlockCentre(3, 4) + Ogre::Vector3(-2.0f, 0.0f, 2.0f),
                                          Ogre::Vector3::ZERO, "GUEST", -1);
        freeWeapon = server.game.spawnWeapon(1, syncBlockCentre(3, 4) + Ogre::Vector3(0.0f, 0.0f, -3.0f),
                                             Ogre::Vector3::ZERO, std::string(), 40);
        // Static object ids come from one counter in a program: the server's
        // block lists the client's crate, so both name it by the same id.
        crate = client.game.createCrate(syncBlockCentre(3, 4) + Ogre::Vector3(5.0f, 0.0f, 5.0f),
                                        Ogre::Quaternion::IDENTITY, "crate");
        client.game.getBlockGrid().getBlock(3, 4)->addStaticObject(crate);
        server.game.getBlockGrid().getBlock(3, 4)->addStaticObject(crate);
        crate->setDestroyed(true, 0.0f, Ogre::Vector3::UNIT_Y, false);

        // The three machines must exist before the entries are indexed. Slot 1 stays inactive and
        // without a soldier, so the user list has a gap between two active users.
        GameTestAccess::addMachines(server.game, 3);
        std::vector<UserInitData>& users = GameTestAccess::userInitData(server.game);
        users[0].setActive(true);
        users[0].name = "HOST";
        users[2].setActive(true);
        users[2].name = "GUEST";
        users[2].faction_id = 1;
        // Machine 0 controls the armed soldier and machine 2 the unarmed one, so updates written
        // for machine 0 are centred on block (3, 4).
        server.game.setUserControl(0, armed, true);
        server.game.setUserControl(2, unarmed, true);
        server.game.setScoreMaxText("Kills 999");
        GameTestAccess::scoreEntries(server.game).push_back({"Kills 12", Ogre::ColourValue(1.0f, 0.5f, 0.0f, 1.0f)});
        server.game.setMapViewOverlay("overlay.png");
        server.game.setGameTimer(42.0f, 1, false);
        GameTestAccess::soundtrack(server.game) = "march.ogg";
    }

    // Declared first, so it is listening before either side is built and until both are gone.
    TestSupport::LogCapture capture;
    // The client is declared before the server and is therefore destroyed after it. The server's
    // block lists a crate that the client's game created, so the server has to go first.
    SyncSide client;
    SyncSide server;
    // These point at the server's objects, apart from the crate, which the client created. The
    // client's copies are separate objects and have to be found by id.
    Character* armed = nullptr;
    Character* unarmed = nullptr;
    Character* third = nullptr;
    Vehicle* vehicle = nullptr;
    Grenade* grenade = nullptr;
    CarryItem* item = nullptr;
    Weapon* freeWeapon = nullptr;
    StaticObject* crate = nullptr;
};

TEST_F(WorldSyncTest, SnapshotReadOnTheClientIsWrittenBackByteForByte) {
    buildBattle();
    const std::string bytes = server.snapshot();
    ASSERT_TRUE(client.readSnapshot(bytes)) << syncLog(capture);
    // The client writes its own snapshot after reading, so a field that is lost, reordered or
    // altered on the way shows up as a byte difference.
    EXPECT_EQ(firstDifference(client.snapshot(), bytes), "equal");

    Game& game = client.game;
    ASSERT_EQ(game.getRegistry().getCharacters().size(), 3u);
    // From here on the client's objects are checked directly, since equal bytes alone do not show
    // which objects the client's pointers lead to.
    const Character* first = game.getRegistry().findCharacterByPersonId(armed->getPersonId());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getPrimaryWeapon(), nullptr);
    EXPECT_EQ(first->getPrimaryWeapon()->getId(), 0);
    // The spec must be the client's own rifle definition, found from the index in the stream, and
    // not the server's object.
    EXPECT_EQ(first->getPrimaryWeapon()->getSpec(), client.rifle);
    EXPECT_EQ(first->getSecondaryWeapon()->getSpec(), client.pistol);
    EXPECT_EQ(first->getWorldBlock(), game.getBlockGrid().getBlock(3, 4));
    const Character* second = game.getRegistry().findCharacterByPersonId(unarmed->getPersonId());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPrimaryWeapon(), nullptr);
    EXPECT_EQ(second->getSecondaryWeapon(), nullptr);
    EXPECT_EQ(second->getFactionId(), 1);
    ASSERT_EQ(game.getRegistry().getVehicles().size(), 1u);
    EXPECT_EQ(game.getRegistry().getVehicles()[0]->getId(), vehicle->getId());
    EXPECT_EQ(game.getRegistry().getVehicles()[0]->getPosition(), vehicle->getPosition());
    ASSERT_NE(game.getRegistry().findGrenadeBySyncUid(grenade->getId()), nullptr);
    ASSERT_NE(game.getRegistry().findCarryItem(item->getId()), nullptr);
    ASSERT_NE(game.getRegistry().findWeaponBySyncUid(40), nullptr);
    // The two armed soldiers hold four weapons between them. Only the one spawned on the ground
    // counts as free.
    EXPECT_EQ(game.getRegistry().getFreeWeapons().size(), 1u);
    EXPECT_FALSE(crate->isIntact());
    // User 2's slot must lead to the very copy found by person id, not to a second character for
    // the same soldier.
    EXPECT_EQ(game.getUserCharacters()[2], second);
    EXPECT_EQ(game.getScoreEntries().size(), 1u);
    EXPECT_EQ(game.getMapViewOverlay(), "overlay.png");
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 42.0f);
    // The soundtrack plays as a replayed event: nothing is recorded.
    EXPECT_EQ(GameTestAccess::soundtrack(game), "march.ogg");
    EXPECT_TRUE(client.kit.interaction->getGlobalStream().str().empty());
}

TEST_F(WorldSyncTest, EmptyBattleStillCarriesBasesFactionsAndUsers) {
    // The expected bytes are put together by hand in stream order. Bases, factions and users are
    // written by the game's own writers, so this test fixes the order and framing of the sections
    // rather than the layout inside those three.
    std::ostringstream expected;
    writeFloat(expected, server.game.getDayAngle());
    for (const GovernArea* base : server.game.getRegistry().getGovernAreas())
        base->writeState(expected);
    // Six empty object sections, each no more than a zero count. The first of them is the
    // character count.
    for (int32_t section = 0; section < 6; ++section)
        writeInt32(expected, 0);
    for (const auto& entry : server.game.getRegistry().getFactions())
        entry.second->writeState(expected);
    server.game.writeUsers(expected, -1);
    // Nothing from buildBattle has been set, so the remaining fields carry their unset values:
    // empty strings, a zero count, -1 for the timer and false.
    writeString(expected, std::string(), true);
    writeString(expected, std::string(), true);
    writeUInt32(expected, 0);
    writeFloat(expected, -1.0f);
    writeInt32(expected, server.game.getWinnerFactionId());
    writeBool(expected, false);
    writeString(expected, std::string(), true);
    const std::string bytes = server.snapshot();
    EXPECT_EQ(firstDifference(bytes, expected.str()), "equal");
    ASSERT_TRUE(client.readSnapshot(bytes));
    EXPECT_EQ(firstDifference(client.snapshot(), bytes), "equal");
    EXPECT_TRUE(GameTestAccess::soundtrack(client.game).empty());
}

TEST_F(WorldSyncTest, WeaponSlotsCarryAnIdAndAStateOrMinusOne) {
    buildBattle();
    std::ostringstream empty;
    server.game.writeCharacter(empty, unarmed);
    std::ostringstream expected;
    // An empty slot is a bare -1 with no weapon state after it. The order is person, primary slot,
    // secondary slot, then the character's own state.
    unarmed->getPerson()->serialize(expected);
    writeInt32(expected, -1);
    writeInt32(expected, -1);
    unarmed->writeState(expected);
    EXPECT_EQ(empty.str(), expected.str());

    std::ostringstream withWeapons;
    server.game.writeCharacter(withWeapons, armed);
    std::ostringstream expectedArmed;
    armed->getPerson()->serialize(expectedArmed);
    // The literal 0 checks that a weapon with id 0 is written as present. Treating 0 as "no
    // weapon" would drop its state and shift everything that follows.
    writeInt32(expectedArmed, 0);
    armed->getPrimaryWeapon()->write(expectedArmed);
    writeInt32(expectedArmed, armed->getSecondaryWeapon()->getId());
    armed->getSecondaryWeapon()->write(expectedArmed);
    armed->writeState(expectedArmed);
    EXPECT_EQ(withWeapons.str(), expectedArmed.str());
}

TEST_F(WorldSyncTest, WritingZeroesTheVehiclesDisplayOffsets) {
    buildBattle();
    vehicle->setDisplayOffset(Ogre::Vector3(1.0f, 2.0f, 3.0f));
    vehicle->setDisplayRotation(Ogre::Quaternion(Ogre::Radian(0.5f), Ogre::Vector3::UNIT_Y));
    // The returned bytes are not needed; the call is made for its effect on the vehicle.
    server.snapshot();
    EXPECT_EQ(vehicle->getDisplayOffset(), Ogre::Vector3::ZERO);
    EXPECT_EQ(vehicle->getDisplayRotation(), Ogre::Quaternion::IDENTITY);
}

TEST_F(WorldSyncTest, SecondSnapshotReusesThePooledSoldiers) {
    buildBattle();
    const std::string bytes = server.snapshot();
    ASSERT_TRUE(client.readSnapshot(bytes));
    // Pointers are collected in sets because only the identity of the characters matters, not
    // their order in the registry.
    const std::set<Character*> first(client.game.getRegistry().getCharacters().begin(),
                                     client.game.getRegistry().getCharacters().end());
    ASSERT_TRUE(client.readSnapshot(bytes));
    const std::set<Character*> second(client.game.getRegistry().getCharacters().begin(),
                                      client.game.getRegistry().getCharacters().end());
    // Equal sets mean that the second read took the same three objects back into use instead of
    // allocating new ones. The person count must also stay at 3 and not grow to 6.
    EXPECT_EQ(second, first);
    EXPECT_EQ(client.game.getRegistry().getPersons().size(), 3u);
    EXPECT_EQ(firstDifference(client.snapshot(), bytes), "equal");
}

TEST_F(WorldSyncTest, UnknownStaticObjectIdConsumesItsByte) {
    std::ostringstream out;
    writeInt32(out, 987654);
    writeUInt8(out, 0);
    // A marker after the record shows where reading stopped. Were the state byte left unread, the
    // next integer would start one byte early and come out as 77 * 256 = 19712.
    writeInt32(out, 77);
    std::istringstream in(out.str());
    EXPECT_TRUE(client.game.readStaticObjectState(in));
    int32_t next = 0;
    readInt32(in, next, false);
    EXPECT_EQ(next, 77);
}

TEST_F(WorldSyncTest, MalformedSnapshotsFailWithoutStoppingTheClient) {
    buildBattle();
    const std::string bytes = server.snapshot();
    // Each cut of a valid snapshot is refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(client.readSnapshot(bytes.substr(0, cut))) << cut;
    ASSERT_TRUE(client.readSnapshot(bytes));

    // A character count beyond the bytes left.
    std::ostringstream huge;
    writeFloat(huge, 0.0f);
    for (const GovernArea* base : server.game.getRegistry().getGovernAreas())
        base->writeState(huge);
    // The count claims 2147483647 characters with no bytes behind it, directly after the day angle
    // and the bases.
    writeInt32(huge, 0x7FFFFFFF);
    EXPECT_FALSE(client.readSnapshot(huge.str()));
    // The client held three characters from the good snapshot, so an empty list shows that a
    // failed read does not leave the old battle standing.
    EXPECT_TRUE(client.game.getRegistry().getCharacters().empty());
}

TEST_F(WorldSyncTest, UnreadableObjectsAreRefused) {
    // One refused object: its bytes, the client reader to call, and a piece of the log line that
    // must appear.
    struct Case {
        const char* name;
        std::string bytes;
        std::function<bool(std::istream&)> reader;
        const char* logLine;
    };
    std::ostringstream grenadeSpec;
    // Index 9 lies far above the single grenade that each side adds, and the same goes for the
    // carry item below.
    writeIndexByte(grenadeSpec, 9);
    writeInt32(grenadeSpec, 5);
    std::ostringstream carrySpec;
    writeIndexByte(carrySpec, 9);
    writeInt32(carrySpec, 5);
    std::ostringstream negativeWeapon;
    // The index is valid here, so the refusal can only come from the id: a free weapon needs a
    // real one, unlike an empty weapon slot.
    writeIndexByte(negativeWeapon, 0);
    writeInt32(negativeWeapon, -1);
    std::ostringstream vehicleSpec;
    writeIndexByte(vehicleSpec, 4);
    writeInt32(vehicleSpec, 3);
    writeInt32(vehicleSpec, -1);
    writeBool(vehicleSpec, false);
    // A person whose block lies outside the grid.
    Person* outside = server.kit.makePerson();
    outside->setWorldBlock(nullptr);
    std::ostringstream person;
    outside->serialize(person);
    // Each record is padded with 64 zero bytes, so the reader has plenty to read and must fail on
    // the bad value and not on the end of the stream.
    const Case cases[] = {
        {"grenade", grenadeSpec.str() + std::string(64, '\0'), [this](std::istream& in) { return client.game.readGrenade(in); }, "invalid grenade specification"},
        {"carry item", carrySpec.str() + std::string(64, '\0'), [this](std::istream& in) { return client.game.readCarryItem(in); }, "invalid item specification"},
        {"free weapon", negativeWeapon.str() + std::string(64, '\0'), [this](std::istream& in) { return client.game.readFreeWeapon(in); }, "without an id"},
        {"vehicle", vehicleSpec.str() + std::string(64, '\0'), [this](std::istream& in) { return client.game.readVehicle(in); }, "invalid specification index"},
        {"character", person.str() + std::string(64, '\0'), [this](std::istream& in) { return client.game.readCharacter(in); }, "CHECK, invalid worldblock while unserializing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        EXPECT_FALSE(c.reader(in));
        // The capture keeps the lines of earlier cases, so each case looks for a text of its own;
        // a shared text could be matched by an earlier refusal.
        EXPECT_TRUE(capture.containsText(c.logLine)) << syncLog(capture);
    }
    // A refused object must not stay behind half built. The character case matters most, as its
    // person is read before the character can be made.
    EXPECT_TRUE(client.game.getRegistry().getPersons().empty());
    EXPECT_TRUE(client.game.getRegistry().getCharacters().empty());
    EXPECT_TRUE(client.game.getRegistry().getGrenades().empty());
    EXPECT_TRUE(client.game.getRegistry().getFreeWeapons().empty());
}

namespace {

// The bytes with every little-endian copy of one id replaced by another.
std::string withIdReplaced(std::string bytes, int32_t from, int32_t to) {
    std::ostringstream fromBytes;
    writeInt32(fromBytes, from);
    std::ostringstream toBytes;
    writeInt32(toBytes, to);
    // The search goes on after the four replaced bytes, so a replacement equal to the searched id
    // cannot loop for ever. Matches are found at any byte offset, not only where an id really
    // begins.
    for (size_t at = bytes.find(fromBytes.str()); at != std::string::npos; at = bytes.find(fromBytes.str(), at + 4))
        bytes.replace(at, 4, toBytes.str());
    return bytes;
}

// Marks the ids the server numbers, for the cases to replace: the soldier's
// two weapons, the vehicle and the free weapon take it and the next three.
const int32_t SYNC_ID_MARK = 0x0BADC0DE;

}  // namespace

TEST_F(WorldSyncTest, IdsAtTheEndsOfTheRangeNeverCarryTheClientsCountersPastIt) {
    armed = server.soldier(0, 3, 4, syncBlockCentre(3, 4), true, SYNC_ID_MARK);
    vehicle = server.game.spawnVehicle(0, syncBlockCentre(3, 4) + Ogre::Vector3(8.0f, 0.0f, 0.0f), -1, 1, false,
                                       SYNC_ID_MARK + 2, -1, true);
    freeWeapon = server.game.spawnWeapon(1, syncBlockCentre(3, 4) + Ogre::Vector3(0.0f, 0.0f, -3.0f),
                                         Ogre::Vector3::ZERO, std::string(), SYNC_ID_MARK + 3);
    GameTestAccess::addMachines(server.game, 1);
    GameTestAccess::userInitData(server.game)[0].setActive(true);
    // Machine 0 needs a soldier before the updates are written, because a machine without one gets
    // no update.
    server.game.setUserCharacter(0, armed);
    const std::string snapshot = server.snapshot();
    std::ostringstream objects;
    ASSERT_TRUE(server.game.writeObjectUpdate(objects, 0, 0));
    std::ostringstream vehicles;
    ASSERT_TRUE(server.game.writeObjectUpdate(vehicles, 0, 1));

    // An id to patch in, and whether the client must accept it and read it back.
    struct Case {
        int32_t id;
        bool readBack;
    };
    const Case cases[] = {
        {LARGEST_SYNC_ID, true}, {INT32_MAX - 1, false}, {INT32_MAX, false}, {-1, false}, {INT32_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ObjectIds& clientIds = client.game.getRegistry().getIds();
        // The counters start afresh for each case; otherwise a high value left by the largest id
        // would fail the cases after it.
        clientIds.weapons.reset();
        clientIds.vehicles.reset();
        // The client numbers only a few objects after the id.
        const int32_t bound = c.readBack ? LARGEST_SYNC_ID + 100 : 100;
        auto patched = [&c](std::string bytes) {
            // All four marks become the same id, so the client also meets duplicates: both held
            // weapons and the free weapon arrive with one number.
            for (int32_t offset = 0; offset < 4; ++offset)
                bytes = withIdReplaced(bytes, SYNC_ID_MARK + offset, c.id);
            return bytes;
        };
        // A snapshot read afresh, then the updates over the server's own one.
        const std::string bytes = patched(snapshot);
        const bool read = client.readSnapshot(bytes);
        auto primaryId = [this]() {
            const Character* mirrored = client.game.getRegistry().findCharacterByPersonId(armed->getPersonId());
            const Weapon* weapon = mirrored ? mirrored->getPrimaryWeapon() : nullptr;
            // A missing character or weapon gives -1. This is only compared in cases whose id is
            // to be read back, and -1 is not one of them.
            return weapon ? weapon->getId() : -1;
        };
        // For an id outside the range the result of the read is left open; only the counters are
        // checked.
        if (c.readBack) {
            ASSERT_TRUE(read) << syncLog(capture);
            EXPECT_EQ(primaryId(), c.id);
            ASSERT_NE(client.game.getRegistry().findVehicle(c.id), nullptr);
        }
        EXPECT_LT(clientIds.weapons.peek(), bound);
        EXPECT_LT(clientIds.vehicles.peek(), bound);
        // The unpatched snapshot gives the client the server's real objects again, so the patched
        // updates meet known soldiers and vehicles with different ids.
        ASSERT_TRUE(client.readSnapshot(snapshot)) << syncLog(capture);
        // The server's own ids were taken in between.
        const int32_t updateBound = c.readBack ? bound : SYNC_ID_MARK + 100;
        std::istringstream objectsIn(patched(objects.str()));
        const bool objectsRead = client.game.readObjectUpdate(objectsIn, 0, false);
        std::istringstream vehiclesIn(patched(vehicles.str()));
        const bool vehiclesRead = client.game.readObjectUpdate(vehiclesIn, 1, false);
        if (c.readBack) {
            EXPECT_TRUE(objectsRead);
            EXPECT_TRUE(vehiclesRead);
            EXPECT_EQ(primaryId(), c.id);
        }
        EXPECT_LT(clientIds.weapons.peek(), updateBound);
        EXPECT_LT(clientIds.vehicles.peek(), updateBound);
    }
}

TEST(WorldSyncFuzz, MutatedSnapshotsAndUpdatesNeverStopTheClient) {
    TestSupport::LogCapture capture;
    SyncSide client;
    SyncSide server;
    // This test does not use the fixture, so the client has to be made a mirror by hand.
    GameTestAccess::slaveMode(client.game) = true;
    Character* soldier = server.soldier(0, 3, 4, syncBlockCentre(3, 4), true, 0);
    server.soldier(1, 4, 4, syncBlockCentre(4, 4), false, -1);
    server.game.spawnVehicle(0, syncBlockCentre(3, 4) + Ogre::Vector3(8.0f, 0.0f, 0.0f), -1, 1, false, -1, -1, true);
    server.game.spawnGrenade(0, syncBlockCentre(3, 4), Ogre::Vector3::ZERO, true, nullptr, std::string(), -1);
    server.game.spawnCarryItem(0, syncBlockCentre(3, 4), Ogre::Vector3::ZERO, std::string(), -1);
    server.game.spawnWeapon(0, syncBlockCentre(3, 4), Ogre::Vector3::ZERO, std::string(), 30);
    GameTestAccess::addMachines(server.game, 2);
    GameTestAccess::userInitData(server.game)[1].setActive(true);
    // The soldier belongs to machine 1, and both updates below are written for that machine.
    server.game.setUserCharacter(1, soldier);
    const std::string snapshot = server.snapshot();
    std::ostringstream objects;
    ASSERT_TRUE(server.game.writeObjectUpdate(objects, 1, 0));
    std::ostringstream vehicles;
    ASSERT_TRUE(server.game.writeObjectUpdate(vehicles, 1, 1));

    TestSupport::fuzzBytes({snapshot}, 67, 1000, [&](const std::string& bytes) {
        client.readSnapshot(bytes);
        // However the bytes are mutated, the characters may not outnumber the persons by more than
        // two. A failed ASSERT in a lambda leaves only that call, not the whole test.
        ASSERT_LE(client.game.getRegistry().getCharacters().size(), 2u + client.game.getRegistry().getPersons().size());
    });
    // The mutated snapshots leave the client in an unknown state. A good one restores the objects
    // that the mutated updates are then applied to.
    ASSERT_TRUE(client.readSnapshot(snapshot));
    TestSupport::fuzzBytes({objects.str()}, 68, 1000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        // The result is ignored, as mutated bytes may still be valid. The test only asks that the
        // client survives reading them.
        client.game.readObjectUpdate(in, 0, false);
    });
    TestSupport::fuzzBytes({vehicles.str()}, 69, 1000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        client.game.readObjectUpdate(in, 1, false);
    });
}

// The server's update of the kind for machine 0 (the armed soldier's user),
// read by the client.
bool passUpdate(WorldSyncTest& test, int32_t kind) {
    std::ostringstream out;
    // False can mean that the server had nothing to write or that the client refused the bytes.
    // The kind is handed to the writer and the reader alike and must match.
    if (!test.server.game.writeObjectUpdate(out, 0, kind))
        return false;
    std::istringstream in(out.str());
    return test.client.game.readObjectUpdate(in, kind, false);
}

bool listsCharacter(const std::vector<Character*>& list, const Character* character) {
    return std::find(list.begin(), list.end(), character) != list.end();
}

TEST_F(WorldSyncTest, UpdateListsEveryCharacterNearUpToSevenThenOnlyThoseAhead) {
    Game& game = server.game;
    Character* user = server.soldier(0, 10, 10, Ogre::Vector3(360.0f, 0.0f, 360.0f), false, -1);
    // The expected positions assume that the soldier looks along X, which puts the point ahead 15
    // units in front of him.
    ASSERT_EQ(user->getAimDirection(), Ogre::Vector3::UNIT_X);
    // The point ahead lies at (375, 360).
    auto place = [&](const Ogre::Vector3& spot) {
        WorldBlock* block = game.getBlockGrid().getBlockAt(spot);
        int32_t column = 0;
        int32_t row = 0;
        block->getGridIndex(column, row);
        Character* character = server.soldier(1, column, row, spot, false, -1);
        // The position is set again after creation because the outcome below turns on a single
        // unit, so the soldier must stand exactly on the spot.
        character->setPosition(spot);
        return character;
    };
    // Seen from the point ahead this lies at (60, 41), one unit too far along Z to count as ahead.
    Character* far = place(Ogre::Vector3(435.0f, 0.0f, 401.0f));
    for (int32_t i = 0; i < 5; ++i)
        place(Ogre::Vector3(350.0f + float(i), 0.0f, 350.0f));
    std::vector<Character*> listed;
    game.gatherUpdateCharacters(user, listed);
    // The user, the far soldier and the five behind him make exactly seven, so nobody is filtered
    // out yet.
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_TRUE(listsCharacter(listed, far));

    // At (60, 40) from the point ahead this one is just inside. It raises the number above seven,
    // which brings in the narrower choice.
    Character* edge = place(Ogre::Vector3(435.0f, 0.0f, 400.0f));
    Character* outside = place(syncBlockCentre(13, 10));
    game.gatherUpdateCharacters(user, listed);
    // The seven are now the user, the five close by and the edge soldier. The same vector is
    // passed again, so the far soldier's absence also shows that old entries are cleared.
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_TRUE(listsCharacter(listed, user));
    EXPECT_TRUE(listsCharacter(listed, edge));
    EXPECT_FALSE(listsCharacter(listed, far));
    EXPECT_FALSE(listsCharacter(listed, outside));

    // Without simulation every character counts.
    GameTestAccess::noSimulation(game) = true;
    game.gatherUpdateCharacters(user, listed);
    EXPECT_EQ(listed.size(), game.getRegistry().getCharacters().size());
}

TEST_F(WorldSyncTest, UpdateListsActiveVehiclesAndDestructiblesOfActiveNeighbours) {
    Game& game = server.game;
    const WorldBlock* block = game.getBlockGrid().getBlock(10, 10);
    const Ogre::Vector3 centre = block->getCenter();
    // Three block widths, 102.4 units, measured from the centre of the block.
    const float reach = SYNC_WORLD_SIZE / 30.0f * 3.0f;
    // Placed 101.4 units away on both axes, about 143.4 in a straight line. Being listed shows
    // that the reach is a square around the block and not a circle.
    Vehicle* corner = game.spawnVehicle(0, centre + Ogre::Vector3(reach - 1.0f, 0.0f, reach - 1.0f), -1, 1, false,
                                        -1, -1, true);
    Vehicle* beyond = game.spawnVehicle(0, centre + Ogre::Vector3(reach + 1.0f, 0.0f, 0.0f), -1, 1, false, -1, -1,
                                        true);
    Vehicle* parked = game.spawnVehicle(0, centre, -1, 1, false, -1, -1, true);
    // This vehicle stands right at the centre, so only its inactive state can keep it out of the
    // list.
    parked->setActive(false);
    corner->setActive(true);
    beyond->setActive(true);
    std::vector<Vehicle*> vehicles;
    game.gatherUpdateVehicles(block, vehicles);
    EXPECT_EQ(vehicles, std::vector<Vehicle*>{corner});
    GameTestAccess::noSimulation(game) = true;
    game.gatherUpdateVehicles(block, vehicles);
    // Without simulation neither distance nor activity counts, so the parked and the distant
    // vehicle are listed too.
    EXPECT_EQ(vehicles.size(), 3u);

    // Destructible objects of active blocks among the 3 by 3 around.
    struct Placed {
        int32_t column;
        int32_t row;
        bool active;
        bool destructible;
        bool listed;
    } cases[] = {
        {11, 11, true, true, true}, {9, 10, false, true, false}, {12, 10, true, true, false},
        {10, 9, true, false, false}, {10, 10, true, true, true},
    };
    std::vector<StaticObject*> expected;
    for (const Placed& c : cases) {
        WorldBlock* at = game.getBlockGrid().getBlock(c.column, c.row);
        if (c.active)
            GameTestAccess::activateBlock(*at);
        StaticObject* crate = game.createCrate(at->getCenter(), Ogre::Quaternion::IDENTITY, "crate");
        crate->setDestructible(c.destructible);
        at->addStaticObject(crate);
        if (c.listed)
            expected.insert(c.row == 10 ? expected.begin() : expected.end(), crate);
    }
    std::vector<StaticObject*> statics;
    game.gatherDestructibleStaticObjectsNearBlock(block, statics);
    EXPECT_EQ(statics, expected);
}

TEST_F(WorldSyncTest, UpdateDropsWhatTheServerNoLongerLists) {
    buildBattle();
    ASSERT_TRUE(client.readSnapshot(server.snapshot()));
    Game& game = server.game;
    // The person and the item's id are fetched before the removals, as the objects they come from
    // must not be used afterwards.
    Person* gone = third->getPerson();
    const int32_t itemId = item->getId();
    game.removeCharacter(third);
    game.getRegistry().deletePerson(gone);
    game.removeGrenade(grenade);
    game.removeCarryItem(item);
    // The weapon leaves the game before it is deleted, so no list still points at it.
    game.removeWeapon(freeWeapon);
    delete freeWeapon;
    ASSERT_TRUE(passUpdate(*this, 0)) << syncLog(capture);
    EXPECT_EQ(client.game.getRegistry().getCharacters().size(), 2u);
    EXPECT_EQ(client.game.getRegistry().getPersons().size(), 2u);
    // The dropped soldier was of faction 0 and moves to that faction's removed characters, the
    // objects kept for later use.
    EXPECT_EQ(client.game.getRegistry().getRemovedCharacters().at(0).size(), 1u);
    EXPECT_TRUE(client.game.getRegistry().getGrenades().empty());
    EXPECT_TRUE(client.game.getRegistry().getFreeWeapons().empty());
    EXPECT_EQ(client.game.getRegistry().findCarryItem(itemId), nullptr);

    // Vehicles: an update without them switches every one off.
    vehicle->setActive(false);
    ASSERT_TRUE(passUpdate(*this, 1));
    EXPECT_FALSE(client.game.getRegistry().getVehicles()[0]->isActive());
    vehicle->setActive(true);
    ASSERT_TRUE(passUpdate(*this, 1));
    EXPECT_TRUE(client.game.getRegistry().getVehicles()[0]->isActive());
}

TEST_F(WorldSyncTest, UpdateCreatesWhatTheClientLacksAndWritesBackTheSame) {
    buildBattle();
    ASSERT_TRUE(client.readSnapshot(server.snapshot()));
    // Known objects again, and new ones with the server's ids.
    Character* newcomer = server.soldier(1, 3, 4, syncBlockCentre(3, 4) + Ogre::Vector3(1.0f, 0.0f, 1.0f), true, 20);
    Grenade* thrown = server.game.spawnGrenade(0, syncBlockCentre(3, 4), Ogre::Vector3::ZERO, true, nullptr,
                                               std::string(), -1);
    ASSERT_TRUE(passUpdate(*this, 0)) << syncLog(capture);
    ASSERT_NE(client.game.getRegistry().findCharacterByPersonId(newcomer->getPersonId()), nullptr);
    EXPECT_NE(client.game.getRegistry().findGrenadeBySyncUid(thrown->getId()), nullptr);
    // Three known soldiers and the newcomer: known ones must be matched by id and not created a
    // second time.
    EXPECT_EQ(client.game.getRegistry().getCharacters().size(), 4u);
    EXPECT_EQ(client.game.getRegistry().findCharacterByPersonId(newcomer->getPersonId())->getPrimaryWeapon()->getId(),
              20);
}

TEST_F(WorldSyncTest, DeadCharacterTravelsAsItsIdsAndDiesOnceOnTheClient) {
    buildBattle();
    ASSERT_TRUE(client.readSnapshot(server.snapshot()));
    unarmed->getPerson()->setDead(true);
    std::ostringstream form;
    server.game.writeCharacterUpdate(form, unarmed);
    std::ostringstream expected;
    // A dead character is sent as its person's id twice and a true flag. No position, weapons or
    // other state follows.
    writeInt32(expected, unarmed->getPersonId());
    writeInt32(expected, unarmed->getPersonId());
    writeBool(expected, true);
    EXPECT_EQ(form.str(), expected.str());

    Character* copy = client.game.getRegistry().findCharacterByPersonId(unarmed->getPersonId());
    ASSERT_NE(copy, nullptr);
    // The copy must be alive beforehand, or the last check would prove nothing.
    ASSERT_FALSE(copy->isDead());
    std::istringstream in(form.str());
    Character* read = nullptr;
    ASSERT_TRUE(client.game.readCharacterUpdate(in, false, read));
    // The reader hands back the character it found by id, so no new one is made just to be
    // declared dead.
    EXPECT_EQ(read, copy);
    EXPECT_TRUE(copy->isDead());
}

TEST_F(WorldSyncTest, LocalSoldierKeepsItsPredictionInSyncAndTakesTheServersOutOfSync) {
    buildBattle();
    ASSERT_TRUE(client.readSnapshot(server.snapshot()));
    Character* local = client.game.getRegistry().findCharacterByPersonId(armed->getPersonId());
    // The rest depends on this soldier being steered by the client itself, since other soldiers do
    // not keep a prediction of their own.
    ASSERT_TRUE(client.game.isLocalUserCharacter(local));
    ASSERT_NE(local->getSecondaryWeapon(), nullptr);
    // The server's soldier lost his pistol.
    Weapon* pistol = armed->getSecondaryWeapon();
    // The slot is emptied before the weapon is deleted, so the soldier never holds a freed
    // pointer.
    armed->setSecondaryWeapon(nullptr);
    delete pistol;

    // In sync: the reported empty slot is not applied.
    ASSERT_TRUE(passUpdate(*this, 0)) << syncLog(capture);
    EXPECT_NE(local->getSecondaryWeapon(), nullptr);
    EXPECT_TRUE(client.kit.hud.messages.empty());

    // Out of sync: the server's state is applied and the controls stop.
    server.game.messageSuppressionTimer = -1.0f;
    client.game.messageSuppressionTimer = -1.0f;
    // Ten units of difference between the server's position and the client's is enough to count as
    // out of sync.
    armed->setPosition(armed->getPosition() + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(passUpdate(*this, 0)) << syncLog(capture);
    // The empty slot that was ignored while in sync is now taken over along with the position.
    EXPECT_EQ(local->getSecondaryWeapon(), nullptr);
    EXPECT_EQ(local->getPosition(), armed->getPosition());
    ASSERT_EQ(client.kit.hud.messages.size(), 1u);
    // A reverse search limited to position 0 tests for a prefix, so text after the round trip time
    // is left open.
    EXPECT_EQ(client.kit.hud.messages[0].rfind("OUT OF SYNC - RESYNCING! RTT: 0ms", 0), 0u);
    EXPECT_FALSE(local->getController()->isApplying());
    EXPECT_FALSE(local->getController()->isRecording());
}

TEST_F(WorldSyncTest, MachineWithoutSoldierGetsNoUpdate) {
    buildBattle();
    // Machine 1 exists but has no soldier, 5 lies past the three machines, and -1 lies below the
    // range. In each case nothing at all may be written, not even a partial header.
    for (int32_t machineId : {1, 5, -1}) {
        std::ostringstream out;
        EXPECT_FALSE(server.game.writeObjectUpdate(out, machineId, 0));
        EXPECT_TRUE(out.str().empty());
    }
}

}  // namespace
