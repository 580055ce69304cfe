/*
 * Runs loadStaticObjects over XML written into a content package and checks the records that end
 * up in the game's content tables. The fixture builds a fresh Game for every test and pushes a
 * default record first, so loaded records start at position 1. A test writes its included files,
 * calls load with the main document and reads the specs by position. Outcomes that leave no
 * record, such as rejected events or an empty included file, are checked through the captured log.
 */
#include "config/StaticObjectConfigLoader.h"

#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;

namespace {

// Members are built in the order of declaration and destroyed in reverse, so game goes first and
// capture, which is built before the others, can still take log lines from them.
struct StaticObjectFiles : ::testing::Test {
    StaticObjectFiles() {
        setVerbose(true);
        // The accessor gives an assignable pointer, so sound loading reaches the fixture's
        // recorder. The destructor sets it back to null before game and aural are destroyed.
        GameTestAccess::auralManager(game) = &aural;
        // The game's initialisation lists the default first.
        StaticObjectSpec* defaultSpec = new StaticObjectSpec();
        defaultSpec->id = 0;
        defaultSpec->key = "default";
        game.getContent().getStaticObjectSpecs().push_back(defaultSpec);
    }
    ~StaticObjectFiles() override {
        GameTestAccess::auralManager(game) = nullptr;
        setVerbose(false);
    }

    // Publishing happens after the write, so files a test wrote before calling this are covered by
    // the same publish.
    void load(const std::string& content) {
        package.write("objects.xml", content);
        package.publish();
        StaticObjectConfigLoader loader(game.getContent(), game);
        loadStaticObjects(&loader, package.file("objects.xml"));
    }
    const std::vector<StaticObjectSpec*>& specs() { return game.getContent().getStaticObjectSpecs(); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    RecordingAuralManager aural;
    Game game{nullptr};
};

TEST_F(StaticObjectFiles, RecordsFollowTheDefaultInDocumentOrder) {
    load(R"(<static_objects>
              <static_object key="fence" destroy_on_blast="1" blast_damage_threshold="0.5" />
              <static_object destroy_on_request="1" undestroy_on_block_activate="true" />
              <static_object key="bush" destroy_on_drive_over="1" undestroy_on_block_activate="0">
                <destroy_on_drive_over_tags><tag name="tank" /><tag name="" /></destroy_on_drive_over_tags>
                <destroy_on_drive_over_tags><tag name="car" /></destroy_on_drive_over_tags>
              </static_object>
              <other />
            </static_objects>)");
    EXPECT_TRUE(capture.contains("loading static objects in " + package.file("objects.xml")));
    // Three static_object elements plus the default make four; the unknown element adds nothing
    // and is no error.
    ASSERT_EQ(specs().size(), 4u);
    for (int32_t id = 0; id < 4; ++id)
        EXPECT_EQ(specs()[size_t(id)]->getId(), id);
    const StaticObjectSpec& fence = *specs()[1];
    EXPECT_EQ(fence.key, "fence");
    EXPECT_TRUE(fence.destroy_on_blast);
    EXPECT_FLOAT_EQ(fence.blast_damage_threshold, 0.5f);
    // The fence leaves this attribute out, so true is its default.
    EXPECT_TRUE(fence.undestroy_on_block_activate);

    const StaticObjectSpec& requested = *specs()[2];
    EXPECT_EQ(requested.key, "");
    // Only destroy_on_request is set on this record, as the next check shows, and that alone makes
    // it destructible.
    EXPECT_TRUE(requested.isDestructible());
    EXPECT_FALSE(requested.destroy_on_blast || requested.destroy_on_stab || requested.destroy_on_drive_over);
    // The word true reads as false here, just like the 0 on the bush; only leaving the attribute
    // out gives true.
    EXPECT_FALSE(requested.undestroy_on_block_activate);
    EXPECT_FLOAT_EQ(requested.blast_damage_threshold, -1.0f);

    const StaticObjectSpec& bush = *specs()[3];
    EXPECT_FALSE(bush.undestroy_on_block_activate);
    // The empty tag name is dropped, and only the first destroy_on_drive_over_tags element counts.
    // The second is not even read for names, so "car" never becomes a known tag.
    EXPECT_EQ(bush.destroy_on_drive_over_tags, std::vector<int32_t>{game.getContent().getTagId("tank")});
    EXPECT_FALSE(game.getContent().hasTag("car"));
}

TEST_F(StaticObjectFiles, SoundsEffectsAndEvents) {
    // A single static_object may be the root itself, without the surrounding list.
    load(R"(<static_object key="crate">
              <sound key="destroy" filename="break.wav" priority="2" /><sound key="hit" filename="hit.wav" />
              <effect event_key="destroy" key="other" ref="dust" /><effect event_key="drive" ref="x" />
              <event><trigger class="destroy" /><result class="reward" xp="1" /></event>
              <event><trigger class="impact" /><result class="reward" /></event>
              <event><trigger class="destroy" /><result class="blast" /></event>
              <event><trigger class="destroy" /></event>
            </static_object>)");
    ASSERT_EQ(specs().size(), 2u);
    const StaticObjectSpec& crate = *specs()[1];
    ASSERT_EQ(crate.sounds.find(StaticObjectSpec::DESTROY_SOUND_KEY).size(), 1u);
    const SoundEntry& sound = crate.sounds.find(StaticObjectSpec::DESTROY_SOUND_KEY)[0];
    EXPECT_FLOAT_EQ(sound.pitchVariety, -1.0f);
    EXPECT_FLOAT_EQ(sound.volume, 1.0f);
    // Only the destroy sound reaches the aural manager; the "hit" entry is not loaded.
    EXPECT_EQ(aural.loaded, std::vector<std::string>{"break.wav"});
    EXPECT_EQ(aural.priorities, std::vector<int>{2});
    // This effect carries both key="other" and event_key="destroy", and is filed by its event_key.
    EXPECT_EQ(crate.effects.find(StaticObjectSpec::DESTROY_EFFECT_KEY).size(), 1u);
    EXPECT_EQ(crate.effects.find(HIT_TERRAIN).size(), 0u);
    // One of four events survives: the second has an invalid trigger, the third an invalid result
    // and the fourth no result at all.
    ASSERT_EQ(crate.events.size(), 1u);
    EXPECT_TRUE(crate.events[0].trigger->isDestroy());
    EXPECT_EQ(crate.events[0].key, "");
    EXPECT_TRUE(capture.contains("WARNING: invalid trigger impact"));
    EXPECT_TRUE(capture.contains("WARNING: invalid result blast"));
    EXPECT_TRUE(capture.contains("destroy event_key found"));
}

TEST_F(StaticObjectFiles, AFileReferenceAmendsOnlyWhatThatFileAdded) {
    package.write("crate.xml", R"(<static_object key="crate" />)");
    package.write("none.xml", R"(<static_objects />)");
    load(R"(<static_objects>
              <static_object file="crate.xml" destroy_on_stab="1" />
              <static_object file="none.xml" destroy_on_blast="1" />
            </static_objects>)");
    ASSERT_EQ(specs().size(), 2u);
    EXPECT_EQ(specs()[1]->key, "crate");
    EXPECT_TRUE(specs()[1]->destroy_on_stab);
    // The element that names none.xml asks for destroy_on_blast, but that file added no record.
    // The flag must not fall back on the crate loaded just before it, nor on the default.
    EXPECT_FALSE(specs()[1]->destroy_on_blast);
    EXPECT_FALSE(specs()[0]->isDestructible());
    EXPECT_TRUE(capture.contains("WARNING, static object file none.xml added no static object"));
}

TEST_F(StaticObjectFiles, FilesWithoutStaticObjectsStopTheLoad) {
    package.write("loop.xml", R"(<static_object file="loop.xml" />)");
    // A wrong root, markup that breaks off and a missing file all end in the same check.
    const char* contents[] = {R"(<objects><static_object /></objects>)", R"(<static_objects><static_object )",
                              R"(<static_object file="missing.xml" />)"};
    for (const char* content : contents) {
        // Without this, the line logged for the previous content would satisfy the check below.
        capture.clear();
        EXPECT_THROW(load(content), TextException) << content;
        EXPECT_TRUE(capture.contains("CHECK: static_objects or static_object element not found")) << content;
    }
    EXPECT_THROW(load(R"(<static_object file="loop.xml" />)"), TextException);
    EXPECT_TRUE(capture.containsText("CHECK: file include cycle at "));
    // The four failed loads added nothing, so the default is still alone.
    EXPECT_EQ(specs().size(), 1u);
}

}  // namespace
