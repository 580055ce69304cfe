/*
 * Tests reward values, the table of rewards per class, and the reading of that table from XML
 * elements and from files. The plain tests work on a local RewardConfig, while the RewardFiles
 * fixture writes a content package, loads it through RewardConfigLoader and looks at the game's
 * own configuration. Each class carries an xp and an rp value, and expectValue compares one of
 * them at a time. For broken files and include cycles the tests expect a TextException together
 * with the matching log lines.
 */
#include "config/RewardConfig.h"

#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// Members are destroyed from the bottom up, so the game goes before the package and the engine
// root, and the log capture goes last.
struct RewardFiles : ::testing::Test {
    // The package is published on each load, after the test has written its files, so a test may
    // rewrite a file and load again.
    void load(const std::string& name) {
        package.publish();
        RewardConfigLoader loader(game.getContent());
        loadRewardConfigs(&loader, package.file(name));
    }
    // Reads the configuration inside the game, which shows that the loader's results arrived
    // there.
    const RewardPair& reward(RewardConfig::RewardClass rewardClass) const {
        return game.getContent().getRewardConfig().getReward(rewardClass);
    }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
};

// The what text names the case in a failure message, since the failing line here is the same for
// all callers. Floats are compared with a small tolerance because products such as a scaled base
// need not be exact.
void expectValue(const RewardValue& value, bool enabled, float base, float bonus, const std::string& what) {
    EXPECT_EQ(value.isEnabled(), enabled) << what;
    EXPECT_FLOAT_EQ(value.getBase(), base) << what;
    EXPECT_FLOAT_EQ(value.getBonus(), bonus) << what;
}

TEST(RewardConfigTest, BuiltInValues) {
    struct Case {
        RewardConfig::RewardClass rewardClass;
        const char* name;
        bool enabled;
        float base;
        float bonus;
    };
    const Case cases[] = {
        {RewardConfig::ENEMY_SHOT, "enemy_shot", true, 0.002f, 0.002f},
        {RewardConfig::ENEMY_KILLED_IN_EXPLOSION, "enemy_killed_in_explosion", true, 0.0015f, 0.0015f},
        {RewardConfig::ENEMY_STABBED, "enemy_stabbed", true, 0.006f, 0.006f},
        {RewardConfig::SELF_KILLED, "self_killed", true, -0.001f, 0.0f},
        {RewardConfig::SELF_SUICIDE, "self_suicide", true, -0.001f, 0.0f},
        {RewardConfig::FELLOW_KILLED_IN_EXPLOSION, "fellow_killed_in_explosion", true, -0.004f, 0.0f},
        {RewardConfig::FELLOW_UNWOUND, "fellow_unwound", true, 0.006f, 0.0f},
        {RewardConfig::STAYING_ALIVE, "staying_alive", false, 0.0f, 0.0f},
        {RewardConfig::BASE_CAPTURE, "base_capture", false, 0.0f, 0.0f},
        {RewardConfig::SIDE_BASE_CAPTURE, "side_base_capture", false, 0.0f, 0.0f},
        {RewardConfig::SPOTTING, "spotting", false, 0.0f, 0.0f},
        {RewardConfig::PROMOTION, "promotion", false, 0.0f, 0.0f},
        {RewardConfig::ENEMY_PLAYER_SHOT, "enemy_player_shot", false, 0.0f, 0.0f},
        {RewardConfig::ENEMY_PLAYER_KILLED_IN_EXPLOSION, "enemy_player_killed_in_explosion", false, 0.0f, 0.0f},
        {RewardConfig::ENEMY_PLAYER_STABBED, "enemy_player_stabbed", false, 0.0f, 0.0f},
        {RewardConfig::ENEMY_KILL_COMBO, "enemy_kill_combo", true, 0.001f, 0.0f},
        {RewardConfig::REPAIR, "repair", false, 0.0f, 0.0f},
        {RewardConfig::REPAIR_COOP, "repair_coop", false, 0.0f, 0.0f},
    };
    // Stops the test when a reward class is added without a row here, so the table has to grow
    // with the enum.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), size_t(RewardConfig::REWARD_CLASS_COUNT));
    RewardConfig config;
    for (const Case& c : cases) {
        EXPECT_STREQ(RewardConfig::getClassName(c.rewardClass), c.name);
        // The name must lead back to the same enum value, so the two lookups are checked against
        // each other for every class.
        EXPECT_EQ(RewardConfig::findClass(c.name), int32_t(c.rewardClass));
        expectValue(config.getReward(c.rewardClass).xp, c.enabled, c.base, c.bonus, c.name);
        expectValue(config.getReward(c.rewardClass).rp, false, 0.0f, 0.0f, c.name);
    }
    // Names are matched by exact case, and -1 stands for no such class.
    EXPECT_EQ(RewardConfig::findClass("Enemy_shot"), -1);
}

TEST(RewardConfigTest, ValueOperations) {
    RewardValue value;
    expectValue(value, false, 0.0f, 0.0f, "new");
    value.set(0.002f, 0.002f);
    // Only one of the two parts is multiplied by the argument: 0.002 + 2 * 0.002 = 0.006, where
    // scaling both would give 0.008.
    EXPECT_EQ(value.getValue(2.0f), 0.006f);
    value.add(0.5f);
    EXPECT_FLOAT_EQ(value.getBase(), 0.502f);
    value.clear();
    expectValue(value, false, 0.0f, 0.0f, "cleared");
    // After clear the value is disabled, so neither add nor scale may move it away from zero.
    value.add(1.0f);
    value.scale(2.0f);
    expectValue(value, false, 0.0f, 0.0f, "disabled values do not change");
    // Unlike add, setAmount enables a disabled value, and it writes the same number to base and
    // bonus.
    value.setAmount(0.25f);
    expectValue(value, true, 0.25f, 0.25f, "amount");

    // A disabled value still answers its sum: callers ask isEnabled.
    RewardValue off;
    RewardValue on;
    // The pair passes both operations on to xp and rp. For xp the base goes 2 * 0.5 + 1 = 2, while
    // the bonus is scaled to 0.5 and not touched by add; the disabled rp stays at zero.
    on.set(2.0f, 1.0f);
    RewardPair pair(on, off);
    pair.scale(0.5f);
    pair.add(1.0f);
    expectValue(pair.xp, true, 2.0f, 0.5f, "xp");
    expectValue(pair.rp, false, 0.0f, 0.0f, "rp");
}

TEST(RewardConfigTest, RewardElements) {
    struct Case {
        const char* reward;
        RewardConfig::RewardClass rewardClass;
        bool rp;
        bool enabled;
        float base;
        float bonus;
    };
    // Tiny amounts count as none: a base of 0.00001 leaves the reward off and stored as zero,
    // while 0.00002 switches it on. A negative base is a real amount, and a bonus that is not a
    // number reads as 0.
    const Case cases[] = {
        // Neither base nor bonus: the reward is switched off.
        {R"(<reward class="enemy_shot" />)", RewardConfig::ENEMY_SHOT, false, false, 0.0f, 0.0f},
        {R"(<reward class="repair" type="rp" base="0.00001" bonus="0" />)", RewardConfig::REPAIR, true, false, 0.0f,
         0.0f},
        {R"(<reward class="repair" type="rp" base="0.00002" />)", RewardConfig::REPAIR, true, true, 0.00002f, 0.0f},
        // Only "rp" itself names the rp value.
        {R"(<reward class="repair" type="RP" base="3" bonus="1" />)", RewardConfig::REPAIR, false, true, 3.0f, 1.0f},
        {R"(<reward class="spotting" base="-0.5" bonus="x" />)", RewardConfig::SPOTTING, false, true, -0.5f, 0.0f},
    };
    // A new RewardConfig per case brings back the built-in values, so the first row really shows
    // enemy_shot being switched off from its enabled default.
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse((std::string("<reward_config>") + c.reward + "</reward_config>").c_str());
        RewardConfig config;
        readRewardConfig(document.RootElement(), config);
        const RewardPair& pair = config.getReward(c.rewardClass);
        expectValue(c.rp ? pair.rp : pair.xp, c.enabled, c.base, c.bonus, c.reward);
    }

    // An unknown class changes nothing.
    TiXmlDocument document;
    document.Parse(R"(<reward_config><reward class="nothing" base="9" /><reward base="9" /></reward_config>)");
    RewardConfig config;
    readRewardConfig(document.RootElement(), config);
    // No built-in base is 9 and no rp value starts enabled, so either would show that an unknown
    // or absent class had been written somewhere.
    for (int32_t i = 0; i < RewardConfig::REWARD_CLASS_COUNT; ++i) {
        const RewardPair& pair = config.getReward(RewardConfig::RewardClass(i));
        EXPECT_NE(pair.xp.getBase(), 9.0f);
        EXPECT_FALSE(pair.rp.isEnabled());
    }
}

TEST_F(RewardFiles, AFileReferenceAppliesBeforeTheElementsOwnRewards) {
    package.write("rewards.xml", R"(<reward_configs><reward_config><reward class="spotting" base="1" />)"
                                 "</reward_config></reward_configs>");
    package.write("r1.xml", R"(<reward_configs><reward_config file="r2.xml">)"
                            R"(<reward class="enemy_shot" base="0.5" /></reward_config></reward_configs>)");
    package.write("r2.xml", R"(<reward_config><reward class="enemy_shot" base="0.1" bonus="0.1" />)"
                            R"(<reward class="repair" type="rp" base="2" /></reward_config>)");
    // r2.xml is read first and sets enemy_shot to 0.1 and 0.1, then the element's own reward
    // replaces it as a whole: base 0.5 and bonus 0, not the 0.1 from the file. The repair reward,
    // named only in r2.xml, is kept. The package also holds rewards.xml, which must stay unread
    // because nothing refers to it.
    load("r1.xml");
    expectValue(reward(RewardConfig::ENEMY_SHOT).xp, true, 0.5f, 0.0f, "enemy_shot");
    expectValue(reward(RewardConfig::REPAIR).rp, true, 2.0f, 0.0f, "repair");
    EXPECT_FALSE(reward(RewardConfig::SPOTTING).xp.isEnabled());
    EXPECT_TRUE(capture.containsText("loading reward config in " + package.file("r1.xml")));
    EXPECT_FALSE(capture.containsText("rewards.xml"));
}

TEST_F(RewardFiles, AListWithoutConfigurationsLoadsNothing) {
    package.write("empty.xml", "<reward_configs />");
    // An empty list is valid input: no check fires and the built-in enemy_shot reward stays
    // enabled.
    load("empty.xml");
    EXPECT_TRUE(reward(RewardConfig::ENEMY_SHOT).xp.isEnabled());
    EXPECT_FALSE(capture.containsText("CHECK"));
}

TEST_F(RewardFiles, BrokenFilesAndCyclesStopTheProgram) {
    struct Case {
        const char* content;
        const char* line;
    };
    // A wrong root, malformed XML and a missing file all end in the same check line, because in
    // each case no usable element is found. The last row makes a.xml include itself.
    const Case cases[] = {
        {"<rewards />", "CHECK: reward_configs or reward_config element not found"},
        {"<reward_config><reward class=\"x\"></reward_config>", "CHECK: reward_configs or reward_config element not found"},
        {"<reward_config file=\"missing.xml\" />", "CHECK: reward_configs or reward_config element not found"},
        {"<reward_config file=\"a.xml\" />", "CHECK: file include cycle at "},
    };
    for (const Case& c : cases) {
        package.write("a.xml", c.content);
        // Lines from the case before would satisfy the checks below, so the capture is emptied
        // first.
        capture.clear();
        EXPECT_THROW(load("a.xml"), TextException) << c.content;
        EXPECT_TRUE(capture.containsText(c.line)) << c.content;
        EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!"));
    }
    // The parser's complaint comes before the check line.
    package.write("a.xml", "<reward_config><reward></reward_config>");
    capture.clear();
    EXPECT_THROW(load("a.xml"), TextException);
    const std::vector<std::string>& lines = capture.lines();
    // An rfind that may only match at position 0 is a test for the prefix.
    auto error = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("ERROR, ", 0) == 0;
    });
    ASSERT_NE(error, lines.end());
    EXPECT_EQ(error->rfind("ERROR, " + package.file("a.xml") + ": ", 0), 0u) << *error;
    EXPECT_NE(error->find(", row 1, column "), std::string::npos) << *error;
    // Searching only up to the error line and getting its end back means the check line was not
    // logged earlier; the next search, from the error onwards, must find it.
    EXPECT_EQ(std::find(lines.begin(), error, "CHECK: reward_configs or reward_config element not found"), error);
    EXPECT_NE(std::find(error, lines.end(), "CHECK: reward_configs or reward_config element not found"), lines.end());
}

}  // namespace
