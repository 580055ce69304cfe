/*
 * Tests what create_instance commands turn into, by reading what the interaction records rather
 * than by spawning anything. run() clears the earlier records, parses the text and hands it to a
 * new command handler. The result then appears in the interaction's grenade and weapon lists, in
 * the byte stream of the block at the position or, for calls, in the global stream. The streams
 * have to be read field by field in the order they were written. Classes, types and factions that
 * createInstance cannot resolve show up in the captured log instead.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "definitions/DefinitionWords.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "network/Interaction.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A soldier kit over flat ground at 0 on a world of 4000 with a grenade
// "frag", a rifle, a vehicle "jeep", a call "strike", machines 0 to 2 and
// machine 1 a player "Ann" with a soldier.
struct InstanceCreation : ::testing::Test {
    InstanceCreation() {
        kit.addGrenade("frag");
        kit.addWeapon("rifle");
        VehicleSpec* jeep = new VehicleSpec();
        jeep->key = "jeep";
        GameTestAccess::vehicleSpecs(kit.game).push_back(jeep);
        call.key = "strike";
        GameTestAccess::callSpecs(kit.game).push_back(&call);
        GameTestAccess::addMachines(kit.game, 3);
        UserInitData& ann = GameTestAccess::userInitData(kit.game)[1];
        ann.setActive(true);
        ann.name = "Ann";
        ann.platform_id = 7;
        player = kit.makeSoldier();
        // The player id is the index of the machine's record and of the soldier's slot in
        // userCharacters, so all three have to be 1.
        player->setPlayerId(1);
        GameTestAccess::userCharacters(kit.game)[1] = player;
        GameTestAccess::characters(kit.game).push_back(player);
        kit.interaction->setRecording(true);
        // What is recorded is checked here; the test's bare vehicle kind
        // could not be spawned.
        kit.interaction->setApplying(false);
    }
    ~InstanceCreation() override {
        // The destructor body runs before the members are destroyed. call goes before kit, being
        // declared later, so without this the game in the kit would be left with a pointer to a
        // destroyed call.
        GameTestAccess::userCharacters(kit.game)[1] = nullptr;
        GameTestAccess::characters(kit.game).clear();
        GameTestAccess::callSpecs(kit.game).clear();
    }

    void run(const std::string& text) {
        kit.interaction->grenades.clear();
        kit.interaction->weapons.clear();
        kit.interaction->clearStreams();
        TiXmlDocument document;
        document.Parse(text.c_str());
        MetaGameCommandHandler handler;
        handler.setGame(&kit.game);
        handler.handleCommand(*document.RootElement());
    }
    // Everything recorded on the block of the position.
    std::string blockAt(const Ogre::Vector3& position) {
        return kit.interaction->getBlockStream(kit.game.getBlockGrid().getBlockIndexAt(position)).str();
    }

    // Declared before the kit, so it is there first and goes last, and can catch what the kit logs
    // while it is built or torn down.
    TestSupport::LogCapture capture;
    TestSupport::SoldierKit kit{4000.0f};
    CallSpec call;
    Fighter* player = nullptr;
};

TEST_F(InstanceCreation, PlacesInsideTheWorldAndReservesForAPlayer) {
    struct Case {
        std::string attributes;
        Ogre::Vector3 position;
        std::string reservedFor;
    };
    // Positions are kept 10 units off the world's edges: x 3 becomes 10 and z 5000 becomes 3990 of
    // 4000, while the height stays 1. Machines end at 2, so player 3 does not exist, and machine 0
    // was given no name; both lead to an empty reservation and the grenade is still created.
    const Case cases[] = {
        {"position='3 1 5000' lock_player_id='1'", Ogre::Vector3(10.0f, 1.0f, 3990.0f), "Ann"},
        // Without a position the corner.
        {"lock_player_id='3'", Ogre::Vector3(10.0f, 0.0f, 10.0f), ""},
        {"position='500 2 600' lock_player_id='0'", Ogre::Vector3(500.0f, 2.0f, 600.0f), ""},
    };
    for (const Case& c : cases) {
        run("<command class='create_instance' instance_class='grenade' instance_key='frag' activated='0' " +
            c.attributes + " />");
        ASSERT_EQ(kit.interaction->grenades.size(), 1u) << c.attributes;
        EXPECT_EQ(kit.interaction->grenades[0].index, 0) << c.attributes;
        EXPECT_EQ(kit.interaction->grenades[0].position, c.position) << c.attributes;
        EXPECT_EQ(kit.interaction->grenades[0].reservedFor, c.reservedFor) << c.attributes;
    }

    // Live, it is a projectile of the person, never reserved.
    run("<command class='create_instance' instance_class='projectile' instance_key='frag' position='500 2 600' "
        "offset='0 1 0' lock_player_id='1' character_id='" +
        std::to_string(player->getPersonId()) + "' />");
    EXPECT_TRUE(kit.interaction->grenades.empty());
    // The record holds the kind, the type's index, the position, the offset and the person's id.
    // The reader moves on with each call, so the checks cannot be reordered.
    TestSupport::ByteReader projectile(blockAt(Ogre::Vector3(500.0f, 2.0f, 600.0f)));
    EXPECT_EQ(projectile.byte(), Interaction::SPAWN_PROJECTILE);
    EXPECT_EQ(projectile.byte(), 0);
    EXPECT_EQ(projectile.vector3(), Ogre::Vector3(500.0f, 2.0f, 600.0f));
    EXPECT_EQ(projectile.vector3(), Ogre::Vector3::UNIT_Y);
    EXPECT_EQ(projectile.int32(), player->getPersonId());

    run("<command class='create_instance' instance_class='weapon' instance_key='rifle' position='20 0 20' "
        "lock_player_id='1' />");
    ASSERT_EQ(kit.interaction->weapons.size(), 1u);
    EXPECT_EQ(kit.interaction->weapons[0].reservedFor, "Ann");
}

TEST_F(InstanceCreation, VehiclesStandOnTheGroundAndTurnAsAsked) {
    struct Case {
        std::string attributes;
        float height;
        Ogre::Quaternion orientation;
        bool forPlayer;
    };
    const Ogre::Quaternion quarter(Ogre::Radian(Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y);
    // A height below the ground, as with -3, is raised to 0.1, and 7 stays as it is. An
    // orientation is an axis and an angle in radians: the axis of length 2 gives the same turn as
    // a unit axis, and three numbers in place of four give no turn.
    const Case cases[] = {
        {"position='700 -3 700'", 0.1f, Ogre::Quaternion::IDENTITY, false},
        {"position='700 7 700' orientation='0 2 0 1.5707964'", 7.0f, quarter, false},
        {"position='700 7 700' orientation='1 2 3' character_id='PLAYER'", 7.0f, Ogre::Quaternion::IDENTITY, true},
    };
    for (const Case& c : cases) {
        std::string attributes = c.attributes;
        // The person's id is known only at run time, so the case carries a six-letter marker that
        // is swapped for it here.
        const size_t marker = attributes.find("PLAYER");
        if (marker != std::string::npos)
            attributes.replace(marker, 6, std::to_string(player->getPersonId()));
        run("<command class='create_instance' instance_class='vehicle' instance_key='jeep' faction_id='1' " +
            attributes + " />");
        TestSupport::ByteReader in(blockAt(Ogre::Vector3(700.0f, 0.0f, 700.0f)));
        EXPECT_EQ(in.byte(), Interaction::CREATE_VEHICLE) << c.attributes;
        EXPECT_EQ(in.byte(), 0);
        EXPECT_EQ(in.vector3(), Ogre::Vector3(700.0f, c.height, 700.0f)) << c.attributes;
        Ogre::Quaternion orientation;
        readQuaternion(in.in, orientation, false);
        EXPECT_TRUE(orientation.equals(c.orientation, Ogre::Degree(0.1f))) << c.attributes;
        EXPECT_EQ(in.int32(), 1);
        // Two numbers that this test does not check, read only to get to the flag behind them.
        in.int32();
        in.int32();
        EXPECT_EQ(in.flag(), c.forPlayer) << c.attributes;
    }

    // A key no vehicle has, or the class in capitals, creates nothing.
    run("<command class='create_instance' instance_class='vehicle' instance_key='tank' position='700 0 700' />");
    run("<command class='create_instance' instance_class='Vehicle' instance_key='jeep' position='700 0 700' />");
    EXPECT_EQ(blockAt(Ogre::Vector3(700.0f, 0.0f, 700.0f)), "");
}

TEST_F(InstanceCreation, CallsNeedTheirCallersSoldier) {
    // A person without a soldier: naming them as the caller leaves the global stream empty.
    Person* absent = kit.makePerson();
    run("<command class='create_instance' instance_class='call' instance_key='strike' position='300 -2 300' "
        "character_id='" + std::to_string(absent->getId()) + "' />");
    EXPECT_EQ(kit.interaction->getGlobalStream().str(), "");

    run("<command class='create_instance' instance_class='call' instance_key='strike' position='300 -2 300' "
        "faction_id='1' />");
    // With no caller the call is created directly for the faction, and its height of -2 is brought
    // up to the ground at 0, without the 0.1 a vehicle gets.
    TestSupport::ByteReader created(kit.interaction->getGlobalStream().str());
    EXPECT_EQ(created.byte(), Interaction::CREATE_CALL);
    EXPECT_EQ(created.vector3(), Ogre::Vector3(300.0f, 0.0f, 300.0f));
    EXPECT_EQ(created.int32(), 0);
    EXPECT_EQ(created.int32(), 1);

    run("<command class='create_instance' instance_class='call' instance_key='strike' position='300 4 300' "
        "character_id='" + std::to_string(player->getPersonId()) + "' />");
    TestSupport::ByteReader requested(kit.interaction->getGlobalStream().str());
    // A caller with a soldier makes it a request instead; a height above the ground, here 4, is
    // kept.
    EXPECT_EQ(requested.byte(), Interaction::REQUEST_CALL);
    EXPECT_EQ(requested.vector3(), Ogre::Vector3(300.0f, 4.0f, 300.0f));
}

TEST_F(InstanceCreation, UnknownTypesFactionsAndClassesAreReported) {
    struct Case {
        int32_t instanceClass;
        int32_t index;
        int32_t faction;
        std::string warning;
    };
    // createInstance is called directly, past the command's lookup of keys and classes, so the
    // cases can pass raw numbers. The jeep has index 0 and is the last vehicle kind, which makes 1
    // the first invalid index.
    const Case cases[] = {
        {INSTANCE_WEAPON, -1, 0, "WARNING, creating instance of class 3, invalid type -1"},
        {INSTANCE_VEHICLE, 1, 0, "WARNING, creating instance of class 5, invalid type 1"},
        {INSTANCE_SOLDIER, 0, 4, "WARNING, creating instance of class 1, no faction 4"},
        {INSTANCE_SOLDIER, 9, 0, "WARNING, creating instance of class 1, faction 0 has no soldier group 9"},
        {INSTANCE_NONE, 0, 0, "WARNING, sorry, instance class 8 not yet bound"},
        {2, 3, 0, "WARNING, sorry, instance class 2 not yet bound"},
    };
    for (const Case& c : cases) {
        capture.clear();
        kit.game.createInstance(c.instanceClass, c.index, Ogre::Vector3(100.0f), Ogre::Vector3::ZERO,
                                Ogre::Quaternion::IDENTITY, c.faction, nullptr, true, "");
        EXPECT_TRUE(capture.contains(c.warning)) << c.warning;
    }

    // A soldier key that is no tag spawns from group 0: no warning.
    capture.clear();
    run("<command class='create_instance' instance_class='soldier' instance_key='nobody' position='100 0 100' />");
    EXPECT_FALSE(capture.contains("WARNING"));
}

}  // namespace
