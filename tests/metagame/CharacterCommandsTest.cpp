/*
 * Feeds XML commands about soldiers, players, inventories, calls, vehicles and static objects to a
 * MetaGameCommandHandler and checks what they change and send. The fixture builds one small game
 * with a recording interaction; run() empties most of the records, parses the text and hands its
 * root element to a new handler. Results are then read from the game's own objects, from the
 * recorded calls and event streams, and from the console lines, which tests compare after
 * switching verbose on. The game is not reset between commands of one test, so many expectations
 * depend on what earlier commands left behind.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/Application.h"
#include "app/UserInitData.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "metagame/CharacterElement.h"
#include "network/Interaction.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/SoldierKit.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using CharacterLines = std::vector<std::string>;

// A soldier kit on an application with a console: factions 0 and 1, a
// soldier of faction 0 in the game, machines 0 to 2 with machine 1 an
// active player of faction 0, a call "strike", a vehicle with id 4 and a
// destructible static object "tower".
struct CharacterCommands : ::testing::Test {
    CharacterCommands() {
        auto recording = std::make_unique<TestSupport::RecordingConsole>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // the application holds the console from then on.
        console = recording.get();
        application.setConsole(std::move(recording));
        kit.addFaction(1);
        kit.addWeapon("rifle");
        kit.addGrenade("frag");
        kit.addCarryItem("crate");
        soldier = kit.makeSoldier();
        GameTestAccess::characters(kit.game).push_back(soldier);
        GameTestAccess::addMachines(kit.game, 3);
        // Only machine 1 is made active, so machines 0 and 2 stand for slots that exist but are
        // not in use, and ids from 3 up for missing ones.
        GameTestAccess::userInitData(kit.game)[1].setActive(true);
        // Gives the record a tag to start from, so that a test can see an update_player command
        // take it away.
        GameTestAccess::userInitData(kit.game)[1].squad_tag = "abc";
        call.key = "strike";
        GameTestAccess::callSpecs(kit.game).push_back(&call);
        vehicle = new Vehicle();
        vehicle->setId(4);
        GameTestAccess::vehicles(kit.game).push_back(vehicle);
        tower = new StaticObject(&kit.game);
        tower->setName("tower");
        tower->setDestructible(true);
        // An unnamed object, never marked destructible here, goes in ahead of the tower. The
        // static object test relies on this order when it fetches index 0 as the plain one.
        GameTestAccess::staticObjects(kit.game).push_back(new StaticObject(&kit.game));
        GameTestAccess::staticObjects(kit.game).push_back(tower);
        kit.interaction->setRecording(true);
    }
    // The call is a member declared after the kit, so it is destroyed first; emptying the lists
    // keeps the game from holding a pointer to it while the kit is torn down. Verbose output is
    // switched off here because tests turn it on and do not turn it off themselves.
    ~CharacterCommands() override {
        GameTestAccess::characters(kit.game).clear();
        GameTestAccess::callSpecs(kit.game).clear();
        setVerbose(false);
    }

    // Clears the results of the previous command first, so that a check sees one command at a
    // time. The interaction's destroyed list is not among them and keeps growing through a test.
    // The text must be well formed XML, since the root element is dereferenced without a check.
    // The handler is built anew for each call, so nothing can pass from one command to the next
    // except through the game.
    CharacterLines run(const std::string& text) {
        console->lines.clear();
        kit.interaction->clearStreams();
        kit.interaction->calls.clear();
        kit.interaction->transfers.clear();
        kit.interaction->transferTargets.clear();
        TiXmlDocument document;
        document.Parse(text.c_str());
        MetaGameCommandHandler handler;
        handler.setGame(&kit.game);
        handler.handleCommand(*document.RootElement());
        return console->lines;
    }
    // Reads the stream of the block the soldier stands in, where the tests expect events about
    // this soldier. The block is looked up at each call.
    std::string soldierEvents() {
        return kit.interaction->getBlockStream(kit.game.getBlockGrid().getBlockIndex(soldier->getWorldBlock())).str();
    }
    std::string id() const { return std::to_string(soldier->getPersonId()); }

    TestSupport::LogCapture capture;
    Application application;
    // Declared after the application because it is given the application's address, and so it is
    // also destroyed before it.
    TestSupport::SoldierKit kit{4000.0f, &application};
    TestSupport::RecordingConsole* console = nullptr;
    CallSpec call;
    Fighter* soldier = nullptr;
    Vehicle* vehicle = nullptr;
    StaticObject* tower = nullptr;
};

// Checks the orders a soldier_objective gives and the amounts that reward commands send. Both
// parts end with a character id of 999, which must have no effect on the soldier or his events.
TEST_F(CharacterCommands, ObjectivesAndRewards) {
    Person* person = soldier->getPerson();
    struct Case {
        std::string attributes;
        Ogre::Vector3 target;
        int32_t orderClass;
    };
    // Without a target the order goes to (1, 0, 0). A given target loses its height, so '5 3 7'
    // becomes (5, 0, 7). Objective names are case sensitive: 'attack' gives class 2, while
    // 'Attack' ends in class 1, the same as no objective at all.
    const Case cases[] = {
        {"", Ogre::Vector3::UNIT_X, 1},
        {"objective='attack'", Ogre::Vector3::UNIT_X, 2},
        {"objective='none' target='5 3 7'", Ogre::Vector3(5.0f, 0.0f, 7.0f), 0},
        {"objective='protect' target='8 0 9'", Ogre::Vector3(8.0f, 0.0f, 9.0f), 3},
        {"objective='Attack' target='2 0 2'", Ogre::Vector3(2.0f, 0.0f, 2.0f), 1},
    };
    for (const Case& c : cases) {
        // Drops the move order of the previous case, so that the check for a move order can only
        // be met by the command that follows.
        person->orderHold();
        run("<command class='soldier_objective' character_id='" + id() + "' " + c.attributes + " />");
        EXPECT_TRUE(person->hasMoveOrder()) << c.attributes;
        EXPECT_EQ(person->getOrderTarget(), c.target) << c.attributes;
        EXPECT_EQ(person->getOrderClass(), c.orderClass) << c.attributes;
    }
    // The loop left a move order towards (2, 0, 2). Cancel removes it, and the target in the same
    // command does not start a new one.
    run("<command class='soldier_objective' character_id='" + id() + "' objective='cancel' target='4 0 4' />");
    EXPECT_FALSE(person->hasMoveOrder());
    EXPECT_EQ(person->getOrderClass(), 1);
    run("<command class='soldier_objective' character_id='999' objective='attack' />");
    EXPECT_FALSE(person->hasMoveOrder());

    kit.game.getMatchSettings().rp_multiplier = 2.0f;
    struct Reward {
        std::string command;
        int32_t code;
        float amount;  // 0: nothing sent
    };
    // With a multiplier of 2 a reward of 5 RP is sent as 10, but -5 stays -5, so only gains are
    // multiplied. XP is not touched by this multiplier and 5 stays 5.
    const Reward rewards[] = {
        {"<command class='rp_reward' reward='5' character_id='ID' />", Interaction::AWARD_RP, 10.0f},
        {"<command class='rp_reward' reward='-5' character_id='ID' />", Interaction::AWARD_RP, -5.0f},
        {"<command class='xp_reward' reward='5' character_id='ID' />", Interaction::AWARD_XP, 5.0f},
        {"<command class='xp_reward' reward='5' character_id='ID' />", Interaction::AWARD_XP, 0.0f},
    };
    for (const Reward& c : rewards) {
        std::string command = c.command;
        // The search is for capital letters, so it finds the placeholder and not the "id" in
        // character_id. The case that expects nothing gets 999, an id no soldier has.
        command.replace(command.find("ID"), 2, c.amount != 0.0f ? id() : "999");
        run(command);
        TestSupport::ByteReader in(soldierEvents());
        if (c.amount == 0.0f) {
            EXPECT_TRUE(in.atEnd()) << command;
            continue;
        }
        // A reward event is read in the order it was written: the code byte, the person id as an
        // int32, then the amount as a float. Reading in another order would misplace the values
        // after it.
        EXPECT_EQ(in.byte(), c.code) << command;
        EXPECT_EQ(in.int32(), soldier->getPersonId());
        EXPECT_FLOAT_EQ(in.real(), c.amount) << command;
    }
    // The lines are written even though no character 999 exists, and they show the reward after
    // the multiplier: 1.5 times 2 is 3.
    setVerbose(true);
    EXPECT_EQ(run("<command class='rp_reward' reward='1.5' character_id='999' />"),
              (CharacterLines{"command class rp_reward", "command = rp_reward", "  character_id 999",
                              "  reward 3"}));
}

// Checks that sums and products too large for a float end at the largest finite value instead of
// infinity, and that job points do not fall below zero.
TEST_F(CharacterCommands, RewardsPastTheFiniteRangeStopAtTheLargestFiniteValue) {
    Person* person = soldier->getPerson();
    kit.game.getMatchSettings().rp_multiplier = 2.0f;
    const float largest = std::numeric_limits<float>::max();
    // 3.4e38 is just under the float maximum of about 3.4028e38. The RP reward leaves the range in
    // the first round through the multiplier of 2; the XP reward needs the second round, where
    // 3.4e38 is added to what is already there.
    for (int i = 0; i < 2; ++i) {
        run("<command class='xp_reward' reward='3.4e38' character_id='" + id() + "' />");
        run("<command class='rp_reward' reward='3.4e38' character_id='" + id() + "' />");
    }
    EXPECT_EQ(person->getAuthority(), largest);
    EXPECT_EQ(person->getMaxAuthorityReached(), largest);
    EXPECT_EQ(person->getJobPoints(), largest);
    // What the clients are told to add stays finite as well.
    run("<command class='rp_reward' reward='3.4e38' character_id='" + id() + "' />");
    // Looks at the event and not at the person, since the doubled amount of 6.8e38 has to be
    // limited before it is written as well as when it is added.
    TestSupport::ByteReader in(soldierEvents());
    EXPECT_EQ(in.byte(), Interaction::AWARD_RP);
    EXPECT_EQ(in.int32(), soldier->getPersonId());
    EXPECT_EQ(in.real(), largest);

    // Job points stand at about 3.4028e38. The first penalty leaves roughly 2.8e35, and the second
    // would go far below zero, so the result has to be exactly 0. One penalty alone would not
    // reach the limit.
    for (int i = 0; i < 2; ++i)
        run("<command class='rp_reward' reward='-3.4e38' character_id='" + id() + "' />");
    EXPECT_EQ(person->getJobPoints(), 0.0f);
}

// Checks that an update_player command with an unusable faction leaves tag, penalty and colour as
// they were, even when those attributes are valid by themselves. Commands for machines that are
// not in use must change no record.
TEST_F(CharacterCommands, PlayerRecordsChangeOnlyAsAWhole) {
    // A reference to the live record, so the checks below see the state after each command without
    // fetching it again.
    const UserInitData& record = kit.game.getUserInitData()[1];
    struct Case {
        std::string attributes;
        std::string squadTag;
        bool penalty;
        Ogre::ColourValue colour;
    };
    // Copied before the first command, as the cases without a colour expect the record to keep the
    // one it started with.
    const Ogre::ColourValue unset = record.color;
    // The cases build on each other: every row expects the state left by the rows above plus its
    // own change. For example 'xy' with penalty 1 is still there after '1234567890', and the green
    // of the fourth row must survive the two refused factions.
    const Case cases[] = {
        {"squad_tag='abcd'", "", false, unset},
        {"squad_tag='xy' penalty='1'", "xy", true, unset},
        {"squad_tag='1234567890'", "xy", true, unset},
        {"squad_tag='' penalty='0' color='0 1 0 1'", "", false, Ogre::ColourValue::Green},
        {"squad_tag='q1'", "", false, Ogre::ColourValue::Green},
        // A faction outside the factions changes nothing.
        {"faction_id='5' squad_tag='zz' color='1 0 0 1' penalty='1'", "", false, Ogre::ColourValue::Green},
        {"faction_id='-2' squad_tag='zz'", "", false, Ogre::ColourValue::Green},
    };
    for (const Case& c : cases) {
        run("<command class='update_player' player_id='1' " + c.attributes + " />");
        EXPECT_EQ(record.squad_tag, c.squadTag) << c.attributes;
        EXPECT_EQ(record.penalty, c.penalty) << c.attributes;
        EXPECT_EQ(record.color, c.colour) << c.attributes;
        // Neither refused faction, 5 or -2, may be stored, and the other rows name none, so the
        // record stays in faction 0 throughout.
        EXPECT_EQ(record.faction_id, 0) << c.attributes;
    }
    // Inactive or missing machines.
    for (const char* player : {"0", "3", "-1"}) {
        // Machine 0 exists but is not active, 3 is one past the last of the three machines and -1
        // lies below the range. The tag of machine 1 is checked too, in case a bad id ends up at
        // the active player.
        run(std::string("<command class='update_player' squad_tag='ab' player_id='") + player + "' />");
        EXPECT_EQ(kit.game.getUserInitData()[0].squad_tag, "");
        EXPECT_EQ(record.squad_tag, "");
    }

    setVerbose(true);
    // Machine 4 does not exist, yet the verbose lines are written with the values as given.
    EXPECT_EQ(run("<command class='update_player' player_id='4' faction_id='1' />"),
              (CharacterLines{"command class update_player", "command = update_player", "  player_id 4",
                              "  faction_id 1"}));
    EXPECT_EQ(run("<command class='kick_player' player_id='1' message='bye' />"),
              (CharacterLines{"command class kick_player", "command = kick_player", "  player_id 1",
                              "  message bye"}));
}

// Checks that update_character acts on dead='1' and wounded='1' only. A soldier in the game goes
// through the interaction, while one held as a virtual character is changed directly on his
// person.
TEST_F(CharacterCommands, SoldiersDieAndAreWoundedButNeverRevived) {
    // None of these four commands may have an effect: zeros do not revive, a command without flags
    // asks for nothing, and the ids -1 and 999 belong to nobody. The two checks after them see
    // only the last command, because run() clears the records.
    run("<command class='update_character' id='" + id() + "' dead='0' wounded='0' />");
    run("<command class='update_character' id='" + id() + "' />");
    run("<command class='update_character' id='-1' dead='1' />");
    run("<command class='update_character' id='999' dead='1' wounded='1' />");
    EXPECT_TRUE(kit.interaction->calls.empty());
    EXPECT_EQ(soldierEvents(), "");

    run("<command class='update_character' id='" + id() + "' dead='1' />");
    // Death is requested as a shootCharacter call on the interaction, which is recorded here as
    // text with its arguments.
    EXPECT_EQ(kit.interaction->calls, (std::vector<std::string>{"shootCharacter 0 zero none -1 1"}));
    // Being wounded does not appear as such a call but as an event in the soldier's block stream,
    // holding the code and the person id. The soldier is still found after the recorded shot.
    run("<command class='update_character' id='" + id() + "' wounded='1' />");
    TestSupport::ByteReader wound(soldierEvents());
    EXPECT_EQ(wound.byte(), Interaction::WOUND_CHARACTER);
    EXPECT_EQ(wound.int32(), soldier->getPersonId());

    // A soldier of an inactive block dies without any event.
    Person* person = kit.makePerson(8, 8);
    // The virtual character is bound to the grid and given its person before it is added to block
    // (8, 8), so the block never holds one without a person.
    VirtualCharacter* away = new VirtualCharacter();
    away->bind(&kit.game.getBlockGrid(), &kit.game);
    away->setPerson(person);
    kit.game.getBlockGrid().getBlock(8, 8)->addVirtualCharacter(away);
    // Makes sure the lookup by person id finds him. Otherwise the silence expected below could
    // simply mean that the command had not found anyone.
    ASSERT_EQ(findVirtualCharacterByPersonId(kit.game.getBlockGrid(), person->getId()), away);
    kit.interaction->clearStreams();
    const std::string awayId = std::to_string(person->getId());
    run("<command class='update_character' id='" + awayId + "' dead='0' />");
    EXPECT_FALSE(person->isDead());
    // The person is marked dead at once, without a shootCharacter call, and both his block's
    // stream and the global one stay empty.
    run("<command class='update_character' id='" + awayId + "' dead='1' />");
    EXPECT_TRUE(person->isDead());
    EXPECT_TRUE(kit.interaction->calls.empty());
    EXPECT_EQ(
        kit.interaction->getBlockStream(kit.game.getBlockGrid().getBlockIndex(kit.game.getBlockGrid().getBlock(8, 8)))
            .str(),
        "");
    EXPECT_EQ(kit.interaction->getGlobalStream().str(), "");
}

// Checks which container the items of an update_inventory command go to and which commands are
// refused as a whole.
TEST_F(CharacterCommands, InventoriesTakeOrGiveWholeListsOfItems) {
    struct Case {
        std::string attributes;
        std::vector<int32_t> targets;
    };
    // Six items yield four transfers in the accepted cases, so the list deliberately mixes usable
    // entries with some that have to be skipped without stopping the rest.
    const std::string items = "<item class='weapon' key='rifle' /><item class='vehicle' key='rifle' />"
                              "<item class='projectile' key='frag' add='0' /><item class='carry_item' key='crate' />"
                              "<item key='nothing' /><item key='rifle' />";
    // The container is chosen by the command for the whole list: 'stash' gives 3 and no container
    // gives 2. Type 1 with add='0' on the command gives 5, whereas the add='0' on the frag item
    // does not set its entry apart from the others. An empty list means that nothing was
    // transferred.
    const Case cases[] = {
        {"container_type_class='stash'", {3, 3, 3, 3}},
        {"", {2, 2, 2, 2}},
        {"container_type_id='1' add='0'", {5, 5, 5, 5}},
        {"untransform_count='2'", {}},
        {"container_type_id='7'", {}},
        {"container_type_id='-1'", {}},
    };
    for (const Case& c : cases) {
        run("<command class='update_inventory' character_id='" + id() + "' " + c.attributes + ">" + items +
            "</command>");
        EXPECT_EQ(kit.interaction->transferTargets, c.targets) << c.attributes;
    }
    // For an unknown character only the two general lines appear, with no line for the id, and no
    // item is moved.
    setVerbose(true);
    EXPECT_EQ(run("<command class='update_inventory' character_id='999'>" + items + "</command>"),
              (CharacterLines{"command class update_inventory", "command = update_inventory"}));
    EXPECT_TRUE(kit.interaction->transferTargets.empty());
}

// Checks that create_call sends a different event depending on whether its character is found, and
// that add_custom_stat reaches the block of the soldier it names.
TEST_F(CharacterCommands, CallsAndCustomStatistics) {
    struct Case {
        std::string attributes;
        int32_t code;  // -1: nothing
        int32_t last;  // the caller's id or the faction
    };
    // A character who is found makes it a request in his name, and the faction_id beside him is
    // not what gets sent. If he is unknown, or none is named, the call is created for a faction, 0
    // unless given, and faction='1' works as the attribute too. Keys are case sensitive, so
    // 'Strike' finds nothing. The -2 in the first row stands for the soldier's id, known only at
    // run time.
    const Case cases[] = {
        {"key='strike' character_id='ID' faction_id='1'", Interaction::REQUEST_CALL, -2},
        {"key='strike' character_id='999'", Interaction::CREATE_CALL, 0},
        {"key='strike' faction='1'", Interaction::CREATE_CALL, 1},
        {"key='strike' faction_id='6'", -1, 0},
        {"key='Strike' character_id='ID'", -1, 0},
        {"character_id='ID'", -1, 0},
    };
    for (const Case& c : cases) {
        std::string attributes = c.attributes;
        // Rows without the capital placeholder, such as the one with 999, are used as they stand;
        // replacing at npos would throw.
        const size_t marker = attributes.find("ID");
        if (marker != std::string::npos)
            attributes.replace(marker, 2, id());
        run("<command class='create_call' position='10 0 20' " + attributes + " />");
        TestSupport::ByteReader in(kit.interaction->getGlobalStream().str());
        if (c.code < 0) {
            EXPECT_TRUE(in.atEnd()) << c.attributes;
            continue;
        }
        EXPECT_EQ(in.byte(), c.code) << c.attributes;
        EXPECT_EQ(in.vector3(), Ogre::Vector3(10.0f, 0.0f, 20.0f));
        EXPECT_EQ(in.int32(), 0);
        EXPECT_EQ(in.int32(), c.last == -2 ? soldier->getPersonId() : c.last) << c.attributes;
    }

    run("<command class='add_custom_stat' character_id='" + id() + "' tag='bridge' />");
    TestSupport::ByteReader stat(soldierEvents());
    EXPECT_EQ(stat.byte(), Interaction::ADD_CUSTOM_STAT);
    EXPECT_EQ(stat.int32(), soldier->getPersonId());
    EXPECT_EQ(stat.text(), "bridge");
    // The unknown id sends nothing. The empty stream is this command's own result, as run() has
    // cleared the event read above.
    run("<command class='add_custom_stat' character_id='999' tag='bridge' />");
    EXPECT_EQ(soldierEvents(), "");
}

// Checks the lines and events of vehicle commands, then how update_static_object picks its object
// and when it destroys or restores it.
TEST_F(CharacterCommands, VehiclesAndStaticObjects) {
    // Joins the global stream, the stream for block index -1 and those of the grid's blocks, so an
    // event is found wherever it was written. The global stream comes first, so its first byte
    // decides when several streams hold data.
    auto recorded = [this]() {
        std::string all = kit.interaction->getGlobalStream().str() + kit.interaction->getBlockStream(-1).str();
        for (size_t i = 0; i < kit.game.getBlockGrid().getWorldBlocks().size(); ++i)
            all += kit.interaction->getBlockStream(int32_t(i)).str();
        return all;
    };
    setVerbose(true);
    struct Case {
        std::string command;
        CharacterLines lines;  // after the class line
        int32_t code;           // the event recorded first, -1 none
    };
    // The order matters: health 0.5 is set before the row that locks the vehicle and expects 0.5
    // to remain, and the vehicle is removed last. A health above 1 fails even by a millionth. For
    // the unknown id 9 the lines show false and 1, not the values asked for.
    const Case cases[] = {
        {"<command class='update_vehicle' id='4' health='1.000001' />",
         {"command = update_vehicle", "  id 4", "  locked false", "  health 1", "failed"}, -1},
        {"<command class='update_vehicle' id='9' locked='1' health='0.5' />",
         {"command = update_vehicle", "  id 9", "  locked false", "  health 1", "failed"}, -1},
        {"<command class='update_vehicle' locked='1' />", {"command = update_vehicle", "  id -1", "failed"}, -1},
        {"<command class='update_vehicle' id='4' health='0.5' />",
         {"command = update_vehicle", "  id 4", "  locked false", "  health 0.5"}, Interaction::SET_VEHICLE_HEALTH},
        // The health set just before stays.
        {"<command class='update_vehicle' id='4' locked='1' />",
         {"command = update_vehicle", "  id 4", "  locked true", "  health 0.5"}, Interaction::SET_VEHICLE_LOCKED},
        {"<command class='remove_vehicle' id='9' />", {"command = remove_vehicle", "  id 9", "failed"}, -1},
        {"<command class='remove_vehicle' id='4' />", {"command = remove_vehicle", "  id 4"},
         Interaction::REMOVE_VEHICLE},
    };
    for (const Case& c : cases) {
        CharacterLines lines = run(c.command);
        ASSERT_FALSE(lines.empty());
        // The first line only repeats the command's class, which the table leaves out. The
        // assertion before it protects this erase from an empty list.
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines) << c.command;
        const std::string events = recorded();
        // The cast to uint8_t keeps codes above 127 positive where char is signed: a byte of 200
        // would otherwise turn into -56 and could not match its code.
        EXPECT_EQ(events.empty() ? -1 : int32_t(uint8_t(events[0])), c.code) << c.command;
    }

    const StaticObject* plain = kit.game.getRegistry().getStaticObjects()[0];
    const std::string towerId = std::to_string(tower->getId());
    // The id wins over the key: the command names the tower by key but the plain object by id, and
    // the last line shows the plain one's id. As it was not made destructible, nothing is
    // destroyed.
    EXPECT_EQ(run("<command class='update_static_object' id='" + std::to_string(plain->getId()) +
                  "' key='tower' destroyed='1' />")
                  .back(),
              "  id " + std::to_string(plain->getId()));
    EXPECT_TRUE(kit.interaction->destroyed.empty());
    // A key that matches no object is reported as id -1.
    EXPECT_EQ(run("<command class='update_static_object' key='nowhere' destroyed='1' />").back(), "  id -1");
    run("<command class='update_static_object' key='tower' destroyed='0' />");
    EXPECT_TRUE(kit.interaction->destroyed.empty());
    EXPECT_EQ(run("<command class='update_static_object' key='tower' destroyed='1' />").back(), "  id " + towerId);
    // Has to stop the test if it fails, as the lines below read element 0.
    ASSERT_EQ(kit.interaction->destroyed.size(), 1u);
    EXPECT_EQ(kit.interaction->destroyed[0].object, tower);
    EXPECT_FLOAT_EQ(kit.interaction->destroyed[0].distance, 1.0f);
    EXPECT_FLOAT_EQ(kit.interaction->destroyed[0].radius, 1.0f);
    EXPECT_EQ(kit.interaction->destroyed[0].direction, Ogre::Vector3::UNIT_Y);

    // Restoring is done on the object itself.
    tower->setIntact(false);
    // The tower was marked as damaged by hand just before, so only this command can make it intact
    // again. The destroyed list still has its one entry from earlier, since run() does not clear
    // it, and no event is sent.
    run("<command class='update_static_object' id='" + towerId + "' destroyed='0' />");
    EXPECT_TRUE(tower->isIntact());
    EXPECT_EQ(kit.interaction->destroyed.size(), 1u);
    EXPECT_EQ(recorded(), "");
}

// Checks that soldier_ai edits the values of the named group's spec in place and leaves the
// parameters it does not mention alone.
TEST_F(CharacterCommands, SoldierAiParametersOverrideTheGroupsValues) {
    SoldierGroup* group = kit.game.getRegistry().getFaction(0)->getSoldierGroup(0);
    group->setCharacterAiSpec(new CharacterAiSpec());
    // Kept to compare addresses later: the command must change this very object and not put
    // another in its place.
    CharacterAiSpec* spec = group->getCharacterAiSpec();
    run("<command class='soldier_ai' soldier_group_name='default'>"
        "<parameter class='MONITOR_ENEMIES_TIME' value='0.25' /></command>");
    EXPECT_EQ(group->getCharacterAiSpec(), spec);
    EXPECT_FLOAT_EQ(spec->MONITOR_ENEMIES_TIME, 0.25f);
    EXPECT_FLOAT_EQ(spec->CHOOSE_ENEMY_TIME, 1.0f);
    // Faction 1 has no use for the values here and faction 4 does not exist. Neither command may
    // fall back to faction 0, whose spec has to keep 0.25.
    for (const char* command :
         {"<command class='soldier_ai' faction_id='1' soldier_group_name='other'>"
          "<parameter class='MONITOR_ENEMIES_TIME' value='2' /></command>",
          "<command class='soldier_ai' faction_id='4'><parameter class='MONITOR_ENEMIES_TIME' value='2' /></command>"}) {
        run(command);
        EXPECT_FLOAT_EQ(spec->MONITOR_ENEMIES_TIME, 0.25f);
    }
}

}  // namespace
