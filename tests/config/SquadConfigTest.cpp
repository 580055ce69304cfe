/*
 * Loads squad configuration files from a content package and checks the list that the game ends up
 * with: names, indexes, weapon tags per soldier slot, and the log. Tests write their XML first and
 * then call the fixture's load, which publishes the package and runs a new SquadConfigLoader on
 * the game's content. Tags have to be registered before loading, because a slot only looks them
 * up. Broken files and include cycles must end in a TextException.
 */
#include "config/SquadConfig.h"

#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

struct SquadFiles : ::testing::Test {
    // The verbose switch lies outside the fixture, so the destructor turns it off again; otherwise
    // it would stay on for tests that run later.
    SquadFiles() { setVerbose(true); }
    ~SquadFiles() override { setVerbose(false); }

    // Each call makes a new loader but adds to the same game, so configurations from several loads
    // in one test would share one list.
    void load(const std::string& name) {
        package.publish();
        SquadConfigLoader loader(game.getContent());
        loadSquadConfigs(&loader, package.file(name));
    }
    const std::vector<SquadConfig*>& configs() { return game.getContent().getSquadConfigs(); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
};

TEST_F(SquadFiles, ConfigurationsAreIndexedInDocumentOrder) {
    // Asking for an id registers the tag, which is why this comes before the load; "sniper_rifle"
    // is deliberately not asked for.
    const int32_t rifle = game.getContent().getTagId("rifle");
    const int32_t launcher = game.getContent().getTagId("launcher");
    package.write("squads.xml", R"(<squad_configs>
        <squad_config name="Rifles">
          <soldier weapon1_tag="rifle" />
          <soldier weapon1_tag="rifle" weapon2_tag="launcher" />
          <soldier />
        </squad_config>
        <squad_config />
        <squad_config name="Snipers"><soldier weapon1_tag="sniper_rifle" /></squad_config>
      </squad_configs>)");
    load("squads.xml");
    ASSERT_EQ(configs().size(), 3u);
    // The second element has no name attribute and gets "untitled"; it still takes an index of its
    // own.
    const char* names[] = {"Rifles", "untitled", "Snipers"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(configs()[size_t(i)]->getIndex(), i);
        EXPECT_EQ(configs()[size_t(i)]->name, names[i]);
        EXPECT_EQ(game.getContent().getSquadConfig(i), configs()[size_t(i)]);
    }
    // An index below zero or past the end answers null, so callers can pass -1 for no
    // configuration.
    EXPECT_EQ(game.getContent().getSquadConfig(-1), nullptr);
    EXPECT_EQ(game.getContent().getSquadConfig(3), nullptr);

    const std::vector<SquadSlot>& slots = configs()[0]->slots;
    ASSERT_EQ(slots.size(), 3u);
    // Slots follow the order of the soldier elements, and a weapon attribute that is left out
    // gives -1 for that hand.
    EXPECT_EQ(slots[0].weapon1TagId, rifle);
    EXPECT_EQ(slots[0].weapon2TagId, -1);
    EXPECT_EQ(slots[1].weapon2TagId, launcher);
    EXPECT_EQ(slots[2].weapon1TagId, -1);
    EXPECT_TRUE(configs()[1]->slots.empty());

    // A tag no weapon registered leaves the hand open and stays unregistered.
    ASSERT_EQ(configs()[2]->slots.size(), 1u);
    EXPECT_EQ(configs()[2]->slots[0].weapon1TagId, -1);
    EXPECT_FALSE(game.getContent().hasTag("sniper_rifle"));
    EXPECT_TRUE(capture.contains("  adding slot: -1 -1"));
    EXPECT_TRUE(capture.contains("  name: Snipers"));
    EXPECT_TRUE(capture.contains("loading squad configs in " + package.file("squads.xml")));
}

TEST_F(SquadFiles, AFileReferenceAmendsTheLastConfigurationOfThatFile) {
    // Registered up front so that the slot below can resolve it; in this new game the tag gets id
    // 2.
    game.getContent().getTagId("rifle");
    package.write("more.xml", R"(<squad_configs><squad_config name="A" /><squad_config name="B" /></squad_configs>)");
    package.write("none.xml", R"(<squad_configs />)");
    package.write("squads.xml", R"(<squad_configs>
        <squad_config name="First" />
        <squad_config file="more.xml" name="Renamed"><soldier weapon1_tag="rifle" /></squad_config>
        <squad_config file="none.xml" name="Lost"><soldier /></squad_config>
        <squad_config name="Last" />
      </squad_configs>)");
    load("squads.xml");
    // The reference to more.xml adds A and B in place, and the element's own name and soldier then
    // go to B, the last one added. So B becomes "Renamed" with one slot, A is untouched, and
    // "Last" follows with index 3. The reference to none.xml adds no entry, so its name "Lost" and
    // its soldier are dropped and do not fall on "Renamed".
    ASSERT_EQ(configs().size(), 4u);
    const char* names[] = {"First", "A", "Renamed", "Last"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(configs()[i]->name, names[i]);
        EXPECT_EQ(configs()[i]->getIndex(), int32_t(i));
    }
    ASSERT_EQ(configs()[2]->slots.size(), 1u);
    EXPECT_EQ(configs()[2]->slots[0].weapon1TagId, 2);
    // The file that added nothing renames nothing.
    EXPECT_TRUE(capture.contains("WARNING, squad config file none.xml added no configuration"));
}

TEST_F(SquadFiles, BrokenFilesAndCyclesStopTheProgram) {
    struct Case {
        const char* content;
        const char* line;
    };
    // The first three rows give the loader no usable element. In the last one a.xml includes
    // b.xml, which includes a.xml again, so the cycle runs over two files.
    const Case cases[] = {
        {"<squads />", "CHECK: squad_configs or squad_config element not found"},
        {"<squad_configs><squad_config></squad_configs>", "CHECK: squad_configs or squad_config element not found"},
        {"<squad_config file=\"missing.xml\" />", "CHECK: squad_configs or squad_config element not found"},
        {"<squad_configs><squad_config file=\"b.xml\" /></squad_configs>", "CHECK: file include cycle at "},
    };
    package.write("b.xml", "<squad_config file=\"a.xml\" />");
    for (const Case& c : cases) {
        package.write("a.xml", c.content);
        // Without this the halt line of the previous case would still be found.
        capture.clear();
        EXPECT_THROW(load("a.xml"), TextException) << c.content;
        EXPECT_TRUE(capture.containsText(c.line)) << c.content;
        EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!"));
    }
    package.write("a.xml", "<squad_configs />");
    // After the failed loads, the same file name with valid content must load normally in the same
    // game, so no include record may be left over from the cycle. The empty list also shows that
    // the stopped loads added no configuration.
    load("a.xml");
    EXPECT_TRUE(configs().empty());
}

}  // namespace
