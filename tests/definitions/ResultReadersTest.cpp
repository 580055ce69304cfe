/*
 * Feeds small XML elements to the readers for results, result sounds and effects, and compares the
 * fields, tables and log lines they produce. Blast and hit results are written straight into a
 * projectile record, while the other classes come back as new objects, which readOther wraps so
 * that they are freed. The sound and effect tests pass several elements into one table or list,
 * because later elements may copy from or attach to earlier ones.
 */
#include "definitions/ResultReaders.h"

#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/Results.h"
#include "definitions/SoundTable.h"
#include "definitions/TextHelpers.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlText.h"
#include "tests/support/RecordingAuralManager.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;
using Xml = TestSupport::XmlText;

namespace {

std::unique_ptr<Result> readOther(const std::string& xml) {
    // The reader must set the pointer in every case, to null for a class it doesn't know. Starting
    // from 1 instead of null makes a reader that leaves it alone visible, as the null checks below
    // would then fail.
    Result* result = reinterpret_cast<Result*>(1);
    readOtherResult(Xml(xml).root(), result);
    return std::unique_ptr<Result>(result);
}

}  // namespace

TEST(ResultReadersTest, BlastResultSetsTheDefinition) {
    ProjectileSpec spec;
    readBlastOrHitResult(Xml("<result class=\"blast\" damage=\"5\" radius=\"4\" character_state=\"stun\" "
                             "faction_compare=\"not\" make_vehicle_hit_sound=\"yes\"/>")
                             .root(),
                         spec, 1);
    EXPECT_NE(dynamic_cast<BlastResult*>(spec.getResult()), nullptr);
    EXPECT_EQ(spec.resultMode, ProjectileSpec::RESULT_BLAST);
    EXPECT_FLOAT_EQ(spec.blastDamage, 5.0f);
    // No push was given, so it takes the damage value of 5. The second read gives push=2 and the
    // two part ways.
    EXPECT_FLOAT_EQ(spec.blastPush, 5.0f);
    EXPECT_FLOAT_EQ(spec.blastRadius, 4.0f);
    EXPECT_FALSE(spec.blastDecal);
    EXPECT_EQ(spec.blastFactionCompare, 1);
    EXPECT_EQ(spec.characterState, 2);
    // The word yes does not count as true.
    EXPECT_FALSE(spec.make_vehicle_hit_sound);

    // Reading into a used record shows which fields fall back and which stay. Without its
    // attribute faction_compare returns to 2, whereas the vehicle hit sound keeps the true set
    // here and the character state keeps the 2 read from stun before.
    spec.make_vehicle_hit_sound = true;
    readBlastOrHitResult(Xml("<result class=\"blast\" damage=\"5\" push=\"2\" decal=\"1\"/>").root(), spec, 1);
    EXPECT_FLOAT_EQ(spec.blastPush, 2.0f);
    EXPECT_TRUE(spec.blastDecal);
    EXPECT_EQ(spec.blastFactionCompare, 2);
    EXPECT_TRUE(spec.make_vehicle_hit_sound);
    EXPECT_EQ(spec.characterState, 2);
}

TEST(ResultReadersTest, HitResultReplacesOnlyWhatIsGiven) {
    ProjectileSpec spec;
    readBlastOrHitResult(Xml("<result class=\"blast\"/>").root(), spec, 0);
    readBlastOrHitResult(Xml("<result class=\"hit\" kill_probability=\"1.7\" kill_decay_end_time=\"x\"/>").root(),
                         spec, 0);
    EXPECT_NE(dynamic_cast<HitResult*>(spec.getResult()), nullptr);
    EXPECT_EQ(spec.resultMode, ProjectileSpec::RESULT_HIT);
    // A probability above 1 is taken as it is, not cut to 1; hits use the part above 1 for further
    // landings.
    EXPECT_FLOAT_EQ(spec.kill_probability, 1.7f);
    // Text that is no number leaves the default in place.
    EXPECT_FLOAT_EQ(spec.kill_decay_end_time, 0.75f);

    // An element of a class that belongs to the other reader must not touch the record, so the
    // very same result object has to remain.
    Result* kept = spec.getResult();
    readBlastOrHitResult(Xml("<result class=\"reward\"/>").root(), spec, 0);
    EXPECT_EQ(spec.getResult(), kept);
}

TEST(ResultReadersTest, EventResultsByClass) {
    LogCapture capture;
    // Switched on for the result lines checked further down, and off again once the elements are
    // read so that later tests are not affected.
    setVerbose(true);
    std::unique_ptr<Result> reward = readOther("<result class=\"reward\" xp=\"0.5\"/>");
    std::unique_ptr<Result> spawn = readOther("<result class=\"spawn\" instance_key=\"ammo\" max_amount=\"3\"/>");
    std::unique_ptr<Result> comms = readOther("<result class=\"comms\"/>");
    std::unique_ptr<Result> disable = readOther("<result class=\"map_disable\"/>");
    std::unique_ptr<Result> emptyCommand = readOther("<result class=\"xml_command\"/>");
    std::unique_ptr<Result> command = readOther("<result class=\"xml_command\"><command class=\"x\"/></result>");
    std::unique_ptr<Result> armory = readOther("<result class=\"armory_item_spawn\" soldier_group=\"riflemen\"/>");
    std::unique_ptr<Result> unknown = readOther("<result class=\"blast\"/>");
    setVerbose(false);

    ASSERT_NE(dynamic_cast<RewardResult*>(reward.get()), nullptr);
    const RewardPair& pair = static_cast<RewardResult*>(reward.get())->getReward();
    EXPECT_TRUE(pair.xp.isEnabled());
    // The rp was not given, yet it is enabled with value 0, as the log line shows too.
    EXPECT_TRUE(pair.rp.isEnabled());
    EXPECT_FLOAT_EQ(pair.xp.getBase(), 0.5f);
    EXPECT_TRUE(capture.contains("   result: reward, xp=0.5, rp=0"));

    SpawnResult* spawned = dynamic_cast<SpawnResult*>(spawn.get());
    ASSERT_NE(spawned, nullptr);
    // With no instance class in the element it is 4, and the smallest amount is 1 beside the given
    // maximum of 3.
    EXPECT_EQ(spawned->instanceClass, 4);
    EXPECT_EQ(spawned->key, "ammo");
    EXPECT_EQ(spawned->minAmount, 1);
    EXPECT_EQ(spawned->maxAmount, 3);
    EXPECT_EQ(spawned->positionSpread, Ogre::Vector2::ZERO);
    EXPECT_TRUE(spawned->activated);
    // Reading does not look up the key; the index stays -1 until the result is applied.
    EXPECT_EQ(spawned->getDefinitionIndex(), -1);
    EXPECT_TRUE(capture.contains("   result: spawn, instance class=4, key=ammo"));

    ASSERT_NE(dynamic_cast<MapControlResult*>(comms.get()), nullptr);
    EXPECT_TRUE(static_cast<MapControlResult*>(comms.get())->isEnable());
    EXPECT_FALSE(static_cast<MapControlResult*>(disable.get())->isEnable());
    // An xml_command needs a child element to run; with none there is no result at all.
    EXPECT_EQ(emptyCommand, nullptr);
    ASSERT_NE(dynamic_cast<XmlCommandResult*>(command.get()), nullptr);
    // The command is the child printed anew, so spacing follows the printer: a blank before the
    // closing slash and a line break at the end.
    EXPECT_EQ(static_cast<XmlCommandResult*>(command.get())->getCommand(), "<command class=\"x\" />\n");
    EXPECT_EQ(static_cast<ArmoryItemSpawnResult*>(armory.get())->getSoldierGroup(), "riflemen");
    // Blast belongs to readBlastOrHitResult, so here it counts as unknown.
    EXPECT_EQ(unknown, nullptr);
}

TEST(ResultReadersTest, FactionResourcesKeepTheWholeElement) {
    const std::string xml = "<result class=\"faction_resources\" affect_enemies=\"1\" soldier_group_name=\"a\">"
                            "<weapon key=\"w\" enabled=\"0\"/></result>";
    std::unique_ptr<Result> result = readOther(xml);
    FactionResourceResult* resources = dynamic_cast<FactionResourceResult*>(result.get());
    ASSERT_NE(resources, nullptr);
    EXPECT_FALSE(resources->isOwnFactionOnly());
    Xml source(xml);
    // The stored text is the complete result element with attributes and children, since they are
    // evaluated when the result is applied. It is compared with a second parse printed the same
    // way, which keeps formatting out of the comparison.
    EXPECT_EQ(resources->getCommand(), printElement(source.root()));

    std::unique_ptr<Result> own = readOther("<result class=\"faction_resources\"/>");
    // Without affect_enemies the resources go to the own faction.
    EXPECT_TRUE(static_cast<FactionResourceResult*>(own.get())->isOwnFactionOnly());
}

TEST(ResultReadersTest, ResultSoundsByHitKindAndTag) {
    Game game{nullptr};
    RecordingAuralManager aural;
    SoundTable table;
    Xml xml("<projectile>"
            "<sound class=\"result\" key=\"terrain\" file=\"t1.wav\" volume=\"0.5\"/>"
            "<sound class=\"blast\" key=\"terrain\" file=\"t2.wav\" priority=\"4\"/>"
            "<sound class=\"ricochet\" key=\"shield\" tag=\"metal\" file=\"s.wav\"/>"
            "<sound class=\"result\" key=\"nonsense\" file=\"o.wav\"/>"
            "<sound class=\"impact\" key=\"vehicle\" file=\"skipped.wav\"/>"
            "<effect/>"
            "<sound class=\"result\" key=\"vehicle\" copy=\"terrain\" file=\"unused.wav\"/>"
            "<sound class=\"result\" key=\"vehicle\" copy=\"vehicle\"/>"
            "</projectile>");
    // Starts at the first sound and walks the siblings, stepping over the effect element in
    // between.
    readResultSounds(&game.getContent(), xml.root()->FirstChildElement("sound"), table, &aural);

    // Sound ids follow the order of loading, so t1 is 0, t2 is 1, s is 2 and o is 3. The impact
    // sound is of a class not read here, and a sound with copy does not load its file.
    EXPECT_EQ(aural.loaded, (std::vector<std::string>{"t1.wav", "t2.wav", "s.wav", "o.wav"}));
    EXPECT_EQ(aural.priorities, (std::vector<int>{0, 4, 0, 0}));
    ASSERT_EQ(table.find(0).size(), 2u);
    const int32_t metal = game.getContent().getTagId("metal");
    // A tagged sound is filed under the hit kind plus 100 times the tag id, here shield (4) with
    // metal, so it does not mix with the untagged shield sounds.
    ASSERT_EQ(table.find(4 + 100 * metal).size(), 1u);
    EXPECT_EQ(table.find(4 + 100 * metal)[0].soundId, 2);
    // An unknown key is filed under 5, the kind for other hits.
    ASSERT_EQ(table.find(5).size(), 1u);
    // The terrain pair copied onto vehicle, then doubled once by its own copy.
    const std::vector<SoundEntry>& vehicle = table.find(2);
    // Copying terrain gives ids 0 and 1; copying vehicle onto itself appends that pair once more,
    // giving 0, 1, 0, 1. The self-copy must stop at the entries present when it began.
    ASSERT_EQ(vehicle.size(), 4u);
    EXPECT_EQ(vehicle[0].soundId, 0);
    EXPECT_FLOAT_EQ(vehicle[0].volume, 0.5f);
    EXPECT_EQ(vehicle[1].soundId, 1);
    EXPECT_EQ(vehicle[3].soundId, 1);
}

TEST(ResultReadersTest, BoundEffectsAttachToPoints) {
    LogCapture capture;
    std::vector<BoundEffect> points;
    readBoundEffect(Xml("<effect offset=\"1 2 3\" ref=\"smoke\"/>").root(), points, nullptr);
    readBoundEffect(Xml("<effect bind=\"0\" offset=\"9 9 9\" ref=\"fire\"/>").root(), points, nullptr);
    readBoundEffect(Xml("<effect bind=\"-4\" offset=\"4 5 6\" ref=\"dust\"/>").root(), points, nullptr);
    readBoundEffect(Xml("<effect bind=\"7\" offset=\"7 8 9\" ref=\"spark\"/>").root(), points, nullptr);
    // Four effects make three points. No bind opens a point, bind 0 joins the first one and its
    // offset of 9 9 9 is dropped, and -4 and 7 name no existing point, so both open a new one with
    // their own offset.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].offset, Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(points[0].effects.find(0).size(), 2u);
    EXPECT_EQ(points[1].offset, Ogre::Vector3(4, 5, 6));
    EXPECT_EQ(points[2].offset, Ogre::Vector3(7, 8, 9));
    EXPECT_TRUE(capture.contains("WARNING, effect bind 7 names no attachment point"));

    std::map<float, std::vector<BoundEffect>> levels;
    readLevelEffect(Xml("<effect value=\"0.5\" ref=\"smoke\"/>").root(), levels, nullptr);
    // Binding works within one level: this effect joins point 0 of level 0.5, not a point of
    // another level.
    readLevelEffect(Xml("<effect value=\"0.5\" bind=\"0\" ref=\"fire\"/>").root(), levels, nullptr);
    readLevelEffect(Xml("<effect ref=\"fire\"/>").root(), levels, nullptr);
    // The count is checked before the lookups, since operator[] on the map would add a level that
    // is absent. An effect without a value belongs to level 0.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0.5f].size(), 1u);
    EXPECT_EQ(levels[0.5f][0].effects.find(0).size(), 2u);
    EXPECT_EQ(levels[0.0f].size(), 1u);
}
