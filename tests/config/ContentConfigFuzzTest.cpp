// Content files come from outside the server: whatever they hold, reading
// them logs and skips, or stops through the fatal error, and never crashes.
// The run is bounded and seeded so that it repeats; ZKT_FUZZ_ITERATIONS
// asks for a longer one.

#include "config/ChatHotkey.h"
#include "config/JournalConfig.h"
#include "config/RewardConfig.h"
#include "config/SquadConfig.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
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

const char* const SEEDS[][2] = {
    {"map_config.xml",
     R"(<map_config><journal file="journal.xml" /><hotkey index="1" text="a" channel="squad" />)"
     R"(<include_layer name="layer2.x" /><reward_config file="rewards.xml"><reward class="repair" type="rp" )"
     R"(base="1" /></reward_config><faction file="f.xml" /><weapons><weapon file="w.xml" /></weapons>)"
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
};

const char* const TOKENS[] = {
    "<", ">", "/>", "</", "\"", "=", " ", "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#0;", "&#x10FFFF;", "\xff",
    "map_config", "reward_configs", "reward_config", "reward", "squad_configs", "squad_config", "soldier",
    "hotkeys", "hotkey", "journal", "entry", "title", "scene", "character", "include_layer", "file=\"",
    "file=\"rewards.xml\"", "file=\"all_squad_configs.xml\"", "file=\"map_config.xml\"", "fileref=\"journal.xml\"",
    "index=\"", "voxel_size=\"", "base=\"", "bonus=\"", "type=\"rp\"", "class=\"repair\"", "weapon1_tag=\"rifle\"",
    "-1", "0", "2147483648", "-2147483649", "1e39", "-1e39", "nan", "inf", "0x10", "1e-45", "",
};

std::string mutate(std::string text, std::mt19937& random) {
    const int steps = 1 + int(random() % 6);
    for (int i = 0; i < steps; ++i) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 6) {
        case 0:
            if (at < text.size())
                text[at] = char(random());
            break;
        case 1:
            text.insert(at, TOKENS[random() % (sizeof(TOKENS) / sizeof(TOKENS[0]))]);
            break;
        case 2:
            text.erase(at, random() % 16);
            break;
        case 3: {
            const size_t from = text.empty() ? 0 : random() % text.size();
            text.insert(at, text.substr(from, random() % 64));
            break;
        }
        case 4:
            text.resize(at);
            break;
        default: {
            const std::string element = TOKENS[15 + random() % 16];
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
    return count > 0 ? count : 200;
}

}  // namespace

TEST(ContentConfigFuzzTest, MutatedContentFilesNeverCrashTheReaders) {
    LogCapture capture;
    EngineRoot root;
    ContentPackage package(Game::getSessionResourceGroup());
    for (const auto& seed : SEEDS)
        package.write(seed[0], seed[1]);
    package.publish();
    setVerbose(true);

    std::mt19937 random(20261214u);
    const int count = iterations();
    int halted = 0;
    for (int i = 0; i < count; ++i) {
        for (const auto& seed : SEEDS)
            package.write(seed[0], random() % 3 == 0 ? std::string(seed[1]) : mutate(seed[1], random));
        const std::string custom = random() % 4 == 0 ? mutate(SEEDS[0][1], random) : std::string();

        Game game(nullptr);
        game.setCustomMapConfig(custom);
        const std::function<void()> readers[] = {
            [&] { game.loadMapConfigFactions(); },
            [&] { game.loadMapConfigResources(); },
            [&] { game.loadMapConfigSoldiers(); },
            [&] {
                RewardConfigLoader loader;
                loader.setGame(&game);
                loadRewardConfigs(&loader, package.file("rewards.xml"));
            },
            [&] {
                SquadConfigLoader loader;
                loader.setGame(&game);
                loadSquadConfigs(&loader, package.file("all_squad_configs.xml"));
            },
            [&] {
                HotkeyTable table;
                loadHotkeys(package.file("hotkeys.xml"), table);
            },
            [&] {
                TiXmlDocument document;
                document.Parse(R"(<journal file="journal.xml" />)");
                loadJournalConfig(&game, document.RootElement());
            },
        };
        for (const auto& read : readers) {
            try {
                read();
            } catch (const TextException&) {
                ++halted;
            }
        }
        capture.clear();
    }
    setVerbose(false);
    // Some inputs must get through and some must be refused, or the mutations
    // missed the readers.
    EXPECT_GT(halted, 0);
    EXPECT_LT(halted, count * 7);
}
