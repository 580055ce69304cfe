/*
 * Checks how a CharacterSpec is filled from XML: parameters, animation bindings, texts and sounds,
 * with included files read before the inline content that may override them. The fixture's read()
 * publishes the package, parses one element and returns the spec the loader made. Animation keys
 * are resolved through the game's content, so tests that expect real ids must call
 * loadAnimationSet() before read(). The plain tests cover the defaults and the picking of an
 * animation, which draws from the shared random generator.
 */
#include "config/CharacterSpec.h"

#include "config/CharacterSpecLoader.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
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
#include <stdexcept>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// An animation set of twelve: "anim0" .. "anim11", with "celebrating" at 10
// and "weaponless_walking" at 11.
std::string animationSet() {
    std::string text = "<animations>";
    for (int32_t i = 0; i < 10; ++i)
        text += "<animation comment=\"anim" + std::to_string(i) + "\" />";
    return text + "<animation comment=\"celebrating\" /><animation comment=\"weaponless_walking\" /></animations>";
}

struct CharacterFiles : ::testing::Test {
    CharacterFiles() { setVerbose(true); }
    ~CharacterFiles() override { setVerbose(false); }

    // Registers the set under "soldier" with an empty model. The comment attribute is the name
    // that keys are matched against and the position in the list is the id, so "anim9" resolves to
    // 9.
    void loadAnimationSet() {
        TiXmlDocument model;
        model.Parse("<model />");
        TiXmlDocument animations;
        animations.Parse(animationSet().c_str());
        game.getContent().loadModel("soldier", model, animations);
    }
    // Reads the character element; the test owns the result.
    std::unique_ptr<CharacterSpec> read(const std::string& text) {
        package.publish();
        TiXmlDocument document;
        document.Parse(text.c_str());
        CharacterSpecLoader loader;
        loader.setContent(&game.getContent());
        loader.setPresentation(&game);
        CharacterSpec::load(loader, document.RootElement());
        // The loader gives up the spec here. The result is null when the file held an empty list,
        // so tests assert on it before using it.
        return std::unique_ptr<CharacterSpec>(loader.getSpec());
    }

    // The capture comes first so that it sees what the engine root, package and game log while
    // they start, and is destroyed after them.
    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
};

TEST(CharacterSpecDefaults, AreTheTunedValues) {
    const CharacterSpec spec;
    EXPECT_EQ(spec.id, -1);
    EXPECT_EQ(spec.name, "");
    // The default is the next float above 30, not 30 itself, and the comparison is exact.
    EXPECT_EQ(spec.CLIMBING_LADDER_STOPPING_OPPOSITESTEER_AMOUNT, std::nextafter(30.0f, 100.0f));
    EXPECT_EQ(spec.SWIMMING_STEER_AMOUNT_STROKE, std::nextafter(1.3f, 100.0f));
    EXPECT_EQ(spec.CROUCH_WALKING_DOING_SOMETHING_STEER_AMOUNT, 0.156f);
    EXPECT_EQ(spec.DEFAULT_SQUAD_CONFIG_INDEX, 0);
    EXPECT_EQ(spec.SKYDIVING_GRAVITY, -10.0f);
    EXPECT_FALSE(spec.EXPERIENCE_BLASTS_MULTIPLIED);
    EXPECT_TRUE(spec.PLAYER_AIM_TO_CROSSHAIR);
    EXPECT_EQ(spec.ENCUMBRANCE.low, -1.0f);
    EXPECT_EQ(spec.SPEED_ENCUMBERED.high, 0.5f);
    EXPECT_EQ(spec.SMALL_TO_BIG_BACKPACK_VISUAL_ENCUMBRANCE_THRESHOLD, 0.5f);
    // The special animations do not share one default: two start at -1, which means no animation,
    // while the others start at fixed ids that stay in force unless the animation set names a
    // replacement.
    EXPECT_EQ(spec.celebratingAnimationId, -1);
    EXPECT_EQ(spec.weaponlessWalkingAnimationId, 0);
    EXPECT_EQ(spec.weaponlessEndingClimbingUpLadderAnimationId, 24);
    EXPECT_EQ(spec.leavingWoundedAnimationId, -1);
    ASSERT_EQ(spec.animationBindings.size(), 1000u);
    // Each id from 0 to 999 starts bound to itself, so a spec without any animation elements picks
    // the id it is asked for.
    EXPECT_EQ(spec.animationBindings[999], std::vector<int32_t>{999});
    // The addresses are compared, so callers get the one shared object and not a copy.
    EXPECT_EQ(getDefaultCharacterSpec(), &DEFAULT_CHARACTER_SPEC);
    EXPECT_EQ(DEFAULT_CHARACTER_SPEC.animationBindings.size(), 1000u);
}

TEST_F(CharacterFiles, ParametersAreReadByTheirKind) {
    // Each line takes one reading rule: names in mixed case, fractions for whole numbers and
    // switches, a range with and without its ends, missing values, repeated names and text that is
    // not a plain number.
    std::unique_ptr<CharacterSpec> spec = read(R"(<character>
        <parameter class="Default_Squad_Config_Index" value="-3.7" />
        <parameter class="can_use_vehicles" value="0.9" />
        <parameter class="CAN_USE_INVENTORY" value="7" />
        <parameter class="PLAYER_AIM_TO_CROSSHAIR" value="true" />
        <parameter class="ENCUMBRANCE" low="2" high="4" />
        <parameter class="SPEED_ENCUMBERED" value="3" />
        <parameter class="GRAVITY" />
        <parameter class="SPEED" value="2" /><parameter class="speed" value="1.5e1" />
        <parameter class="ACCURACY" low="2" high="3" />
        <parameter class="WILLINGNESS_TO_CHAT" value="nan" />
        <parameter class="SWIMMING_GRAVITY" value="0x10" />
        <parameter class="foo" value="1" />
        <parameter value="1" />
      </character>)");
    ASSERT_TRUE(spec);
    // The fraction is cut toward zero, so -3.7 gives -3; rounding down would give -4.
    EXPECT_EQ(spec->DEFAULT_SQUAD_CONFIG_INDEX, -3);
    // Switches are cut to a whole number first: 0.9 becomes 0 and is false, 7 is true, and the
    // word "true" reads as 0 and turns off a default that was on.
    EXPECT_FALSE(spec->CAN_USE_VEHICLES);
    EXPECT_TRUE(spec->CAN_USE_INVENTORY);
    EXPECT_FALSE(spec->PLAYER_AIM_TO_CROSSHAIR);
    EXPECT_EQ(spec->ENCUMBRANCE.low, 2.0f);
    EXPECT_EQ(spec->ENCUMBRANCE.high, 4.0f);
    // A range reads only low and high. The value attribute is ignored and both ends fall to 0,
    // even though the default high was 0.5.
    EXPECT_EQ(spec->SPEED_ENCUMBERED.low, 0.0f);
    EXPECT_EQ(spec->SPEED_ENCUMBERED.high, 0.0f);
    EXPECT_EQ(spec->GRAVITY, 0.0f);
    // The lower-case name refers to the same parameter, so the second value replaces the 2; 1.5e1
    // is 15.
    EXPECT_EQ(spec->SPEED, 15.0f);
    // The reverse of the range case: a single-valued parameter ignores low and high, so its
    // missing value reads as 0.
    EXPECT_EQ(spec->ACCURACY, 0.0f);
    // "nan" becomes 0 instead of a not-a-number value, which would compare false with everything
    // and spread through later sums. Hexadecimal is not read either: 0x10 stops after the leading
    // 0 and gives 0, not 16.
    EXPECT_EQ(spec->WILLINGNESS_TO_CHAT, 0.0f);
    EXPECT_EQ(spec->SWIMMING_GRAVITY, 0.0f);
    // The log shows the number as read, before it is fitted to the parameter: -3.7 and not -3, 0.9
    // and not false.
    for (const char* line : {"parameter DEFAULT_SQUAD_CONFIG_INDEX found, =-3.7", "parameter CAN_USE_VEHICLES found, =0.9",
                             "range parameter ENCUMBRANCE found, low=2, high=4", "parameter SPEED found, =15",
                             "WARNING, parameter FOO skipped", "WARNING, parameter  skipped"}) {
        EXPECT_TRUE(capture.contains(line)) << line;
    }
}

TEST_F(CharacterFiles, FileIsReadFirstAndInlineContentWins) {
    loadAnimationSet();
    package.write("base.xml", R"(<characters>
        <character><parameter class="SPEED" value="2" /><parameter class="ACCURACY" value="0.5" />
          <animation key="anim5" target_key="anim9" add="1" /></character>
        <character><parameter class="ACCURACY" value="0.7" /></character>
      </characters>)");
    package.write("middle.xml", R"(<character file="base.xml"><parameter class="GRAVITY" value="-20" /></character>)");
    // The filename attribute names a file that does not exist and would stop the load if it were
    // followed; here the include comes from fileref.
    std::unique_ptr<CharacterSpec> spec = read(R"(<character filename="none.xml" fileref="middle.xml">
        <parameter class="SPEED" value="3" />
        <animation key="anim5" target_key="celebrating" add="1" />
      </character>)");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->SPEED, 3.0f);
    // Both characters in base.xml are read into the same spec, one after the other, so the second
    // one's 0.7 replaces the first one's 0.5.
    EXPECT_EQ(spec->ACCURACY, 0.7f);
    EXPECT_EQ(spec->GRAVITY, -20.0f);
    // Bindings build up across the layers: 5 is the default, base.xml adds 9, and the inline
    // element adds 10, the id of "celebrating".
    EXPECT_EQ(spec->animationBindings[5], (std::vector<int32_t>{5, 9, 10}));
    EXPECT_TRUE(capture.contains("loading character in " + package.file("middle.xml")));
}

TEST_F(CharacterFiles, AnimationBindingsAddReplaceAndMiss) {
    loadAnimationSet();
    std::unique_ptr<CharacterSpec> spec = read(R"(<character>
        <animation key="anim5" target_key="anim9" add="1" />
        <animation key="anim5" target_key="anim3" add="1" />
        <animation key="anim6" target_key="anim9" add="1" />
        <animation key="anim6" target_key="anim7" add="0" />
        <animation key="anim2" target_key="missing" />
        <animation key="unknown" target_key="anim1" add="1" />
        <animation key="anim4" />
        <animation target_key="anim1" />
      </character>)");
    ASSERT_TRUE(spec);
    // With add="1" the target joins the list: {5} becomes {5, 9} and then {5, 9, 3}, in the order
    // of the elements.
    EXPECT_EQ(spec->animationBindings[5], (std::vector<int32_t>{5, 9, 3}));
    // The list first grows to {6, 9}; add="0" then replaces all of it with 7.
    EXPECT_EQ(spec->animationBindings[6], (std::vector<int32_t>{7}));
    // An unknown target is stored as -1 rather than skipped, and without an add attribute it
    // replaces the default. The same happens when target_key is missing, as for anim4, and picking
    // such an animation returns -1.
    EXPECT_EQ(spec->animationBindings[2], (std::vector<int32_t>{-1}));
    EXPECT_EQ(spec->animationBindings[4], (std::vector<int32_t>{-1}));
    EXPECT_EQ(spec->pickAnimationId(2), -1);
    EXPECT_TRUE(capture.contains(" animation, key=anim5 target_key=anim9 -> id=5 target_id=9, add=1"));
    // An unknown key has no slot to change. The loader logs it and carries on, although
    // addAnimationBinding throws for -1, so the id has to be checked before that call.
    EXPECT_TRUE(capture.contains(" animation, key=unknown target_key=anim1 -> id=-1 target_id=1, add=1"));
    EXPECT_TRUE(capture.contains("WARNING, animation key missing not found"));
    EXPECT_TRUE(capture.contains("WARNING, animation key unknown not found"));
    // The special animations: found ones replace the defaults.
    EXPECT_EQ(spec->celebratingAnimationId, 10);
    EXPECT_EQ(spec->weaponlessWalkingAnimationId, 11);
    // This set has no animation for ending a ladder climb, so the default 24 stays. A failed
    // lookup must not overwrite a default with -1.
    EXPECT_EQ(spec->weaponlessEndingClimbingUpLadderAnimationId, 24);
    EXPECT_EQ(spec->leavingWoundedAnimationId, -1);
    EXPECT_TRUE(capture.contains("WARNING, animation key leaving_wounded not found"));
}

TEST_F(CharacterFiles, WithoutAnimationSetEveryKeyIsMissing) {
    std::unique_ptr<CharacterSpec> spec = read(R"(<character><animation key="anim5" target_key="anim9" /></character>)");
    ASSERT_TRUE(spec);
    // Without a set both keys resolve to -1. The source id is what decides, so nothing is changed
    // and 5 keeps its default binding; compare anim2 above, where only the target was unknown.
    EXPECT_EQ(spec->animationBindings[5], std::vector<int32_t>{5});
    for (const char* key : {"anim5", "anim9", "celebrating", "weaponless_walking"})
        EXPECT_TRUE(capture.contains("WARNING, animation key " + std::string(key) + " not found")) << key;
    EXPECT_EQ(spec->weaponlessWalkingAnimationId, 0);
}

TEST_F(CharacterFiles, BrokenFilesStop) {
    struct Case {
        const char* content;
        const char* line;
    };
    // The null case must come first: it relies on c.xml not being there, and a file written by one
    // case stays in the package for the next. The others are a wrong root, text that does not
    // parse and a file that includes itself.
    const Case cases[] = {
        {nullptr, "CHECK: characters or character element not found"},
        {"<ai />", "CHECK: characters or character element not found"},
        {"<character", "CHECK: characters or character element not found"},
        {"<character file=\"c.xml\" />", "CHECK: file include cycle at "},
    };
    for (const Case& test : cases) {
        capture.clear();
        if (test.content)
            package.write("c.xml", test.content);
        EXPECT_THROW(read("<character file=\"c.xml\" />"), TextException) << test.line;
        // Matches part of a line, because the cycle message goes on with the place where it was
        // found.
        EXPECT_TRUE(capture.containsText(test.line)) << test.line;
    }
}

TEST_F(CharacterFiles, EmptyListGivesNoSpecification) {
    package.write("empty.xml", "<characters />");
    // A list without characters is valid, so nothing is thrown, but it yields no spec either. The
    // inline SPEED does not bring one into being.
    EXPECT_EQ(read("<character file=\"empty.xml\"><parameter class=\"SPEED\" value=\"2\" /></character>"),
              nullptr);
}

TEST(CharacterSpecBindings, PickDrawsOnlyAmongSeveral) {
    LogCapture capture;
    CharacterSpec spec;
    spec.name = "grunts";
    spec.setAnimationBinding(3, 8);
    seedRandom(7);
    // The first two draws after seed 7 are noted, and the same seed is set again before each pick.
    // What the generator returns after a pick then tells how many draws the pick used.
    const int32_t next = randomInt();
    const int32_t second = randomInt();
    seedRandom(7);
    EXPECT_EQ(spec.pickAnimationId(3), 8);
    // With a single binding no number is drawn, so the generator still gives its first value.
    EXPECT_EQ(randomInt(), next);

    spec.addAnimationBinding(3, 9);
    seedRandom(7);
    const int32_t picked = spec.pickAnimationId(3);
    // With two bindings exactly one draw is used: an even number picks the first, 8, and an odd
    // one the second, 9. The draw after it is therefore the second noted value.
    EXPECT_EQ(picked, next % 2 == 0 ? 8 : 9);
    EXPECT_EQ(randomInt(), second);

    // The table holds ids 0 to 999. Picking beyond it returns the id unchanged, while setting or
    // adding there throws, so picking is the tolerant side.
    EXPECT_EQ(spec.pickAnimationId(1000), 1000);
    EXPECT_THROW(spec.setAnimationBinding(1000, 1), std::out_of_range);
    EXPECT_THROW(spec.addAnimationBinding(-1, 1), std::out_of_range);

    // A negative id is reported once and plays nothing.
    EXPECT_EQ(spec.pickAnimationId(-1), -1);
    EXPECT_EQ(spec.pickAnimationId(-5), -1);
    // The whole log is compared, so this also shows that the second negative id and the pick of
    // 1000 logged nothing.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ERROR, requesting invalid animation id for character spec grunts",
                                        "search the log for \"WARNING, animation key\" to investigate"}));
}

TEST_F(CharacterFiles, TextsAndSoundsAreFiledByTheirKeys) {
    // Fill the tags up to id 2, whatever the game registers itself.
    for (int32_t i = 0; game.getContent().getTagId("filler" + std::to_string(i)) < 2; ++i) {
    }
    // Asking for an unknown tag registers it with the next free id, so once a filler has received
    // 2 the next new name gets 3. The assert guards the fixed sound key 9 used below, which
    // depends on that id.
    const int32_t tankTag = game.getContent().getTagId("tank");
    ASSERT_EQ(tankTag, 3);
    std::unique_ptr<CharacterSpec> spec = read(R"(<character>
        <comment key="hello" text="Hi there" />
        <comment key="silent" />
        <dialogue key="talk"><comment text="first line" /><comment text="second line" /></dialogue>
        <sound key="scream" filename="a.wav" />
        <sound key="stab" filename="b.wav" volume="0.5" pitch_variety="0.2" />
        <sound filename="c.wav" />
        <sound class="vehicle" tag="tank" filename="d.wav" />
        <sound class="vehicle" tag="plane" filename="e.wav" />
        <sound class="music" filename="f.wav" />
      </character>)");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->texts.count("hello"), 1);
    EXPECT_EQ(spec->texts.get("hello", 0), "Hi there");
    // A comment without text still takes a place under its key.
    EXPECT_EQ(spec->texts.count("silent"), 1);
    // Either form of the dialogue key is accepted, with or without a number after it.
    EXPECT_GT(spec->texts.count("talk0") + spec->texts.count("talk"), 0);

    // Unknown and missing keys of class "any" are deaths; an unregistered
    // tag and another class add nothing.
    EXPECT_EQ(spec->sounds.find(CHARACTER_SOUND_DEATH).size(), 2u);
    // The size is asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(spec->sounds.find(CHARACTER_SOUND_STAB).size(), 1u);
    const SoundEntry& stab = spec->sounds.find(CHARACTER_SOUND_STAB).front();
    EXPECT_FLOAT_EQ(stab.volume, 0.5f);
    EXPECT_FLOAT_EQ(stab.pitchVariety, 0.2f);
    // A sound without pitch_variety gets -1, which keeps it apart from an explicit 0.
    EXPECT_FLOAT_EQ(spec->sounds.find(CHARACTER_SOUND_DEATH).front().pitchVariety, -1.0f);
    EXPECT_EQ(spec->sounds.find(9).size(), 1u);
    EXPECT_EQ(spec->sounds.find(CHARACTER_SOUND_VEHICLE + 4).size(), 0u);
    // Reading a sound for an unknown tag only looks the tag up. If it registered the tag, content
    // files could shift the ids of tags added later.
    EXPECT_FALSE(game.getContent().hasTag("plane"));
}

}  // namespace
