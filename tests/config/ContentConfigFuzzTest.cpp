// Content files come from outside the server: whatever they hold, reading
// them logs and skips, or stops through the fatal error, and never crashes.
// The run is bounded and seeded so that it repeats; ZKT_FUZZ_ITERATIONS
// asks for a longer one and ZKT_FUZZ_SEED for another.

#include "config/ChatHotkey.h"
#include "config/JournalConfig.h"
#include "config/RewardConfig.h"
#include "config/SquadConfig.h"
#include "config/ContentFiles.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/GuardedText.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// Pairs of file name and well-formed content. The files name each other, so damage to one also
// reaches readers that started from another. The map config must stay first, because the test
// takes entry 0 again as the custom config.
const char* const SEEDS[][2] = {
    {"map_config.xml",
     R"(<map_config><journal file="journal.xml" /><hotkey index="1" text="a" channel="squad" />)"
     R"(<include_layer name="layer2.x" /><reward_config file="rewards.xml"><reward class="repair" type="rp" )"
     R"(base="1" /></reward_config><faction file="f.xml" /><faction name="in" color="1 0 0"><rank xp="0.5" />)"
     R"(</faction><weapons><weapon file="w.xml" /></weapons>)"
     R"(<weapon file="single.weapon"><specification magazine_size="3" /></weapon>)"
     R"(<projectiles><projectile file="p.projectile" time_to_live="2" /></projectiles>)"
     R"(<scene><camera /><character voxel_size="0.1" /></scene><achievement name="a" /></map_config>)"},
    {"rewards.xml",
     R"(<reward_configs><reward_config file="more_rewards.xml"><reward class="enemy_shot" base="0.5" bonus="0.1" />)"
     R"(<reward class="spotting" type="rp" base="1e3" /></reward_config></reward_configs>)"},
    {"more_rewards.xml", R"(<reward_config><reward class="repair" base="2" /></reward_config>)"},
    {"all_squad_configs.xml",
     R"(<squad_configs><squad_config name="A"><soldier weapon1_tag="rifle" weapon2_tag="" /></squad_config>)"
     R"(<squad_config file="more_squads.xml" name="B"><soldier /></squad_config></squad_configs>)"},
    {"more_squads.xml", R"(<squad_config name="C"><soldier weapon2_tag="rifle" /></squad_config>)"},
    {"hotkeys.xml", R"(<hotkeys><hotkey index="0" text="x" channel="screen" /><hotkey index="7" /></hotkeys>)"},
    {"journal.xml",
     R"(<journal text_scale="1.5"><entry key="start"><title value="t" /><text value="x" /><image file="i" />)"
     R"(</entry><entry /></journal>)"},
    {"scene.xml", R"(<scene><camera /><listener /><character voxel_size="-1.0" /></scene>)"},
    {"w.xml",
     R"(<weapons><weapon key="r"><specification magazine_size="5" kill_probability="-1" barrel_offset_3d="1 2 3" )"
     R"(character_state="stun" spawn_instance_class="vehicle" /><animation key="hold" ref="3" />)"
     R"(<animation key="walking" stance_key="prone" animation_key="a" /><stance state_key="standing" )"
     R"(accuracy="0.9" /><model filename="m.xml" /><commonness value="2" /><modifier class="speed" value="1" />)"
     R"(<modifier class="projectile_hit_result" /><ballistics max_speed="3" /><projectile file="p.projectile" />)"
     R"(<shield offset="0 1 0" extent="1 1 1" /><sound key="fire" filename="f.wav" /><sound class="ricochet" )"
     R"(key="terrain" filename="r.wav" /><effect class="muzzle" ref="flash" /><effect class="ricochet" ref="x" />)"
     R"(</weapon><weapon file="single.weapon" /></weapons>)"},
    {"single.weapon", R"(<weapon key="s"><specification kill_probability="0.5" /><tag name="t" /></weapon>)"},
    {"p.projectile",
     R"(<projectile class="grenade" key="g" slot="0"><result class="blast" radius="3" /><trigger class="impact">)"
     R"(<collider class="vehicle" enabled="0" faction_compare="equal" /></trigger><rotation class="random" />)"
     R"(<trail probability="0.5" key="k" /><effect class="activated" ref="e" /><sound class="result" key="other" )"
     R"(filename="s.wav" /><throwable max_speed="4" /><model filename="m.xml" /></projectile>)"},
    {"list.xml", R"(<projectiles><projectile class="line" /><projectile file="p.projectile" /></projectiles>)"},
    {"all_visual_items.xml",
     R"(<visual_items><visual_item key="a" time_to_live="3"><model filename="m.xml" /><effect ref="e" />)"
     R"(</visual_item><visual_item file="v.xml" max_time_to_live="2" /></visual_items>)"},
    {"v.xml", R"(<visual_item key="b" min_time_to_live="1" />)"},
    {"f.xml",
     R"(<faction name="f" color="#ff8000" map_view_color_intensity="0.5" firstnames_file="first.txt" )"
     R"(lastnames_file="last.txt"><campaign_completion><state key="won" icon_filename="w.png" />)"
     R"(</campaign_completion><rank xp="0.1" name="r"><hud_icon filename="" /></rank><rank /></faction>)"},
    {"first.txt", "Ann\nBo\n"},
    {"last.txt", "Smith"},
    {"m.xml", R"(<model><voxels><voxel x="0" y="0" z="0" /></voxels></model>)"},
};

// The order matters: mutate() picks from positions 15 to 30 for what follows an opening bracket
// and from 31 to 41 for what comes after it, so new tokens belong at the end. The numbers sit at
// the edges of their types: 2147483648 is one above the largest 32-bit integer, -2147483649 one
// below the smallest, and 1e39 is too large for a float.
const char* const TOKENS[] = {
    "<", ">", "/>", "</", "\"", "=", " ", "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#0;", "&#x10FFFF;", "\xff",
    "map_config", "reward_configs", "reward_config", "reward", "squad_configs", "squad_config", "soldier",
    "hotkeys", "hotkey", "journal", "entry", "title", "scene", "character", "include_layer", "file=\"",
    "file=\"rewards.xml\"", "file=\"all_squad_configs.xml\"", "file=\"map_config.xml\"", "fileref=\"journal.xml\"",
    "index=\"", "voxel_size=\"", "base=\"", "bonus=\"", "type=\"rp\"", "class=\"repair\"", "weapon1_tag=\"rifle\"",
    "-1", "0", "2147483648", "-2147483649", "1e39", "-1e39", "nan", "inf", "0x10", "1e-45", "",
    "weapon", "projectile", "visual_item", "specification", "trigger", "collider", "animation", "stance",
    "kill_probability=\"", "file=\"w.xml\"", "file=\"p.projectile\"", "file=\"list.xml\"", "class=\"",
    "key=\"", "ref=\"", "filename=\"m.xml\"", "file=\"all_visual_items.xml\"", "faction", "rank", "hud_icon",
    "color=\"", "xp=\"", "file=\"f.xml\"", "firstnames_file=\"last.txt\"",
};

// Applies one to six random edits to its own copy of the text. All choices come from the generator
// passed in, so the same generator state gives the same result; adding or removing a draw changes
// every later mutation.
std::string mutate(std::string text, std::mt19937& random) {
    const int steps = 1 + int(random() % 6);
    for (int i = 0; i < steps; ++i) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 6) {
        case 0:
            // The position may equal the size, which is valid for inserting, erasing and cutting
            // but is no character to overwrite.
            if (at < text.size())
                text[at] = char(random());
            break;
        case 1:
            text.insert(at, TOKENS[random() % (sizeof(TOKENS) / sizeof(TOKENS[0]))]);
            break;
        case 2:
            // Removes at most 15 characters; erase stops at the end of the text by itself.
            text.erase(at, random() % 16);
            break;
        case 3: {
            // Copies a piece of up to 63 characters to another place, which yields repeated
            // attributes and elements. The test for empty text avoids a remainder by zero.
            const size_t from = text.empty() ? 0 : random() % text.size();
            text.insert(at, text.substr(from, random() % 64));
            break;
        }
        case 4:
            // Cuts the text at the position, often inside a tag or a quoted value; position 0
            // leaves it empty.
            text.resize(at);
            break;
        default: {
            const std::string element = TOKENS[15 + random() % 16];
            // Opens an element and never closes it, so what follows sinks one level deeper. A
            // token that ends in a quote becomes an empty value, as in <reward index="">, while a
            // complete one gains a stray quote, as in <reward type="rp"">.
            text.insert(at, "<" + element + " " + TOKENS[31 + random() % 11] + "\">");
            break;
        }
        }
    }
    // Bounded: the run stays quick and the nesting stays shallow.
    if (text.size() > 8192)
        text.resize(8192);
    return text;
}

int iterations() {
    const char* text = std::getenv("ZKT_FUZZ_ITERATIONS");
    const int count = text ? std::atoi(text) : 0;
    // An unset variable, a zero, a negative number and text that is not a number all end up at
    // 200.
    return count > 0 ? count : 200;
}

uint32_t contentFuzzSeed() {
    const char* text = std::getenv("ZKT_FUZZ_SEED");
    // An unset or empty variable gives the fixed seed, so ordinary runs repeat. Text without
    // leading digits is not refused and gives seed 0.
    return text && *text ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261214u;
}

}  // namespace

// Each round rewrites all the files, partly mutated, makes a new game and runs every reader over
// them. A TextException counts as a refusal; the test is about getting through the rounds, and the
// totals at the end only check that the mutations were useful.
TEST(ContentConfigFuzzTest, MutatedContentFilesNeverCrashTheReaders) {
    LogCapture capture;
    EngineRoot root;
    ContentPackage package(ContentTables::getSessionResourceGroup());
    for (const auto& seed : SEEDS)
        package.write(seed[0], seed[1]);
    package.publish();
    // Verbose logging makes the readers format the damaged values into log lines too, so that code
    // is exercised as well. It is switched back after the loop.
    setVerbose(true);

    // One generator feeds every round in sequence, so a given round can be repeated only by
    // running the ones before it with the same seed.
    std::mt19937 random(contentFuzzSeed());
    const int count = iterations();
    int halted = 0;
    for (int i = 0; i < count; ++i) {
        // Every file starts again from its seed, so damage does not pile up over the rounds. About
        // one in three stays intact, which lets readers get through one file and on to the files
        // it names.
        for (const auto& seed : SEEDS)
            package.write(seed[0], random() % 3 == 0 ? std::string(seed[1]) : mutate(seed[1], random));
        // In about one round in four a mutated map config is also handed to the game directly as
        // text.
        const std::string custom = random() % 4 == 0 ? mutate(SEEDS[0][1], random) : std::string();

        // A new game for each round keeps whatever a stopped reader left half loaded from reaching
        // the next round.
        Game game(nullptr);
        game.setCustomMapConfig(custom);
        // The readers run in this order on the same game, so a later one may meet what an earlier
        // one left behind when it stopped. The list has nine entries, a number the last check
        // repeats.
        const std::function<void()> readers[] = {
            [&] { game.loadMapConfigFactions(); },
            [&] { game.loadMapConfigResources(); },
            [&] { game.loadMapConfigSoldiers(); },
            [&] {
                RewardConfigLoader loader(game.getContent());
                loadRewardConfigs(&loader, package.file("rewards.xml"));
            },
            [&] {
                SquadConfigLoader loader(game.getContent());
                loadSquadConfigs(&loader, package.file("all_squad_configs.xml"));
            },
            [&] {
                HotkeyTable table;
                loadHotkeys(package.file("hotkeys.xml"), table);
            },
            [&] {
                TiXmlDocument document;
                // This element is always well formed; the damage reaches the reader through
                // journal.xml.
                document.Parse(R"(<journal file="journal.xml" />)");
                loadJournalConfig(game, document.RootElement());
            },
            [&] { game.loadVisualItems(); },
            [&] { game.loadItemMeshes(); },
        };
        for (const auto& read : readers) {
            // The try is inside the loop, so a refusal ends one reader and the others still run.
            // Only TextException is accepted: any other exception leaves the test body and fails
            // it.
            try {
                read();
            } catch (const TextException&) {
                ++halted;
            }
        }
        // Every run starts without factions.
        for (auto& entry : GameTestAccess::factions(game))
            delete entry.second;
        // The pointers dangle once deleted, so the map is emptied before the game is destroyed at
        // the end of the round.
        GameTestAccess::factions(game).clear();
        // Keeps the captured log from growing over all the rounds.
        capture.clear();
    }
    setVerbose(false);
    // Some inputs must get through and some must be refused, or the mutations
    // missed the readers.
    EXPECT_GT(halted, 0);
    // There are nine reader runs per round, so 200 rounds make 1800, and at least one must finish
    // without being refused. The factor has to follow the number of readers.
    EXPECT_LT(halted, count * 9);
}

TEST(ContentConfigFuzzTest, ContentTextsEndingMidCharacterAreNeverReadPastTheirEnd) {
    TestSupport::LogCapture capture;
    for (const std::string& text : TestSupport::textsEndingMidCharacter()) {
        const TestSupport::GuardedText guarded(text);
        // Each text gets its own document, so an error left by one parse cannot affect the next.
        // Nothing is asserted about the result, since a text cut inside a character may be
        // refused; what counts is that the parse returns.
        TiXmlDocument document;
        parseContentText(document, guarded.view(), "text");
    }
}
