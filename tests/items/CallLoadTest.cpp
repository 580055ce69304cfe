/*
 * Feeds small call elements to loadCallElement and checks the CallSpec objects the game ends up
 * with. A test writes its files into the content package, publishes it, and then passes elements
 * to load, which runs the loader on them. Specs pile up in the game for the length of a test, so
 * checks look at the last one or at a known position. An element with a file attribute pulls in
 * that file and then amends the last call the file made. A failed load shows as a TextException
 * together with a CHECK entry in the captured log.
 */
#include "items/CallLoadContext.h"

#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;
using Xml = TestSupport::XmlText;

namespace {

// The round has no attributes, so what the first test reads from it are the loader's defaults,
// such as 8 instances of the projectile class.
const char* const FIRE_MISSION =
    R"(<call key="strike" initiation_comment1="Fire mission" initiation_comment2="over"><round /></call>)";

// Members are built from top to bottom, so game comes last and is destroyed first, while the log
// capture, the engine root and the package still exist.
struct CallFiles : ::testing::Test {
    CallFiles() { GameTestAccess::auralManager(game) = &aural; }
    // Runs before any member is destroyed, so game goes down without a pointer to the recorder,
    // which belongs to the fixture.
    ~CallFiles() override { GameTestAccess::auralManager(game) = nullptr; }

    // Each element as one element of the map configuration.
    void load(const std::string& xml) {
        Xml element(xml);
        // A new context for each element: no context state passes from one load to the next, and
        // whatever adds up does so in the game.
        CallLoadContext context;
        context.setGame(&game);
        loadCallElement(&context, element.root());
    }
    const std::vector<CallSpec*>& calls() { return GameTestAccess::callSpecs(game); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    RecordingAuralManager aural;
    Game game{nullptr};
};

TEST_F(CallFiles, AnElementNamingAFileAmendsItsOnlyCall) {
    package.write("strike.call", FIRE_MISSION);
    package.publish();
    // The file supplies the key, the comments and the round. The element naming it adds only the
    // acknowledge time, which is 1 when nobody sets it.
    load(R"(<call file="strike.call" acknowledge_time="2.5" />)");

    ASSERT_EQ(calls().size(), 1u);
    const CallSpec& call = *calls()[0];
    EXPECT_TRUE(capture.contains("loading calls in " + package.file("strike.call")));
    EXPECT_EQ(call.getIndex(), 0);
    EXPECT_EQ(call.getSlot(), 0);
    EXPECT_EQ(call.key, "strike");
    EXPECT_FLOAT_EQ(call.acknowledgeTime, 2.5f);
    EXPECT_TRUE(call.hasProjectileRound());
    EXPECT_FALSE(call.bringsSoldiers());
    EXPECT_EQ(call.radioViewText, "Fire mission - over");
    // Coordinates are cut towards zero, not rounded or floored: 123.9 gives 123 and -56.7 gives
    // -56. Only x and z appear, and the height is left out.
    EXPECT_EQ(call.formatInitiationComment(Ogre::Vector3(123.9f, 0.0f, -56.7f)), "Fire mission, 123 -56, over");

    ASSERT_EQ(call.rounds.size(), 1u);
    const CallRound& round = call.rounds[0];
    EXPECT_EQ(round.instances, 8);
    EXPECT_EQ(round.instanceClass, INSTANCE_PROJECTILE);
    EXPECT_EQ(round.instanceSpread, Ogre::Vector3(8.0f, 7.0f, 8.0f));
    EXPECT_EQ(round.commonSpread, Ogre::Vector3::ZERO);
    EXPECT_FLOAT_EQ(round.horizontalOffsetAtSpawn, 20.0f);
    EXPECT_FLOAT_EQ(round.verticalOffsetAtSpawn, 60.0f);
    EXPECT_FLOAT_EQ(round.initialSpeedToTarget, 37.5f);
    EXPECT_FLOAT_EQ(round.launchTime, 5.0f);
    EXPECT_FLOAT_EQ(round.spawnTime, 8.0f);
    EXPECT_TRUE(round.activated);
}

TEST_F(CallFiles, OnlyTheLastCallOfTheNamedFileIsAmended) {
    package.write("older.call", R"(<call key="older" />)");
    package.write("two.xml", std::string("<calls>") + FIRE_MISSION + R"(<call key="second" /></calls>)");
    package.write("none.xml", "<calls />");
    package.publish();
    load(R"(<call file="older.call" />)");
    // With older at 0, strike lands at 1 and second at 2. Strike keeps its time of 1, while second
    // takes the 2.5, the tag and the round. The file gives second no round, so the one counted
    // below comes from this element.
    load(R"(<call file="two.xml" acknowledge_time="2.5"><tag name="reinforcements" /><round /></call>)");
    ASSERT_EQ(calls().size(), 3u);
    for (size_t i = 0; i < calls().size(); ++i)
        EXPECT_EQ(calls()[i]->getSlot(), int32_t(i));
    EXPECT_FLOAT_EQ(calls()[1]->acknowledgeTime, 1.0f);
    EXPECT_FLOAT_EQ(calls()[2]->acknowledgeTime, 2.5f);
    EXPECT_TRUE(calls()[2]->reinforcements);
    EXPECT_EQ(calls()[2]->rounds.size(), 1u);

    // A file that creates no call leaves every call as it was.
    load(R"(<call file="none.xml" acknowledge_time="9" />)");
    // The call named second is still the last in the game, so a loader that amended the last call
    // without checking that the file had added one would leave the 9 there.
    for (const CallSpec* call : calls())
        EXPECT_NE(call->acknowledgeTime, 9.0f);
}

TEST_F(CallFiles, InitiationCommentsAndAttributes) {
    struct Case {
        const char* attributes;
        const char* initiation;
        const char* radioView;
    };
    // The position placeholder goes after the first comment and before the second, and the radio
    // text joins the two with a dash. With only the second comment the dash stays, giving " - B".
    // Explicit texts win over the composed ones, and with no comment at all both stay empty,
    // without a placeholder.
    const Case cases[] = {
        {R"(initiation_comment1="A")", "A, %target_position", "A"},
        {R"(initiation_comment1="A" initiation_comment2="B")", "A, %target_position, B", "A - B"},
        {R"(initiation_comment2="B")", "%target_position, B", " - B"},
        {R"(initiation_comment1="A" initiation_comment="Own" radio_view_text="View")", "Own", "View"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        load(std::string("<call ") + c.attributes + " />");
        // Calls from earlier cases stay in the game, so the one just loaded is at the back.
        const CallSpec& call = *calls().back();
        EXPECT_EQ(call.initiationComment, c.initiation) << c.attributes;
        EXPECT_EQ(call.radioViewText, c.radioView) << c.attributes;
    }
    EXPECT_EQ(calls().back()->formatInitiationComment(Ogre::Vector3(1.0f, 2.0f, 3.0f)), "");

    // Odd values on purpose: "x" counts as true for a flag, "y" is no number and leaves the time
    // at its default of 1, and neither an empty nor an unknown tag turns on reinforcements.
    load(R"(<call name="Strike" acknowledge_comment="Roger" launch_comment="Shot" notify_metagame="1"
                  show_target_marker="0" consume_rp="x" acknowledge_time="y"><tag name="" /><tag name="other" />
                  <inventory price="30" /></call>)");
    const CallSpec& call = *calls().back();
    EXPECT_EQ(call.name, "Strike");
    EXPECT_EQ(call.acknowledgeComment, "Roger");
    EXPECT_EQ(call.launchComment, "Shot");
    EXPECT_TRUE(call.notifyMetagame);
    EXPECT_FALSE(call.showTargetMarker);
    EXPECT_TRUE(call.consumeRp);
    EXPECT_FLOAT_EQ(call.acknowledgeTime, 1.0f);
    EXPECT_FALSE(call.reinforcements);
    EXPECT_FALSE(call.bringsSoldiers());
    EXPECT_FALSE(call.hasProjectileRound());
    EXPECT_FLOAT_EQ(call.getBuyPrice(), 30.0f);
}

TEST_F(CallFiles, RoundsReadTheirInstancesSoundsEffectsAndCommands) {
    // The first round sets its values away from the defaults. Its empty key leaves the tag in use,
    // while the second round has both and the key wins.
    load(R"(<call>
              <round instances="3" instance_class="soldier" instance_key="" instance_tag="paratrooper"
                     activated="0" instance_spread="1 2 3" common_spread="4 5 6" horizontal_offset_at_spawn="1"
                     vertical_offset_at_spawn="2" initial_speed_to_target="3" launch_time="4" spawn_time="5"
                     spawn_comment="Incoming">
                <sound class="launch" filename="launch.wav" />
                <sound class="spawn" filename="spawn.wav" priority="2" volume="0.5" />
                <sound class="impact" filename="impact.wav" />
                <effect class="launch" ref="flash" />
                <effect class="result" ref="smoke" />
                <command class="spawn" value="1"><inner /></command>
              </round>
              <round instance_class="vehicle" instance_key="jeep" instance_tag="ignored" />
              <round instance_class="something" />
            </call>)");
    const CallSpec& call = *calls().back();
    ASSERT_EQ(call.rounds.size(), 3u);
    const CallRound& first = call.rounds[0];
    EXPECT_EQ(first.instances, 3);
    EXPECT_EQ(first.instanceClass, INSTANCE_SOLDIER);
    EXPECT_EQ(first.tag, "paratrooper");
    EXPECT_FALSE(first.activated);
    EXPECT_EQ(first.instanceSpread, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(first.commonSpread, Ogre::Vector3(4.0f, 5.0f, 6.0f));
    // Four floats compared at once; a failure prints both vectors.
    EXPECT_EQ(Ogre::Vector4(first.horizontalOffsetAtSpawn, first.verticalOffsetAtSpawn, first.initialSpeedToTarget,
                            first.launchTime),
              Ogre::Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ(first.spawnTime, 5.0f);
    EXPECT_EQ(first.spawnComment, "Incoming");
    // Launch and impact sounds share number 0, in the order read, and the spawn sound is alone
    // under 1.
    ASSERT_EQ(first.sounds.find(0).size(), 2u);
    ASSERT_EQ(first.sounds.find(1).size(), 1u);
    EXPECT_EQ(aural.loaded, (std::vector<std::string>{"launch.wav", "spawn.wav", "impact.wav"}));
    EXPECT_EQ(aural.priorities[1], 2);
    EXPECT_FLOAT_EQ(first.sounds.find(1)[0].volume, 0.5f);
    // Sound ids follow the order of loading: impact.wav was the third file loaded, so its id is 2
    // although it is second in its own group.
    EXPECT_EQ(first.sounds.find(0)[1].soundId, 2);
    // The result effect does not count among the launch effects, so one remains here.
    EXPECT_EQ(first.launchEffects.find(0).size(), 1u);
    ASSERT_EQ(first.commands.size(), 1u);
    // A command is kept as XML text, children included, so the checks search the string instead of
    // reading fields.
    EXPECT_NE(first.commands[0].find("<command class=\"spawn\" value=\"1\">"), std::string::npos);
    EXPECT_NE(first.commands[0].find("<inner />"), std::string::npos);
    EXPECT_TRUE(call.bringsSoldiers());

    EXPECT_EQ(call.rounds[1].instanceClass, INSTANCE_VEHICLE);
    EXPECT_EQ(call.rounds[1].key, "jeep");
    EXPECT_EQ(call.rounds[1].tag, "");
    // An unknown class gives no class at all. Only a missing attribute falls back to projectile,
    // as the first test shows.
    EXPECT_EQ(call.rounds[2].instanceClass, INSTANCE_NONE);
    EXPECT_FALSE(call.hasProjectileRound());
}

TEST_F(CallFiles, FilesWithoutCallsStopTheLoad) {
    package.write("wrong_root.xml", R"(<call_list><call key="a" /></call_list>)");
    package.write("broken.xml", R"(<calls><call key="a" /><call )");
    package.write("loop.call", R"(<call file="loop.call" />)");
    package.publish();
    // The first file has a call under the wrong root, the second breaks off after a complete call,
    // and the third was never written.
    for (const char* file : {"wrong_root.xml", "broken.xml", "missing.xml"}) {
        // Without this, the message from the previous file would satisfy the check for the next
        // one.
        capture.clear();
        EXPECT_THROW(load("<call file=\"" + std::string(file) + "\" />"), TextException) << file;
        EXPECT_TRUE(capture.contains("CHECK: calls or call element not found")) << file;
    }
    // The complete call at the start of broken.xml must not remain either: nothing is added until
    // the whole file has been parsed.
    EXPECT_TRUE(calls().empty());
    // The file names itself, so following it without a check would never end.
    EXPECT_THROW(load(R"(<call file="loop.call" />)"), TextException);
    EXPECT_TRUE(capture.containsText("CHECK: file include cycle at "));
}

}  // namespace
