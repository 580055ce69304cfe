/*
 * Checks the small rules and defaults of the records that are filled in before a match: user data,
 * client settings and match settings, together with the text hash. Each test works on records it
 * builds itself, with no game or files involved. The match settings are compared as whole lists of
 * text lines, so a changed default, a reordered line or different spacing fails the test.
 */
#include "app/ClientSettings.h"
#include "app/MatchSettings.h"
#include "app/ServerSettings.h"
#include "app/TextHash.h"
#include "app/UserInitData.h"

#include <gtest/gtest.h>

TEST(UserInitData, SquadTagsOfOneToThreeAsciiLettersAreKept) {
    struct Case {
        std::string tag;
        std::string expected;
    };
    // A tag that breaks the rule is emptied, not shortened: "ABCD" becomes "" and not "ABC". The
    // last three cases have an allowed length and fail on a single character, either a byte above
    // 0x7F or a newline.
    const Case cases[] = {
        {"ABC", "ABC"}, {"ab", "ab"}, {"Z", "Z"},   {"", ""},          {"ABCD", ""},
        {"A1", ""},     {"a b", ""},  {"\xE9t", ""}, {"a\x80", ""}, {"ab\n", ""},
    };
    for (const Case& c : cases) {
        UserInitData user(true);
        user.squad_tag = c.tag;
        user.validateSquadTag();
        EXPECT_EQ(c.expected, user.squad_tag) << c.tag;
    }
}

TEST(UserInitData, ColourNameAndActiveFlag) {
    UserInitData user(false);
    EXPECT_FALSE(user.isActive());
    user.setActive(true);
    EXPECT_TRUE(user.isActive());
    EXPECT_FALSE(user.hasColour());
    // Alpha alone decides whether a colour counts as set: 0.5 is enough and 0.49 is not.
    user.color.a = 0.5f;
    EXPECT_TRUE(user.hasColour());
    user.color.a = 0.49f;
    EXPECT_FALSE(user.hasColour());
    user.color = Ogre::ColourValue(0.2f, 0.3f, 0.4f, 1.0f);
    // Resetting gives white with zero alpha, so a leftover red, green or blue value cannot show
    // through later.
    user.resetColour();
    EXPECT_FALSE(user.hasColour());
    EXPECT_EQ(Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.0f), user.color);

    // Two newlines, to show that every one becomes a space and not just the first.
    user.name = "a\nb\nc";
    user.cleanName();
    EXPECT_EQ("a b c", user.name);

    ClientSettings client;
    EXPECT_TRUE(client.user.isActive());
    // The client record has its own default port, which differs from the 1234 that ServerSettings
    // starts with.
    EXPECT_EQ(1024, client.server_port);
    EXPECT_FALSE(client.skip_authentication);
}

TEST(MatchSettings, DefaultRecordDescribesItselfInTheFixedLines) {
    const std::vector<std::string> expected = {
        "  max_soldier 400",
        "  variable capacity true",
        "  soldier_capacity_variance 0.25",
        "  vehicles true",
        "  player_ai_compensation 4",
        "  player_ai_reduction 0",
        "  xp_multiplier 1",
        "  rp_multiplier 1",
        "  initial_xp 1",
        "  initial_rp 0",
        "  base_capture_system 0",
        "  friendly_fire false",
        "  randomize_respawn_items false",
        "  spawn_players_with_items true",
        "  defense_win_time -1",
        "  defense_win_time_mode 0",
        "  team_kills_as_score false",
        "  score_mode 0",
        "  clear_profiles_at_start -1",
        "  allow_spawn_point_selection true",
        "  fov false",
        "  preserve_items_on_team_kill true",
        "  preserve_items_on_disconnect true",
        "  lose_last_base_without_spawnpoints true",
        "  randomize_base_owner_faction_index -1",
        "  ensure_alive_local_player_for_save true",
        "  player_damage_modifier 0",
    };
    // A default record has no factions, so these 27 lines are the whole description.
    EXPECT_EQ(expected, describeMatchSettings(MatchSettings()));
}

TEST(MatchSettings, EachFactionAddsNineLinesAndOnePerInitialBase) {
    MatchSettings settings;
    settings.factions.resize(2);
    // Faction 0 stays at its defaults and gives the plain nine lines, while faction 1 gets two
    // bases and so two lines more.
    settings.factions[1].initial_bases = {4, 11};
    settings.factions[1].capacity_multiplier = 1.5f;
    std::vector<std::string> lines = describeMatchSettings(settings);
    ASSERT_EQ(27u + 9u + 11u, lines.size());
    // The second faction starts after the 27 general lines and the nine of faction 0, at index 36.
    const std::vector<std::string> second(lines.begin() + 36, lines.end());
    // initial_occupied_bases stays 0 although two bases are listed, since it is a setting of its
    // own and not their count.
    const std::vector<std::string> expected = {
        "  faction 1",
        "    ai_accuracy 0.94",
        "    initial_over_capacity 0",
        "    initial_occupied_bases 0",
        "      base: 4",
        "      base: 11",
        "    capacity_multiplier 1.5",
        "    capacity_offset 0",
        "    lose_without_bases true",
        "    disable_enemy_spawnpoints_soldier_count_offset 0",
        "    comms_disabled_capacity_multiplier  0.75",
    };
    EXPECT_EQ(expected, second);
}

TEST(TextHash, Djb2OverSignedBytesAsUnsignedDecimal) {
    EXPECT_EQ("5381", hashText(""));
    // From the seed 5381, each step multiplies by 33 and adds the byte: 177670 after 'a', 5863208
    // after 'b', 193485963 after 'c'.
    EXPECT_EQ("193485963", hashText("abc"));
    EXPECT_EQ(193485963u, hashBytes("abc"));
    // A byte above 0x7F counts negative: 5381 * 33 - 23.
    EXPECT_EQ("177550", hashText("\xE9"));
    // The hash stops at the first zero byte.
    EXPECT_EQ(hashText("abc"), hashText(std::string("abc\0def", 7)));
}
