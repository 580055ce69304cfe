#include "metagame/MetaGameCommandHandler.h"

#include "core/XmlUtil.h"
#include "factions/GovernArea.h"
#include "tests/support/Fuzz.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Mutated command documents, as a metagame or an execute file could send
// them, run through the link's receive path and the dispatcher. The server
// must go on: every command is logged or skipped, none stops the program.
TEST(MetaGameCommandFuzz, MutatedCommandsLeaveTheGameRunning) {
    TestSupport::TempFolder folder(true);
    TestSupport::MetaGameStage stage(2);
    for (int32_t id = 0; id < 3; ++id) {
        GovernArea* base = new GovernArea();
        base->init(&stage.game, id);
        base->setKey("b" + std::to_string(id));
        GameTestAccess::governAreas(stage.game).push_back(base);
    }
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
        "<command class='set_match_status' faction_id='1' win='1' lose='0' />",
        "<command class='set_game_timer' time='12.5' faction_id='0' pause='1' />",
        "<command class='save_data' filename='d/../x.xml' location='app_data'><data a='1'><b /></data>"
        "</command>",
        "<command class='set_marker' faction_id='1' />",
        "<command class='save_data' filename='settings.xml'><data /></command>",
    };
    TestSupport::fuzzBytes(seeds, 32, 1500, [&](const std::string& text) {
        TiXmlDocument document;
        if (!parseDocument(document, text, "fuzzed command"))
            return;
        stage.link.receive(document);
        stage.link.processQueued();
        if (const TiXmlElement* root = document.RootElement()) {
            MetaGameCommandHandler handler;
            handler.setGame(&stage.game);
            bool mapChanged = false;
            handler.handleCommand(*root, &mapChanged);
        }
    });
    EXPECT_EQ(stage.game.getFactions().size(), 2u);
}
