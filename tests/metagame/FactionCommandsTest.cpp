/*
 * Runs XML commands that steer factions, their commanders, markers, bases and the world situation,
 * and compares the resulting state, console lines and network events with expected values. The
 * fixture places its own AI system, world situation and interaction in the stage's game and takes
 * them out again at the end. A command goes through run(), which clears the event streams first,
 * so stream checks concern the latest command only. Faction and base state does carry over, and
 * later steps of a test often rely on it.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "ai/AiSystem.h"
#include "config/SoldierGroup.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "factions/CommanderAi.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "factions/WorldSituation.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "tests/support/Bytes.h"
#include "tests/support/DefinitionStock.h"
#include "tests/support/MetaGameStage.h"
#include "world/ObjectRegistry.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FactionLines = std::vector<std::string>;

// Two factions with commanders over flat ground 5 high on a world of 4000,
// bases "North", "Bridge" and "South", machines 0 to 2 with 1 in use, a
// vehicle with id 4 and a recording interaction.
struct FactionCommands : ::testing::Test, TestSupport::MetaGameStage {
    // The stage is built first with two factions, so its game can be used throughout this body.
    // The grid is laid before the bases receive their capture zones.
    FactionCommands() : TestSupport::MetaGameStage(2) {
        GameTestAccess::buildFlatGrid(game, 4000.0f, 5.0f);
        ai.setGame(&game);
        for (int32_t index = 0; index < 2; ++index) {
            // Each faction is initialised and given its index before its controller is handed to a
            // commander, so the position in the AI system matches the faction index used by the
            // tests.
            factions[index].init(&game);
            factions[index].setIndex(index);
            ai.addCommanderAi(factions[index].getController(), &factions[index]);
        }
        // The game gets plain pointers to members of this fixture, here and for the situation and
        // the interaction below, so they must be withdrawn before those members go.
        GameTestAccess::aiSystem(game) = &ai;
        const char* keys[] = {"North", "Bridge", "South"};
        for (int32_t id = 0; id < 3; ++id) {
            GovernArea* base = new GovernArea();
            base->init(&game, id);
            base->setKey(keys[id]);
            // The bases lie in a row 1000 apart, at x 200, 1200 and 2200, all within the world of
            // 4000.
            base->setCaptureZone(Ogre::Vector3(200.0f + 1000.0f * id, 0.0f, 200.0f), Ogre::Vector3(20.0f));
            GameTestAccess::governAreas(game).push_back(base);
        }
        GameTestAccess::addMachines(game, 3);
        GameTestAccess::userInitData(game)[1].setActive(true);
        Vehicle* vehicle = new Vehicle();
        vehicle->setId(4);
        GameTestAccess::vehicles(game).push_back(vehicle);
        GameTestAccess::worldSituation(game) = &situation;
        GameTestAccess::interaction(game) = &interaction;
        interaction.setRecording(true);
    }
    // The members are destroyed before the stage that holds the game. Without these resets the
    // game would be left pointing to dead objects while the stage is torn down.
    ~FactionCommands() override {
        GameTestAccess::interaction(game) = nullptr;
        GameTestAccess::worldSituation(game) = nullptr;
        GameTestAccess::aiSystem(game) = nullptr;
    }

    // Clearing comes before the command, so after it the streams can be read as often as needed.
    // The returned lines are those written by this one command.
    FactionLines run(const std::string& text) {
        interaction.clearStreams();
        return runCommand(text);
    }
    // Uses the id as a position in the list, which works because the constructor adds base 0, 1
    // and 2 in that order. A commander's preferred target is a block, so tests compare against
    // this and not against the base.
    WorldBlock* baseBlock(int32_t id) { return game.getRegistry().getGovernAreas()[size_t(id)]->getWorldBlock(); }
    std::string global() { return interaction.getGlobalStream().str(); }

    AiSystem ai;
    WorldSituation situation;
    // Takes the address of the stage's game, which exists already because base classes are
    // constructed before members.
    Interaction interaction{&game};
};

// Puts the twelve settings into one string, so that a single comparison notices a change in any of
// them. The order is fixed and must match DEFAULT_SETTINGS and the expected strings in the tests.
std::string describeSettings(const CommanderSettings& s) {
    using Ogre::StringConverter;
    return StringConverter::toString(s.base_defense) + " " + StringConverter::toString(s.border_defense) + " " +
           StringConverter::toString(s.ai_active) + " " + std::to_string(s.attack_target_spread) + " " +
           std::to_string(s.attack_start_spread) + " " +
           std::to_string(s.minimum_squad_size_to_send_to_side_base_attack) + " " +
           StringConverter::toString(s.side_base_attack_probability) + " " +
           StringConverter::toString(s.distribute_defense) + " " +
           StringConverter::toString(s.start_attack_break_time) + " " +
           StringConverter::toString(s.attack_break_time) + " " +
           std::to_string(s.reduce_border_soldier_count_for_attack_boost) + " " +
           StringConverter::toString(s.reduce_defense_for_final_attack);
}

// The values of a faction no command has touched, in the order describeSettings() writes them; the
// two -1 are the start and the regular attack break time.
const char* const DEFAULT_SETTINGS = "0.64 0.14 true 2 2 4 0.05 true -1 -1 10 0.1";

// Checks which faction a commander_ai command reaches, how its settings are read, and how the
// target base is chosen from a key and an id.
TEST_F(FactionCommands, CommanderAiSettingsAndTarget) {
    setVerbose(true);
    // Faction 0 by default: nothing changes, the lines are written.
    EXPECT_EQ(run("<command class='commander_ai' />"),
              (FactionLines{"command class commander_ai", "command = commander_ai", "  faction 0",
                            "  base_defense 0.64", "  border_defense 0.14", "  active true",
                            "  attack_break_time -1", "  start_attack_break_time -1",
                            "  reduce_border_soldier_count_for_attack_boost 10",
                            "  reduce_defense_for_final_attack 0.1"}));
    EXPECT_EQ(describeSettings(factions[0].getCommanderSettings()), DEFAULT_SETTINGS);
    EXPECT_EQ(ai.getCommanderAi(0)->getPreferredTarget(), nullptr);
    EXPECT_FLOAT_EQ(game.getCommanderRadioReports(), 1.0f);

    // Both faction attributes are given, and faction_id='1' decides; faction 0 keeps its defaults.
    // Numbers differ from one attribute to the next, so a value stored in the wrong setting would
    // show.
    run("<command class='commander_ai' faction='0' faction_id='1' base_defense='0.5' border_defense='0.2' "
        "active='true' attack_target_spread='3' attack_start_spread='4' "
        "minimum_squad_size_to_send_to_side_base_attack='5' side_base_attack_probability='0.25' "
        "distribute_defense='0' start_attack_break_time='7' attack_break_time='8' "
        "reduce_border_soldier_count_for_attack_boost='9' reduce_defense_for_final_attack='0.75' "
        "commander_radio_reports='0.5' attack_target_base_id='2' />");
    // The third entry is false although the command says active='true': the word does not switch
    // the commander on here.
    EXPECT_EQ(describeSettings(factions[1].getCommanderSettings()), "0.5 0.2 false 3 4 5 0.25 false 7 8 9 0.75");
    EXPECT_EQ(describeSettings(factions[0].getCommanderSettings()), DEFAULT_SETTINGS);
    EXPECT_EQ(ai.getCommanderAi(1)->getPreferredTarget(), baseBlock(2));
    // The radio reports belong to the game and not to a faction, so this 0.5 also holds for the
    // commands that follow.
    EXPECT_FLOAT_EQ(game.getCommanderRadioReports(), 0.5f);

    struct Case {
        std::string attributes;
        int32_t base;  // the target afterwards, -1 none
    };
    // A key that matches, in whatever case, beats the id: 'bRIDGE' gives base 1 despite id 2. If
    // the key matches nothing the id is used, so 'nowhere' with id 2 gives base 2. Ids outside 0
    // to 2 give no target.
    const Case cases[] = {
        {"attack_target_base_id='2' attack_target_base_key='bRIDGE'", 1},
        {"attack_target_base_id='2' attack_target_base_key='nowhere'", 2},
        {"attack_target_base_key='south'", 2},
        {"attack_target_base_id='3'", -1},
        {"attack_target_base_id='-1' attack_target_base_key=''", -1},
    };
    for (const Case& c : cases) {
        // Removes the target of the previous case, so that a row expecting none cannot fail, nor
        // another pass, because of an old value.
        ai.getCommanderAi(0)->setPreferredTarget(nullptr);
        run("<command class='commander_ai' " + c.attributes + " />");
        EXPECT_EQ(ai.getCommanderAi(0)->getPreferredTarget(), c.base < 0 ? nullptr : baseBlock(c.base))
            << c.attributes;
    }

    // An unknown faction changes nothing at all and says so even when quiet.
    setVerbose(false);
    run("<command class='commander_ai' faction_id='9' base_defense='0.1' commander_radio_reports='0.25' "
        "attack_target_base_id='0' />");
    EXPECT_TRUE(capture.contains("WARNING, 9 is not a valid faction, skipping commander_ai command"));
    // Still the 0.5 set by the full command above; the 0.25 of the refused command must not get
    // through even though it concerns no faction.
    EXPECT_FLOAT_EQ(game.getCommanderRadioReports(), 0.5f);
    EXPECT_EQ(describeSettings(factions[0].getCommanderSettings()), DEFAULT_SETTINGS);
    EXPECT_EQ(ai.getCommanderAi(0)->getPreferredTarget(), nullptr);
}

// Checks that faction_resources and faction commands reach exactly the named group, that new
// resources are sent to the active machine, and that the spawn score sums follow a changed score.
TEST_F(FactionCommands, GroupsResourcesAndSpawnScores) {
    TestSupport::addWeapons(game, {"rifle", "pistol"});
    SoldierGroup* grenadiers = factions[1].addSoldierGroup(game.getContent().getTagId("grenadier"), "grenadier");
    grenadiers->setSpawnScore(2.0f);
    // Builds the running sums from the initial scores, so the later check can tell whether the
    // command renews them.
    factions[1].accumulateSoldierGroupWeights();

    setVerbose(true);
    // Unknown faction or group: only the line.
    for (const char* command :
         {"<command class='faction_resources' faction_id='1' soldier_group_name='Grenadier'>"
          "<weapon key='rifle' /></command>",
          "<command class='faction_resources' soldier_group_name='grenadier'><weapon key='rifle' /></command>"}) {
        // The first command fails on the capital letter, as group names are case sensitive. The
        // second leaves out the faction and so means faction 0, which has no grenadier group.
        EXPECT_EQ(run(command), (FactionLines{"command class faction_resources", "command = faction_resources"}));
        EXPECT_TRUE(grenadiers->getWeapons().empty());
        EXPECT_EQ(interaction.getPeerStream(1).str(), "");
    }
    run("<command class='faction_resources' faction_id='1' soldier_group_name='grenadier'>"
        "<weapon key='pistol' /></command>");
    ASSERT_EQ(grenadiers->getWeapons().size(), 1u);
    EXPECT_EQ(grenadiers->getWeapons()[0]->key, "pistol");
    // Only the machine in use hears of it.
    TestSupport::ByteReader sent(interaction.getPeerStream(1).str());
    // The event opens with its code, the faction index and the tag id of the group. Machine 0 is
    // not active, so its stream stays empty.
    EXPECT_EQ(sent.byte(), Interaction::SEND_FACTION_RESOURCES);
    EXPECT_EQ(sent.int32(), 1);
    EXPECT_EQ(sent.int32(), game.getContent().getTagId("grenadier"));
    EXPECT_EQ(interaction.getPeerStream(0).str(), "");

    EXPECT_EQ(run("<command class='faction' faction_id='1' soldier_group_name='grenadier' spawn_score='5' />"),
              (FactionLines{"command class faction", "command = faction"}));
    EXPECT_FLOAT_EQ(grenadiers->getSpawnScore(), 5.0f);
    // The sum runs over the groups up to this one: 1 for the group before it plus the new 5. It
    // would still be built on the old score of 2 if the command did not accumulate again.
    EXPECT_FLOAT_EQ(grenadiers->getSpawnScoreSum(), 6.0f);
    // Without spawn_score the group keeps its 5 and does not return to an initial value.
    run("<command class='faction' faction_id='1' soldier_group_name='grenadier' />");
    EXPECT_FLOAT_EQ(grenadiers->getSpawnScore(), 5.0f);
    // Index 2 is one past the last faction. The command is dropped and does not land on faction 0,
    // whose first group keeps its score of 1.
    run("<command class='faction' faction_id='2' spawn_score='9' />");
    EXPECT_FLOAT_EQ(factions[0].getSoldierGroup(0)->getSpawnScore(), 1.0f);
}

// Checks the default values of set_comms and set_soldier_spawn and that faction ids outside the
// two factions are refused.
TEST_F(FactionCommands, CommsAndSpawnability) {
    setVerbose(true);
    EXPECT_EQ(run("<command class='set_comms' />"), (FactionLines{"command class set_comms", "command = set_comms"}));
    // The event is four bytes: the code, the faction, enabled and report. With no attributes this
    // means faction 0 with both flags on.
    EXPECT_EQ(global(), TestSupport::bytes({Interaction::SET_COMMS, 0, 1, 1}));
    run("<command class='set_comms' faction_id='1' enabled='1' report='0' />");
    EXPECT_EQ(global(), TestSupport::bytes({Interaction::SET_COMMS, 1, 1, 0}));
    // The byte would name faction 0 on the clients.
    run("<command class='set_comms' faction_id='256' enabled='0' />");
    EXPECT_EQ(global(), "");

    EXPECT_EQ(run("<command class='set_soldier_spawn' faction_id='1' enabled='0' />"),
              (FactionLines{"command class set_soldier_spawn", "command = set_soldier_spawn"}));
    EXPECT_FALSE(factions[1].getSoldierSpawnability());
    // A missing enabled counts as true, so this switches the spawning turned off just before back
    // on.
    run("<command class='set_soldier_spawn' faction_id='1' />");
    EXPECT_TRUE(factions[1].getSoldierSpawnability());
    // Faction 5 does not exist, and faction 0, the default when no id is given, must not be
    // switched off in its place.
    run("<command class='set_soldier_spawn' faction_id='5' enabled='0' />");
    EXPECT_TRUE(factions[0].getSoldierSpawnability());
}

// Checks that set_marker rebuilds a marker from scratch each time, so attributes left out return
// to their initial values, and that a marker shown nowhere is removed.
TEST_F(FactionCommands, MarkersStartFromTheirInitialValues) {
    run("<command class='set_marker' faction_id='1' id='3' atlas_index='2' text='Bridge' position='100 0 120' "
        "color='1 0 0 1' range='40' size='2' show_in_game_view='0' show_at_screen_edge='0' type_key='obj' />");
    ASSERT_EQ(factions[1].getMarkers().count(3), 1u);
    const FactionControl::Marker& first = factions[1].getMarkers().at(3);
    EXPECT_EQ(first.getText(), "Bridge");
    EXPECT_EQ(first.getAtlasIndex(), 2);
    // The height comes from the ground and not from the command: '100 0 120' ends up at y 5 on the
    // flat grid.
    EXPECT_EQ(first.getPosition(), Ogre::Vector3(100.0f, 5.0f, 120.0f));
    EXPECT_EQ(first.getColour(), Ogre::ColourValue::Red);
    EXPECT_FLOAT_EQ(first.getRange(), 40.0f);
    EXPECT_FLOAT_EQ(first.getSize(), 2.0f);
    // Game view and screen edge are switched off and the map is not mentioned, so the map is the
    // only view left.
    EXPECT_EQ(first.getViews(), (std::set<int32_t>{FactionControl::Marker::MAP_VIEW}));
    EXPECT_EQ(first.getTypeKey(), "obj");

    // Same faction and id, but no other attributes. The text, colour and position given before
    // must not survive, and the marker is fetched again because the command may have replaced it.
    run("<command class='set_marker' faction_id='1' id='3' />");
    const FactionControl::Marker& second = factions[1].getMarkers().at(3);
    EXPECT_EQ(second.getText(), "");
    EXPECT_EQ(second.getAtlasIndex(), 0);
    EXPECT_EQ(second.getPosition(), Ogre::Vector3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(second.getColour(), Ogre::ColourValue::White);
    // A marker with no view switched off has an empty set, so empty does not mean hidden here.
    // Only when a view is turned off are the remaining ones listed, as the next command shows.
    EXPECT_TRUE(second.getViews().empty());
    EXPECT_EQ(second.getTypeKey(), "default");

    run("<command class='set_marker' faction_id='1' id='3' show_in_map_view='0' />");
    EXPECT_EQ(factions[1].getMarkers().at(3).getViews(),
              (std::set<int32_t>{FactionControl::Marker::GAME_VIEW, FactionControl::Marker::SCREEN_EDGE}));

    // Shown nowhere, or disabled: removed; an unknown faction or id changes nothing.
    run("<command class='set_marker' faction_id='1' id='4' />");
    // With all three views off, marker 3 is not stored with an empty set, which would look like a
    // marker without restrictions, but taken out.
    run("<command class='set_marker' faction_id='1' id='3' show_in_map_view='0' show_in_game_view='0' "
        "show_at_screen_edge='0' />");
    EXPECT_EQ(factions[1].getMarkers().count(3), 0u);
    run("<command class='set_marker' faction_id='1' id='9' enabled='0' />");
    run("<command class='set_marker' faction_id='7' id='4' enabled='0' />");
    // Without faction_id this means faction 0, which has no marker 4; the marker of that id in
    // faction 1 has to stay.
    run("<command class='set_marker' id='4' enabled='0' />");
    EXPECT_EQ(factions[1].getMarkers().size(), 1u);
    run("<command class='set_marker' faction_id='1' id='4' enabled='0' />");
    EXPECT_TRUE(factions[1].getMarkers().empty());
    EXPECT_TRUE(factions[0].getMarkers().empty());
}

// Checks how set_world_situation merges factions, regions and visuals into the existing record,
// which values new entries start with, and that clients receive the record as a whole.
TEST_F(FactionCommands, WorldSituationIsEditedAndSentWhole) {
    // Faction 1 exists before the command, to show what happens to an entry that is named again
    // without attributes.
    situation.getFactions()[1].name = "old";
    situation.getFactions()[1].colour = Ogre::ColourValue::Blue;
    run("<command class='set_world_situation'>"
        "<faction id='1' /><faction id='2' name='Reds' color='1 0 0 1' />"
        "<region id='5' name='Hills' position='1 2' size='3 4' value='0.5'><occupant id='2' /><occupant id='3' />"
        "</region><region id='6' />"
        "<visual id='1' layer='2' color_faction='2' rotation='0.5' texture_rect='0 0 0.5 0.5' />"
        "<visual id='2' layer='2' color='0 1 0 1' /><visual id='8' layer='4' enabled='0' />"
        "</command>");
    const auto& entries = situation.getFactions();
    // The missing name empties the old one, while the missing colour leaves the blue in place.
    EXPECT_EQ(entries.at(1).name, "");
    EXPECT_EQ(entries.at(1).colour, Ogre::ColourValue::Blue);
    EXPECT_EQ(entries.at(2).name, "Reds");
    // No faction element has id 3. The entry comes into being because region 5 names it as an
    // occupant, and it gets the placeholder name.
    EXPECT_EQ(entries.at(3).name, "unnamed faction");

    const WorldSituationRegion& hills = situation.getRegions().at(5);
    EXPECT_EQ(hills.name, "Hills");
    EXPECT_EQ(hills.position, Ogre::Vector2(1.0f, 2.0f));
    EXPECT_EQ(hills.size, Ogre::Vector2(3.0f, 4.0f));
    EXPECT_EQ(hills.textureRect, Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_EQ(hills.occupants.size(), 2u);
    // Occupants point at the entries of the situation itself, so the addresses are compared. A
    // later change of a faction's colour or name is thus seen through the region as well.
    EXPECT_EQ(hills.occupants[0].faction, &entries.at(2));
    EXPECT_EQ(hills.occupants[1].faction, &entries.at(3));
    // The occupant has no value of its own in the command; the 0.5 is that of its region.
    EXPECT_FLOAT_EQ(hills.occupants[1].value, 0.5f);
    EXPECT_EQ(situation.getRegions().at(6).name, "unnamed region");

    const WorldSituation::Layer& layer = situation.getLayers().at(2);
    // The visual carries no colour but color_faction='2', and so takes the red given to faction 2
    // in the same command.
    EXPECT_EQ(layer.at(1).colour, Ogre::ColourValue::Red);
    EXPECT_EQ(layer.at(1).textureRect, Ogre::Vector4(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(layer.at(1).rotation, 0.5f);
    EXPECT_EQ(layer.at(2).colour, Ogre::ColourValue::Green);
    // A disabled visual is not stored, yet its layer 4 is created and stays empty; at() would
    // throw if it were missing.
    EXPECT_TRUE(situation.getLayers().at(4).empty());

    // The whole record goes to every client.
    std::ostringstream whole;
    situation.write(whole);
    // The expected bytes are made by writing the situation after the command, so the event has to
    // hold the final state: the code byte followed by the full record.
    EXPECT_EQ(global(), char(Interaction::SEND_WORLD_SITUATION) + whole.str());

    // Without occupants a region keeps them; occupants take the region's value.
    run("<command class='set_world_situation'><region id='5' name='Vale' /><region id='6'><occupant id='1' />"
        "</region><visual id='1' layer='2' enabled='0' /></command>");
    EXPECT_EQ(situation.getRegions().at(5).occupants.size(), 2u);
    EXPECT_EQ(situation.getRegions().at(5).name, "Vale");
    // Region 6 gives no value, and its occupant therefore gets 1.
    EXPECT_FLOAT_EQ(situation.getRegions().at(6).occupants.at(0).value, 1.0f);
    EXPECT_EQ(situation.getLayers().at(2).count(1), 0u);
}

// Checks when set_spotting sends an event, and how update_base finds its base and treats owner and
// capturable separately.
TEST_F(FactionCommands, SpottingAndBases) {
    struct Spotting {
        std::string attributes;
        bool sent;
    };
    // An event needs a vehicle that exists and a valid faction. Vehicle 5 and faction 6 are
    // unknown, and faction -1 is not made up for by a character id.
    const Spotting spottings[] = {
        {"vehicle_id='4' faction_id='1'", true},
        {"vehicle_id='4' character_id='12' faction_id='-1'", false},
        {"vehicle_id='4' faction_id='6'", false},
        {"vehicle_id='5' faction_id='1'", false},
    };
    for (const Spotting& c : spottings) {
        run("<command class='set_spotting' " + c.attributes + " />");
        EXPECT_EQ(!global().empty(), c.sent) << c.attributes;
    }
    run("<command class='set_spotting' vehicle_id='4' faction_id='1' />");
    TestSupport::ByteReader event(global());
    EXPECT_EQ(event.byte(), Interaction::SPOT_VEHICLE);
    EXPECT_EQ(event.int32(), 4);
    // The character field is -1 because the command names no character.
    EXPECT_EQ(event.int32(), -1);
    EXPECT_EQ(event.int32(), 1);

    GovernArea& bridge = *game.getRegistry().getGovernAreas()[1];
    setVerbose(true);
    // The key decides over the id and ignores case, so base 1 changes although base_id says 0.
    EXPECT_EQ(run("<command class='update_base' base_key='BRIDGE' base_id='0' owner_id='1' capturable='0' />"),
              (FactionLines{"command class update_base", "command = update_base"}));
    EXPECT_EQ(bridge.getOwnerId(), 1);
    EXPECT_FALSE(bridge.isCapturable());
    EXPECT_EQ(TestSupport::ByteReader(global()).byte(), Interaction::SET_BASE_OWNER);
    // An unknown owner leaves the owner, capturable still applies.
    run("<command class='update_base' base_id='1' owner_id='5' capturable='1' />");
    EXPECT_EQ(bridge.getOwnerId(), 1);
    EXPECT_TRUE(bridge.isCapturable());
    // The command changed only capturable, and that alone puts nothing in the global stream.
    EXPECT_EQ(global(), "");
    run("<command class='update_base' base_id='3' owner_id='0' capturable='0' />");
    run("<command class='update_base' owner_id='0' capturable='0' />");
    // Neither the unknown base 3 nor a command without any base may touch one. Both asked for
    // owner 0 and not capturable, so finding either value on some base would mean that it was
    // reached.
    for (const GovernArea* base : game.getRegistry().getGovernAreas()) {
        EXPECT_TRUE(base->isCapturable());
        EXPECT_NE(base->getOwnerId(), 0);
    }
}

}  // namespace
