/*
 * Runs byte-mutated command documents against one small battle and passes when the program
 * survives and the game still holds its two factions. Bases, machines and a recording Interaction
 * are set up first, so that commands have objects to act on and a place to record events. Each
 * mutated text that still parses is given to the stage's link, whose queue is drained at once, and
 * its root element is then given to a new MetaGameCommandHandler. The battle is never rebuilt
 * between inputs, so whatever one command changes is the starting state of the next.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "core/XmlUtil.h"
#include "factions/GovernArea.h"
#include "network/Interaction.h"
#include "tests/support/Fuzz.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Mutated command documents, as a metagame or an execute file could send
// them, run through the link's receive path and the dispatcher. The server
// must go on: every command is logged or skipped, none stops the program.
TEST(MetaGameCommandFuzz, MutatedCommandsLeaveTheGameRunning) {
    // Declared before the stage and so destroyed after it, since locals go in reverse order. The
    // folder is still there while the stage shuts down.
    TestSupport::TempFolder folder(true);
    // The 2 has to agree with the faction count checked at the end. The seeds use faction ids 0
    // and 1, so unmutated ones name factions that exist.
    TestSupport::MetaGameStage stage(2);
    // Makes bases with ids 0 to 2 and keys b0 to b2. The seeds refer to them by id ('1', '2') and
    // by key, both in the same letter case ('b2') and in another ('B1', 'B2').
    for (int32_t id = 0; id < 3; ++id) {
        GovernArea* base = new GovernArea();
        base->init(&stage.game, id);
        base->setKey("b" + std::to_string(id));
        // The game's list takes the raw pointer. The test keeps no hold on the base after this.
        GameTestAccess::governAreas(stage.game).push_back(base);
    }
    // The commands that change the battle record their events.
    GameTestAccess::addMachines(stage.game, 3);
    // Lives on this function's stack and is declared after the stage, so it is destroyed first.
    // The pointer given to the game below must therefore be cleared before the function ends.
    Interaction interaction(&stage.game);
    interaction.setRecording(true);
    GameTestAccess::interaction(stage.game) = &interaction;
    // Each seed is one well-formed command, so that a few changed bytes often leave XML that still
    // parses. Adjacent literals join into one string and only a comma ends a seed: the first entry
    // is three literals but one start_game document. A lost comma would silently merge two
    // commands into one text with two roots. Attributes use single quotes to avoid escapes. Some
    // classes appear twice, once with many attributes and once with few, such as set_marker, to
    // reach the paths for absent values as well.
    const std::vector<std::string> seeds = {
        "<command class='start_game' max_soldiers='50' soldier_capacity_model='constant' base_capture_system='2' "
        "savegame='s'><faction initial_occupied_bases='1' capacity_multiplier='0.5'><base key='B1' />"
        "<base id='2' /></faction><faction ai_accuracy='0.5' /></command>",
        "<command class='restart_game' score_mode='xp' defense_win_time_mode='custom'><faction /><faction />"
        "</command>",
        "<command class='change_game_settings' max_soldiers='100' player_bot_compensation='2'>"
        "<faction comms_disabled_capacity_multiplier='0.1' /><faction /></command>",
        "<command class='change_map' map='maps/none' suppress_default_match='1'><map_config><a b='c' />"
        "</map_config><overlay path='o' /><package path='p' /></command>",
        "<command class='chat' key='k' text='t' faction_id='1' player_id='1' position='1 2 3' priority='2' "
        "said_as_character_id='3'><replacement key='a' text='b' /></command>",
        "<command class='notify' key='k' dict='misc'><replacement key='a' text='b' /></command>",
        "<command class='update_map_view' overlay_texture='m.png' />",
        "<command class='update_score_display' id='0' text='x' color='1 0 0 1' max_text='m' />",
        "<command class='set_soundtrack' filename='a/b' enabled='0' />",
        "<command class='play_sound' filename='s.wav' faction_id='0' player_id='2' />",
        "<command class='update_camera' position='1 2 3' look_at='4 5 6' max_speed='2' reset='1' />",
        "<command class='set_metagame_event' name='call_request' enabled='0' />",
        "<command class='commander_ai' faction_id='1' base_defense='0.5' active='0' attack_target_base_id='1' "
        "attack_target_base_key='B2' commander_radio_reports='0.5' />",
        "<command class='faction_resources' faction_id='0' soldier_group_name='default' clear_weapons='1'>"
        "<weapon key='w' /></command>",
        "<command class='faction' faction_id='0' soldier_group_name='default' spawn_score='2' />",
        "<command class='set_comms' faction_id='1' enabled='0' report='1' />",
        "<command class='set_soldier_spawn' faction_id='0' enabled='0' />",
        "<command class='set_world_situation'><faction id='1' name='n' color='1 0 0 1' /><region id='2' "
        "position='1 2' size='3 4' texture_rect='0 0 1 1' value='0.5'><occupant id='1' /></region>"
        "<visual id='1' layer='2' color_faction='1' rotation='1' enabled='1' /></command>",
        "<command class='set_marker' faction_id='0' id='2' text_key='k' position='1 2 3' color='1 1 1 1' "
        "show_in_map_view='0' type_key='t' />",
        "<command class='set_spotting' faction_id='0' character_id='1' vehicle_id='2' />",
        "<command class='update_base' base_id='1' base_key='b2' owner_id='0' capturable='0' />",
        "<command class='soldier_ai' faction_id='0' soldier_group_name='default' filename='ai.xml'>"
        "<parameter class='MONITOR_ENEMIES_TIME' value='1' /></command>",
        "<command class='soldier_objective' character_id='1' objective='attack' target='1 0 2' />",
        "<command class='xp_reward' character_id='1' reward='0.5' />",
        "<command class='rp_reward' character_id='1' reward='5' />",
        "<command class='kick_player' player_id='1' message='m' />",
        "<command class='update_player' player_id='1' faction_id='1' color='1 0 0 1' squad_tag='ab' penalty='1' />",
        "<command class='update_character' id='1' dead='1' wounded='1' />",
        "<command class='update_inventory' character_id='1' untransform_count='0' container_type_id='2' "
        "container_type_class='stash' add='1'><item class='weapon' key='w' /></command>",
        "<command class='add_custom_stat' character_id='1' tag='t' />",
        "<command class='create_call' position='1 2 3' character_id='1' faction_id='1' key='c' />",
        "<command class='remove_vehicle' id='1' />",
        "<command class='update_vehicle' id='1' locked='1' health='0.5' />",
        "<command class='update_static_object' id='1' key='k' destroyed='1' />",
        "<command class='create_instance' instance_class='soldier' instance_key='default' faction_id='1' "
        "position='10 0 10' offset='0 1 0' orientation='0 1 0 1' character_id='1' activated='0' "
        "lock_player_id='1' />",
        "<command class='set_match_status' faction_id='1' win='1' lose='0' />",
        "<command class='set_game_timer' time='12.5' faction_id='0' pause='1' />",
        "<command class='save_data' filename='d/../x.xml' location='app_data'><data a='1'><b /></data>"
        "</command>",
        "<command class='set_marker' faction_id='1' />",
        "<command class='save_data' filename='settings.xml'><data /></command>",
        "<command class='make_query' id='3'><data class='general' /><data class='faction' id='1' />"
        "<data class='factions' /><data class='bases' /><data class='players' />"
        "<data class='characters' faction_id='1' position='1 2 3' range='50'><block id='3 4' /></data>"
        "<data class='character' id='0' include_equipment='1' /><data class='vehicles' key='k' type_id='2' />"
        "<data class='vehicle' id='0' /><data class='hitboxes' faction_id='0' />"
        "<data class='item_containers' faction_id='1' />"
        "<data class='resources' faction_id='0' weapons='1' carry_items='1' grenades='1' projectiles='1' "
        "vehicles='1' calls='1' />"
        "<data class='resource' weapon_key='w' carry_item_key='c' grenade_key='g' projectile_key='p' "
        "vehicle_key='v' call_key='c' />"
        "<data class='generic_nodes' id='n' tag='t' layer_name='l' />"
        "<data class='saved_data' filename='../d.xml' location='app_data' /></command>",
        "<command class='add_hitbox_check' id='h1' instance_type='character' instance_id='0' />",
        "<command class='remove_hitbox_check' id='h1' instance_type='vehicle' instance_id='2' />",
    };
    // The lambda captures by reference, so every input works on the same stage and interaction.
    TestSupport::fuzzBytes(seeds, 32, 1500, [&](const std::string& text) {
        // A new document for each input keeps nodes and the error state of an earlier parse out of
        // this one.
        TiXmlDocument document;
        // Many mutations break the XML itself. The return leaves only the lambda, so the fuzzing
        // goes on with the next input.
        if (!parseDocument(document, text, "fuzzed command"))
            return;
        stage.link.receive(document);
        // Must follow receive, and runs before the next input arrives, so that a failure in queued
        // work shows up with the text that caused it and not some inputs later.
        stage.link.processQueued();
        // A document can parse and still have no element, for example when it holds only a
        // comment. RootElement is then null, and handleCommand takes a reference, so the check has
        // to come first.
        if (const TiXmlElement* root = document.RootElement()) {
            MetaGameCommandHandler handler;
            // The handler gets its game before it is asked to dispatch anything.
            handler.setGame(&stage.game);
            // The handler needs somewhere to report a map change, which the change_map seed can
            // cause. The value is dropped, because this test only asks that the call returns.
            bool mapChanged = false;
            handler.handleCommand(*root, &mapChanged);
        }
    });
    // Getting here at all is the main result. The count adds that no mutated start_game,
    // restart_game or other command left the battle with more or fewer factions than it began
    // with.
    EXPECT_EQ(stage.game.getRegistry().getFactions().size(), 2u);
    // Takes the address of the local interaction out of the game again. The stage is destroyed
    // after the interaction, and without this line the game would hold a dangling pointer during
    // its own teardown.
    GameTestAccess::interaction(stage.game) = nullptr;
}
