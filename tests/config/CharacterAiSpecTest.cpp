/*
 * Checks how AI parameters get from XML elements into a CharacterAiSpec. The fixture's read()
 * publishes the package files, parses one element and runs the loader either on a given record or
 * on a new one. Values pass through three layers: the tuned defaults, then any file the element
 * names, then the element's own parameters, with the later layer winning. The tests also separate
 * two failure modes: a bad file stops the load of a new record but is skipped when an existing
 * record is changed.
 */
#include "config/CharacterAiSpec.h"

#include "config/CharacterAiConfigLoader.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// Several tests match lines the loader logs, so verbose logging is switched on for each test and
// off again afterwards, as the setting outlives the fixture.
struct AiFiles : ::testing::Test {
    AiFiles() { setVerbose(true); }
    ~AiFiles() override { setVerbose(false); }

    // Reads the element into the target, or into a new record the test owns.
    CharacterAiSpec* read(const std::string& text, CharacterAiSpec* target = nullptr) {
        package.publish();
        TiXmlDocument document;
        document.Parse(text.c_str());
        CharacterAiConfigLoader loader;
        loader.setTarget(target);
        CharacterAiSpec::load(loader, document.RootElement());
        if (!target)
            owned.reset(loader.getTarget());
        // A record made here stays valid until the next read without a target, since resetting the
        // owner deletes the earlier one. A target that was passed in remains the caller's.
        return loader.getTarget();
    }

    // Members are built in this order and destroyed in reverse, so the capture is in place before
    // the engine root, package and game start and is still there when they go.
    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
    std::unique_ptr<CharacterAiSpec> owned;
};

TEST(CharacterAiSpecDefaults, AreTheTunedValues) {
    const CharacterAiSpec spec;
    EXPECT_EQ(spec.VEHICLE_STUCK_SHORT_TIME, 10.0f);
    EXPECT_EQ(spec.GUARD_STEPS, 2);
    EXPECT_EQ(spec.ACCURACY_PENALTY_WEAR_OFF_RATE, 1.0f / 3);
    // The default is the next float above 0.08f. EXPECT_EQ compares exactly, so the plain literal
    // would fail here.
    EXPECT_EQ(spec.MAX_OBJECTS_PER_SQM_TO_CONSIDER_DEPLOYMENT, std::nextafter(0.08f, 1.0f));
    EXPECT_EQ(spec.DEPLOYMENT_ROAD_AVOIDANCE_DISTANCE, -1.0f);
    EXPECT_EQ(spec.FIGHTING_APPROACH_ALARM_MAX_SOLDIERS, 12);
    EXPECT_TRUE(spec.USES_VEHICLES);
    EXPECT_FALSE(spec.FORCE_AS_LEADER);
    EXPECT_TRUE(spec.AVOID_MOVING_VEHICLES);
    EXPECT_EQ(spec.BEING_SHOT_AT_UNALERTED_DETECTION_DELAY, 0.2f);
}

TEST_F(AiFiles, ParametersAreReadByTheirKind) {
    // Names match in any letter case and are logged in capitals. RUN_LIMIT appears twice to show
    // that the later value wins.
    const CharacterAiSpec* spec = read(R"(<ai>
        <parameter class="guard_steps" value="2.7" />
        <parameter class="FORCE_AS_LEADER" value="0.5" />
        <parameter class="USES_VEHICLES" value="2" /><parameter class="AVOID_MOVING_VEHICLES" value="true" />
        <parameter class="STAB_RANGE" /><parameter class="RUN_LIMIT" value="1" /><parameter class="RUN_LIMIT" value="4" />
        <parameter class="nonsense" value="1" /><parameter />
      </ai>)");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->GUARD_STEPS, 2);
    // The value is cut to a whole number before it is tested: 0.5 becomes 0 and so false, 2 is
    // true, and the word "true" has no leading digits and counts as 0.
    EXPECT_FALSE(spec->FORCE_AS_LEADER);
    EXPECT_TRUE(spec->USES_VEHICLES);
    EXPECT_FALSE(spec->AVOID_MOVING_VEHICLES);
    // A parameter that is named but has no value attribute is set to 0, while one that is not
    // named, such as WAIT_TIME below, keeps its default.
    EXPECT_EQ(spec->STAB_RANGE, 0.0f);
    EXPECT_EQ(spec->RUN_LIMIT, 4.0f);
    EXPECT_EQ(spec->WAIT_TIME, 1.2f);
    // A parameter without a class is treated as one with an empty name, which is why the last
    // warning has two spaces in a row.
    for (const char* line : {"loading ai", "parameter GUARD_STEPS found, =2.7", "parameter FORCE_AS_LEADER found, =0.5",
                             "WARNING, parameter NONSENSE skipped", "WARNING, parameter  skipped"}) {
        EXPECT_TRUE(capture.contains(line)) << line;
    }
}

TEST_F(AiFiles, FilesAreReadFirstToAnyDepth) {
    package.write("base.xml", R"(<ai><parameter class="WAIT_TIME" value="5" /><parameter class="RUN_LIMIT" value="8" /></ai>)");
    package.write("kind.xml", R"(<ai file="base.xml"><parameter class="RUN_LIMIT" value="9" /></ai>)");
    // The element names kind.xml, which names base.xml. The deepest file applies first: base sets
    // WAIT_TIME 5 and RUN_LIMIT 8, kind raises RUN_LIMIT to 9, and the element adds GUARD_STEPS 4.
    // Both file and fileref are followed.
    const CharacterAiSpec* spec = read(R"(<ai fileref="kind.xml"><parameter class="GUARD_STEPS" value="4" /></ai>)");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->WAIT_TIME, 5.0f);
    EXPECT_EQ(spec->RUN_LIMIT, 9.0f);
    EXPECT_EQ(spec->GUARD_STEPS, 4);
    EXPECT_TRUE(capture.contains("loading character ai in " + package.file("base.xml")));
}

TEST_F(AiFiles, TargetInPlayChangesOnlyNamedParameters) {
    CharacterAiSpec record;
    record.RUN_LIMIT = 11.0f;
    // The element is called command here, not ai: the name is checked on the root of a file but
    // not on the element passed in.
    CharacterAiSpec* target = read(R"(<command class="soldier_ai"><parameter class="GUARD_STEPS" value="5" /></command>)",
                                   &record);
    EXPECT_EQ(target, &record);
    EXPECT_EQ(record.GUARD_STEPS, 5);
    EXPECT_EQ(record.RUN_LIMIT, 11.0f);
    EXPECT_EQ(record.WAIT_TIME, 1.2f);

    // A bad file named in play is skipped; the element's own values apply.
    package.write("loop.xml", R"(<ai file="loop.xml"><parameter class="WAIT_TIME" value="3" /></ai>)");
    package.write("other.xml", "<characters />");
    for (const char* file : {"missing.xml", "other.xml", "loop.xml"}) {
        capture.clear();
        // Reset on each pass, or the 6 left by the pass before would satisfy the check.
        record.GUARD_STEPS = 0;
        read("<command file=\"" + std::string(file) + "\"><parameter class=\"GUARD_STEPS\" value=\"6\" /></command>",
             &record);
        EXPECT_EQ(record.GUARD_STEPS, 6) << file;
    }
    // The log is cleared on each pass, so it now holds only the loop.xml pass. The include is cut
    // where the file names itself, yet the file's own WAIT_TIME of 3 still applies.
    EXPECT_TRUE(capture.containsText("CHECK: file include cycle at "));
    EXPECT_EQ(record.WAIT_TIME, 3.0f);
}

TEST_F(AiFiles, BadFileAtInitialisationStops) {
    package.write("other.xml", "<ai_config />");
    for (const char* file : {"other.xml", "missing.xml"}) {
        capture.clear();
        // No target is passed, and that is what turns the same kinds of bad file that were skipped
        // above into a TextException.
        EXPECT_THROW(read("<ai file=\"" + std::string(file) + "\" />"), TextException) << file;
        EXPECT_TRUE(capture.contains("CHECK: ai element not found")) << file;
    }
}

}  // namespace
