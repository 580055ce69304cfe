/*
 * Checks how a MatchSettings record is written as XML attributes and read back. One helper parses
 * a text over a copy of a starting record, the other prints a record as a single string, so whole
 * records can be compared as text. On these rest the tests of the round trip, of single
 * attributes, of faction children merged by position, of bases looked up in a Game and of the
 * verbose log lines.
 */
#include "app/MatchSettings.h"

#include "core/Log.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the text does not mention keeps its value from start. The text must hold a root element,
// because the result of RootElement is dereferenced at once.
MatchSettings read(const std::string& text, const MatchSettings& start = MatchSettings(), const Game* game = nullptr) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    MatchSettings settings = start;
    MatchSettings::readXml(*document.RootElement(), settings, game);
    return settings;
}

std::string written(const MatchSettings& settings) {
    TiXmlElement element("command");
    MatchSettings::writeXml(element, settings);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

}  // namespace

TEST(MatchSettingsXml, WritesTheDefaultsAndReadsThemBack) {
    MatchSettings settings;
    // A search backwards from position 0 can match just at the start, so this is a starts-with
    // test: it fixes the order and number format of the first attributes and leaves the later ones
    // open.
    EXPECT_EQ(written(settings).rfind("<command max_soldiers=\"400\" vehicles=\"1\" soldier_capacity_model=\"variant\" "
                                      "soldier_capacity_variance=\"0.250000\" player_ai_compensation=\"4.000000\"",
                                      0),
              0u)
        << written(settings);

    settings.max_soldiers = 55;
    settings.soldier_capacity_model = false;
    settings.score_mode = 1;
    settings.base_capture_system = 3;
    settings.defense_win_time_mode = 1;
    settings.player_damage_modifier = 0.5f;
    settings.factions.resize(2);
    settings.factions[1].initial_over_capacity = 3;
    settings.factions[1].lose_without_bases = false;
    settings.factions[1].comms_disabled_capacity_multiplier = 0.5f;
    const MatchSettings back = read(written(settings));
    EXPECT_EQ(written(back), written(settings));
    EXPECT_EQ(back.factions[1].initial_over_capacity, 3);
}

TEST(MatchSettingsXml, ReadsEachAttributeByItsRule) {
    using Check = std::function<void(const MatchSettings&)>;
    struct Case {
        std::string element;
        Check check;
    };
    // Two pairs of names share a field: player_bot_compensation beats player_ai_compensation (2
    // over 3), and xp_multiplier beats progress_multiplier (3 over 2). Words match by exact case,
    // so 'xp' gives score mode 1 and 'XP' gives 0. base_capture_system takes a word or a number,
    // and 'x', which is neither, gives 0.
    const Case cases[] = {
        {"<c player_bot_compensation='2' player_ai_compensation='3' />",
         [](const MatchSettings& s) { EXPECT_FLOAT_EQ(s.player_ai_compensation, 2.0f); }},
        {"<c player_ai_compensation='3' />",
         [](const MatchSettings& s) { EXPECT_FLOAT_EQ(s.player_ai_compensation, 3.0f); }},
        {"<c progress_multiplier='2' xp_multiplier='3' />",
         [](const MatchSettings& s) { EXPECT_FLOAT_EQ(s.xp_multiplier, 3.0f); }},
        {"<c progress_multiplier='2' />", [](const MatchSettings& s) { EXPECT_FLOAT_EQ(s.xp_multiplier, 2.0f); }},
        {"<c base_capture_system='single' />", [](const MatchSettings& s) { EXPECT_EQ(s.base_capture_system, 1); }},
        {"<c base_capture_system='3' />", [](const MatchSettings& s) { EXPECT_EQ(s.base_capture_system, 3); }},
        {"<c base_capture_system='x' />", [](const MatchSettings& s) { EXPECT_EQ(s.base_capture_system, 0); }},
        {"<c defense_win_time_mode='custom' />", [](const MatchSettings& s) { EXPECT_EQ(s.defense_win_time_mode, 1); }},
        {"<c score_mode='XP' />", [](const MatchSettings& s) { EXPECT_EQ(s.score_mode, 0); }},
        {"<c score_mode='xp' />", [](const MatchSettings& s) { EXPECT_EQ(s.score_mode, 1); }},
        {"<c soldier_capacity_model='Constant' />",
         [](const MatchSettings& s) { EXPECT_TRUE(s.soldier_capacity_model); }},
        {"<c soldier_capacity_model='constant' />",
         [](const MatchSettings& s) { EXPECT_FALSE(s.soldier_capacity_model); }},
        // A flag is read as a number: the word true is false, 2 is true.
        {"<c vehicles='true' fov='2' />",
         [](const MatchSettings& s) {
             EXPECT_FALSE(s.vehicles);
             EXPECT_TRUE(s.fov);
         }},
        {"<c clear_profiles_at_start='1' allow_spawn_point_selection='0' />",
         [](const MatchSettings& s) {
             EXPECT_EQ(s.clear_profiles_at_start, 1);
             EXPECT_FALSE(s.allow_spawn_point_selection);
         }},
    };
    // The start differs from zero so that the cases expecting 0 show a field overwritten, not one
    // left alone: 'x' must turn a capture system of 2 into 0.
    MatchSettings start;
    start.base_capture_system = 2;
    start.score_mode = 1;
    start.defense_win_time_mode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        c.check(read(c.element, start));
    }
    EXPECT_EQ(written(read("<c />", start)), written(start));
}

TEST(MatchSettingsXml, FactionChildrenReplaceTheFactionRecords) {
    MatchSettings start;
    start.factions.resize(3);
    start.factions[0].ai_accuracy = 0.5f;
    start.factions[1].capacity_offset = 7.0f;
    // Children meet the existing records by position. The first sets only the multiplier and so
    // keeps the accuracy of 0.5 from start; the third record has no child and is dropped.
    const MatchSettings settings = read("<c><faction capacity_multiplier='2' /><faction ai_accuracy='0.25' /></c>", start);
    ASSERT_EQ(settings.factions.size(), 2u);
    EXPECT_FLOAT_EQ(settings.factions[0].ai_accuracy, 0.5f);
    EXPECT_FLOAT_EQ(settings.factions[0].capacity_multiplier, 2.0f);
    EXPECT_FLOAT_EQ(settings.factions[1].ai_accuracy, 0.25f);
    EXPECT_FLOAT_EQ(settings.factions[1].capacity_offset, 7.0f);

    EXPECT_EQ(read("<c><faction /><faction /><faction /><faction /></c>", start).factions.size(), 4u);
}

TEST(MatchSettingsXml, BasesAreNamedByKeyOrId) {
    TestSupport::LogCapture capture;
    Game game(nullptr);
    for (int32_t id = 0; id < 8; ++id) {
        GovernArea* base = new GovernArea();
        base->init(&game, id);
        base->setKey("Base" + std::to_string(id) + ".xml");
        GameTestAccess::governAreas(game).push_back(base);
    }
    // Keys match without regard to case, so BASE4.xml finds id 4. The key 'nowhere' matches no
    // base, but its id of 5 is used instead and no warning is logged; 'Lost' has no id to fall
    // back on, so it is left out and logged in lower case.
    const MatchSettings settings =
        read("<c><faction initial_occupied_bases='5'><base key='BASE4.xml' /><base key='base7.XML' /></faction>"
             "<faction><base key='nowhere' id='5' /><base key='Lost' /></faction><faction /></c>",
             MatchSettings(), &game);
    EXPECT_EQ(settings.factions[0].initial_bases, (std::vector<int32_t>{4, 7}));
    // The number of bases listed replaces the attribute's 5.
    EXPECT_EQ(settings.factions[0].initial_occupied_bases, 2);
    EXPECT_EQ(settings.factions[1].initial_bases, (std::vector<int32_t>{5}));
    EXPECT_TRUE(settings.factions[2].initial_bases.empty());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"WARNING, base not found with key lost"}));
}

TEST(MatchSettingsXml, VerboseLogsEveryFactionsCapacity) {
    TestSupport::LogCapture capture;
    // Verbosity outlives this test's objects, so it is switched off again before the comparison,
    // or later tests would log more lines.
    setVerbose(true);
    read("<c><faction /><faction capacity_multiplier='0.75' capacity_offset='2' /></c>");
    setVerbose(false);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"faction capacity multiplier = 1", "faction capacity offset = 0",
                                        "faction capacity multiplier = 0.75", "faction capacity offset = 2"}));
}
