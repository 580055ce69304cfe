/*
 * Writes small package configurations into a temporary working folder, reads them into a campaign
 * entry and compares the fields. The tests cover which packages yield an entry, which defaults
 * fill the gaps, and how overlays are followed from one package to the next.
 */
#include "app/CampaignEntry.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

const char* const CONFIG = "media/packages/camp/package_config.xml";

}  // namespace

TEST(CampaignEntry, AScriptAloneMakesAnEntryWithDefaultOptionsAndSuppliedPresets) {
    TestSupport::TempFolder folder(true);
    TestSupport::LogCapture capture;
    // There is no show_in_campaign_menu attribute here: naming a script is enough to get an entry.
    folder.write(CONFIG, "<package campaign_entry_script=\"x.as\"/>");
    CampaignEntry entry;
    ASSERT_TRUE(readCampaignEntry(CONFIG, "media/packages/camp/", 0, entry));
    EXPECT_EQ("x.as", entry.entry_script);
    EXPECT_EQ("media/packages/camp/", entry.package_folder);
    const CampaignOptions& o = entry.options;
    for (bool flag : {o.faction, o.presets, o.friendly_capacity, o.enemy_capacity,
                      o.friendly_accuracy, o.enemy_accuracy, o.xp_multiplier, o.rp_multiplier,
                      o.player_damage_modifier, o.allow_activate_server})
        EXPECT_TRUE(flag);
    // -1 stands for no fixed number of players, as the attribute is absent.
    EXPECT_EQ(-1, o.fixed_max_players);
    EXPECT_FALSE(o.show_host_menu_at_start);
    // No preset element was given, so four supplied ones take its place. A configuration with its
    // own preset gets only that one, as the options test shows.
    ASSERT_EQ(4u, o.preset_list.size());
    EXPECT_EQ("Let's play", o.preset_list[0].text);
    EXPECT_EQ("headstart", o.preset_list[0].id);
    // Exact float comparison works because both sides must be the float nearest to 1.18; a value
    // computed in steps could miss it.
    EXPECT_EQ(1.18f, o.preset_list[0].friendly_capacity);
    EXPECT_EQ("Presets:Custom", o.preset_list[3].text);
    EXPECT_EQ("Help:Presets:Custom", o.preset_list[3].help);
    EXPECT_EQ(0.3f, o.preset_list[3].xp_multiplier);
    // The id 0 passed above means no workshop item, so nothing is added to the list.
    EXPECT_TRUE(entry.workshop_items.empty());
}

TEST(CampaignEntry, PackagesWithoutACampaignGiveNoEntry) {
    TestSupport::TempFolder folder(true);
    TestSupport::LogCapture capture;
    CampaignEntry entry;
    // A marker that shows the caller's entry keeps its name when reading fails.
    entry.name = "untouched";
    // The three refusals in turn: no file at all, a root element of another name, and a package
    // that sets the menu flag to 0 and names no script.
    EXPECT_FALSE(readCampaignEntry(CONFIG, "p/", 0, entry));
    folder.write(CONFIG, "<other/>");
    EXPECT_FALSE(readCampaignEntry(CONFIG, "p/", 0, entry));
    folder.write(CONFIG, "<package name=\"n\" show_in_campaign_menu=\"0\"/>");
    EXPECT_FALSE(readCampaignEntry(CONFIG, "p/", 0, entry));
    EXPECT_EQ("untouched", entry.name);
}

TEST(CampaignEntry, OptionsChoicesPresetsAndOverlaysAreRead) {
    TestSupport::TempFolder folder(true);
    TestSupport::LogCapture capture;
    folder.write(CONFIG,
                 "<package show_in_campaign_menu=\"1\" name=\"Camp\" image=\"i.png\" "
                 "description=\"d\">"
                 "<overlay path=\"media/packages/a\"/><overlay path=\"\"/>"
                 "<campaign_options faction=\"0\" fixed_max_players=\"8\" "
                 "show_host_menu_at_start=\"1\">"
                 "<choice id=\"c\" text=\"t\" help=\"h\" default=\"1\">"
                 "<entry text=\"e1\" help=\"h1\"/><entry text=\"e2\"/></choice>"
                 "<choice id=\"d\"/>"
                 "<preset id=\"p\" text=\"P\" enemy_capacity=\"2.5\" xp_multiplier=\"oops\"/>"
                 "</campaign_options></package>");
    // Overlays that name each other, and one that names a missing package.
    folder.write("media/packages/a/package_config.xml",
                 "<package><overlay path=\"media/packages/b\"/></package>");
    // a leads to b and b leads back to a, so reading would never end unless a path already seen is
    // skipped.
    folder.write("media/packages/b/package_config.xml",
                 "<package><overlay path=\"media/packages/a\"/>"
                 "<overlay path=\"media/packages/gone\"/></package>");
    CampaignEntry entry;
    ASSERT_TRUE(readCampaignEntry(CONFIG, "media/packages/camp/", 42, entry));
    EXPECT_EQ("Camp", entry.name);
    EXPECT_EQ("i.png", entry.image);
    EXPECT_EQ("d", entry.description);
    // The package asks for the menu but names no script, so the default script name is filled in.
    EXPECT_EQ("start_campaign.as", entry.entry_script);
    EXPECT_FALSE(entry.options.faction);
    // Attributes missing from campaign_options keep their defaults even when others beside them
    // are set.
    EXPECT_TRUE(entry.options.presets);
    EXPECT_EQ(8, entry.options.fixed_max_players);
    EXPECT_TRUE(entry.options.show_host_menu_at_start);
    ASSERT_EQ(2u, entry.options.choices.size());
    EXPECT_EQ(1, entry.options.choices[0].default_entry);
    ASSERT_EQ(2u, entry.options.choices[0].entries.size());
    EXPECT_EQ("e2", entry.options.choices[0].entries[1].text);
    EXPECT_EQ(0, entry.options.choices[1].default_entry);
    ASSERT_EQ(1u, entry.options.preset_list.size());
    EXPECT_EQ(2.5f, entry.options.preset_list[0].enemy_capacity);
    // "oops" is no number and leaves 1.0, while friendly_accuracy, which is absent, gets 0.94. One
    // bad value does not spoil the preset: enemy_capacity is still 2.5.
    EXPECT_EQ(1.0f, entry.options.preset_list[0].xp_multiplier);
    EXPECT_EQ(0.94f, entry.options.preset_list[0].friendly_accuracy);
    // Each path appears once, in the order it was reached: a from the package, then b through a,
    // then gone through b. The empty path is dropped, but the missing package stays in the list.
    EXPECT_EQ((std::vector<std::string>{"media/packages/a", "media/packages/b", "media/packages/gone"}),
              entry.overlays);
    EXPECT_EQ((std::vector<uint64_t>{42}), entry.workshop_items);
    EXPECT_TRUE(capture.contains("overlay: media/packages/a found at media/packages/a"));
    // The missing package's configuration is reported, not fatal.
    EXPECT_TRUE(capture.contains("CHECK: package element not found"));
}
