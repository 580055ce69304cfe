/*
 * Applies the results of projectiles to a small game and checks what they ask for. The fixture
 * swaps the game's interaction for one that writes down its calls as text, so no soldier is really
 * hurt and no item really spawned; effects and sounds go to recorders as well. Tests fill the
 * shared context with shooter, faction, scale and position, apply a result and compare the
 * recorded texts and ids. The context and the projectile keep their values between the calls of a
 * test, so later steps build on earlier ones.
 */
#include "definitions/Results.h"


#include "config/SoldierGroup.h"
#include "core/RandomGenerator.h"
#include "definitions/DefinitionWords.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/RecordingEffectSystem.h"
#include "tests/support/SoldierKit.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;
using TestSupport::RecordingEffectSystem;
using TestSupport::SoldierKit;

namespace {

// The colour expected where something other than a character is hit; hits on characters and their
// shields show white.
const Ogre::ColourValue GREY(0.2f, 0.2f, 0.2f, 1.0f);

// Records what results ask of the interaction, one text per call.
class ResultInteraction : public Interaction {
public:
    explicit ResultInteraction(Game* game) : Interaction(game) {}
    // Notes the body part, the weapon and whether the hit happened in combat; the other arguments
    // are not recorded, so a mistake in them would not show.
    uint8_t shootCharacter(Character*, int32_t bodyPart, const Ogre::Vector3&, Person*, int32_t weaponIndex,
                           bool inCombat, bool) override {
        calls.push_back("shoot " + std::to_string(bodyPart) + " " + std::to_string(weaponIndex) +
                        (inCombat ? " combat" : ""));
        return 0;
    }
    void stunCharacter(Character*, const Ogre::Vector3&, Person*, bool) override { calls.push_back("stun"); }
    void woundCharacter(Character*, const Ogre::Vector3&, Person*, bool) override { calls.push_back("wound"); }
    void unwoundCharacter(Character*, Person*, bool) override { calls.push_back("unwound"); }
    void setComms(int32_t factionId, bool enabled, bool report, bool) override {
        calls.push_back("comms " + std::to_string(factionId) + (enabled ? " on" : " off") +
                        (report ? " report" : ""));
    }
    void sendFactionResources(int32_t faction, int32_t group, int32_t machine, bool) override {
        calls.push_back("resources " + std::to_string(faction) + " " + std::to_string(group) + " " +
                        std::to_string(machine));
    }
    // The float is printed with six decimals, so a reward of 1 reads as 1.000000. A trailing word
    // tells whether a character was found for the person.
    void giveReward(Character* character, const RewardPair& reward, bool) override {
        calls.push_back("reward " + std::to_string(reward.xp.getValue(1.0f)) + (character ? " character" : ""));
    }
    void spawnWeapon(int32_t weaponIndex, const Ogre::Vector3&, const Ogre::Vector3&, int32_t, bool,
                     const std::string&, bool) override {
        calls.push_back("weapon " + std::to_string(weaponIndex));
    }
    void spawnGrenade(int32_t projectileIndex, const Ogre::Vector3&, const Ogre::Vector3&, bool, Character*, int32_t,
                      const std::string&, bool) override {
        calls.push_back("grenade " + std::to_string(projectileIndex));
    }
    std::vector<std::string> calls;
};

// The soldier kit's game with a recording interaction of its own; the
// projectile's tables hold one effect (using the surface colour) and one
// sound under every hit kind, effect id and sound id = 10 + kind.
struct ResultFixture : ::testing::Test {
    ResultFixture() {
        // The game keeps a plain pointer, so the destructor has to put the kit's own interaction
        // back: this one is destroyed before the kit and its game.
        GameTestAccess::interaction(kit.game) = &interaction;
        for (int32_t kind = HIT_TERRAIN; kind <= HIT_OTHER; ++kind) {
            projectile.resultEffects.add(EffectTableEntry{kind, true, 10 + kind, -1});
            projectile.sounds.add(SoundEntry{kind, 10 + kind, -1.0f, 1.0f});
        }
        kit.addFaction(1);
        shooter = kit.makePerson();
        target = kit.makeSoldier();
        target->getPerson()->setFactionId(1);
        context.game = &kit.game;
        context.person = shooter;
        // Equals the default time to live, so no time has been flown and kill_probability applies
        // without decay.
        context.timeLeft = 3.0f;
    }
    ~ResultFixture() override { GameTestAccess::interaction(kit.game) = kit.interaction.get(); }

    // Declared first because the members below point or refer into it.
    SoldierKit kit;
    ResultInteraction interaction{&kit.game};
    RecordingAuralManager& aural = kit.sounds;
    RecordingEffectSystem& effects = kit.effects;
    ProjectileSpec projectile;
    Person* shooter = nullptr;
    Fighter* target = nullptr;
    ResultContext context;
};

TEST_F(ResultFixture, AStrongHitAwayFromCombatLandsOncePerWholeProbability) {
    projectile.kill_probability = 1.7f;
    projectile.characterState = HIT_STATE_STUN;
    HitResult(&projectile).applyToCharacter(context, target, -1);
    // With 1.7 one hit lands for the whole 1 and a second for the remaining 0.7, which is above
    // the 0.25 needed away from combat.
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"stun", "stun"}));
    // The effect is shown once however many hits land: 10 plus kind 3, a character.
    EXPECT_EQ(effects.playedIds(), (std::vector<int>{13}));
    ASSERT_EQ(aural.playedEntries.size(), 1u);
    EXPECT_EQ(aural.playedEntries[0].soundId, 13);
    // A second sound is played besides the one from the projectile's table, quietly at volume 0.1.
    EXPECT_EQ(aural.playedIds(), (std::vector<int>{39}));
    EXPECT_FLOAT_EQ(aural.played[0].volume, 0.1f);

    interaction.calls.clear();
    projectile.characterState = HIT_STATE_DEATH;
    projectile.kill_probability = 0.3f;
    context.weaponIndex = 4;
    HitResult(&projectile).applyToCharacter(context, target, -1);
    // A probability of 0.3 is still above 0.25 and lands once. The unspecified body part -1
    // reaches the interaction as 8, and the weapon index is passed on from the context.
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"shoot 8 4"}));
}

TEST_F(ResultFixture, FriendlyHitsOnlyShowAndSound) {
    // Shooter and target are now both in faction 1, which makes the hit a friendly one.
    shooter->setFactionId(1);
    kit.game.getMatchSettings().friendly_fire = false;
    projectile.kill_probability = 1.7f;
    HitResult(&projectile).applyToCharacter(context, target, 2);
    EXPECT_TRUE(interaction.calls.empty());
    ASSERT_EQ(effects.played.size(), 1u);
    EXPECT_EQ(effects.played[0].effectId, 13);
    EXPECT_EQ(effects.played[0].colour, Ogre::ColourValue::White);
    EXPECT_EQ(aural.playedKeys(), (std::vector<int>{3}));

    kit.game.getMatchSettings().friendly_fire = true;
    HitResult(&projectile).applyToCharacter(context, target, 2);
    // With friendly fire allowed the same shot has its two landings from 1.7 again.
    EXPECT_EQ(interaction.calls.size(), 2u);
}

TEST_F(ResultFixture, AHitWithoutShooterStopsAfterTheEffects) {
    LogCapture capture;
    context.person = nullptr;
    HitResult(&projectile).applyToCharacter(context, target, 0);
    // The effects come first and the shooter is checked after them, so a hit with no known shooter
    // is still seen but does no harm.
    EXPECT_TRUE(capture.contains("CHECK: bullet shooter not found, skip local effect"));
    EXPECT_TRUE(interaction.calls.empty());
    EXPECT_EQ(effects.playedIds(), (std::vector<int>{13}));
}

TEST_F(ResultFixture, HitKindsPickTheirEffects) {
    HitResult hit(&projectile);
    // The objects hit may be null here, since effect and sound are chosen by the kind of hit
    // alone. The plain apply stands for a hit on something else, kind 5.
    hit.applyToStaticObject(context, nullptr);
    hit.applyToVehicle(context, nullptr);
    hit.applyToCharacterShield(context, nullptr, 0);
    hit.apply(context);
    EXPECT_EQ(effects.playedIds(), (std::vector<int>{11, 12, 14, 15}));
    EXPECT_EQ(effects.played[0].colour, GREY);
    EXPECT_EQ(effects.played[2].colour, Ogre::ColourValue::White);
    EXPECT_EQ(aural.playedKeys(), (std::vector<int>{1, 2, 4, 5}));
}

TEST_F(ResultFixture, BlastsNearTheGroundAreTerrainBlasts) {
    LogCapture capture;
    projectile.blastRadius = 0.3f;
    projectile.index = 2;
    BlastResult blast(1, &projectile);
    // Outside the terrain the ground lies flat at 0.
    context.position = Ogre::Vector3(-10.0f, 0.4f, -10.0f);
    blast.apply(context);
    // Raising the blast from 0.4 to 0.6 above the ground is enough to turn it from a terrain hit
    // (effect 10, sound key 0) into an other hit (15 and 5).
    context.position.y = 0.6f;
    blast.apply(context);
    EXPECT_EQ(effects.playedIds(), (std::vector<int>{10, 15}));
    EXPECT_EQ(effects.played[1].colour, GREY);
    EXPECT_EQ(aural.playedKeys(), (std::vector<int>{0, 5}));
    // Both explode; outside every world block the game's explosion ends
    // without a word, before it looks for grenade 2.
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(),
                         "create explosion, no specification found for 1 and 2, cancelling"),
              0);
}

TEST_F(ResultFixture, RewardsSkipTheirOwnSide) {
    RewardValue xp;
    xp.set(2.0f, 0.0f);
    RewardResult reward(RewardPair(xp, RewardValue()));
    context.factionId = 0;
    reward.apply(context);
    EXPECT_TRUE(interaction.calls.empty());
    context.factionId = -1;
    // The scale multiplies the reward: 2.0 times 0.5 gives the 1.000000 expected at the end. A
    // context faction of -1 matches no side, so the reward is given.
    context.scale = 0.5f;
    reward.apply(context);
    context.person = target->getPerson();
    // The target's person is in faction 1 as well, so this call must add nothing.
    context.factionId = 1;
    reward.apply(context);
    context.factionId = 0;
    // The character of a person is looked up in the game's list. Before this the target was not in
    // it; now the same person is rewarded with a character.
    GameTestAccess::characters(kit.game).push_back(target);
    reward.apply(context);
    // Taken out again because the target was entered by hand and belongs to the kit.
    GameTestAccess::characters(kit.game).clear();
    context.person = nullptr;
    reward.apply(context);
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"reward 1.000000", "reward 1.000000 character"}));
}

TEST_F(ResultFixture, SpawnsResolveTheirKeyOnce) {
    LogCapture capture;
    WeaponSpec* crate = kit.addWeapon("crate");
    SpawnResult spawn;
    spawn.instanceClass = INSTANCE_WEAPON;
    spawn.key = "missing";
    // A key that can't be found leaves the index at -1, so the next apply looks again.
    spawn.apply(context);
    EXPECT_EQ(spawn.getDefinitionIndex(), -1);
    EXPECT_TRUE(capture.contains("WARNING, creating instance of class 3, invalid type -1"));

    spawn.key = "crate";
    spawn.apply(context);
    EXPECT_EQ(spawn.getDefinitionIndex(), crate->getIndex());
    spawn.key = "missing";
    // Once an index is found it is kept and the key is no longer read, so changing it to an
    // unknown one alters nothing.
    spawn.apply(context);
    EXPECT_EQ(spawn.getDefinitionIndex(), crate->getIndex());
}

TEST_F(ResultFixture, MapControlSwitchesTheContextFaction) {
    context.factionId = 1;
    MapControlResult(false).apply(context);
    // Hitting terrain acts like a plain apply, and both use the faction of the context.
    MapControlResult(true).applyToTerrain(context);
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"comms 1 off report", "comms 1 on report"}));
}

TEST_F(ResultFixture, FactionResourcesReachTheChosenFactions) {
    kit.addFaction(2);
    context.factionId = 1;
    // With false the resources go to the factions other than the context's, here 0 and 2 but not
    // 1. No group name means group 0.
    FactionResourceResult(false, "<result class=\"faction_resources\"/>").apply(context);
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"resources 0 0 -1", "resources 2 0 -1"}));

    interaction.calls.clear();
    // An unknown group name sends nothing, in contrast to a name left out; the single call
    // expected comes from the default group below.
    FactionResourceResult(true, "<result soldier_group_name=\"nobody\"/>").apply(context);
    FactionResourceResult(true, "<result soldier_group_name=\"default\"/>").apply(context);
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"resources 1 0 -1"}));
}

// In combat a hit tells the interaction so, and a probability below 1 needs
// the draw to fall below it; away from combat anything above 0.25 lands.
TEST_F(ResultFixture, InCombatAHitNeedsItsDraw) {
    projectile.characterState = HIT_STATE_DEATH;
    projectile.kill_probability = 1.0f;
    kit.game.getBlockGrid().addCombatEvent(target->getPosition(), nullptr, 0, 1);
    // Without a combat event in reach the hits would follow the rule for quiet places and the
    // counts below would prove nothing.
    ASSERT_TRUE(kit.game.getBlockGrid().findCombatEventNear(target->getPosition()));
    HitResult(&projectile).applyToCharacter(context, target, -1);
    EXPECT_EQ(interaction.calls, (std::vector<std::string>{"shoot 8 -1 combat"}));

    projectile.characterState = HIT_STATE_STUN;
    projectile.kill_probability = 0.3f;
    const int HITS = 40;
    interaction.calls.clear();
    // A fixed seed keeps the draws the same from run to run. At 0.3 about 12 of the 40 hits should
    // land, but the test just asks for some and not all, whereas away from combat all 40 would.
    seedRandom(5);
    for (int i = 0; i < HITS; ++i)
        HitResult(&projectile).applyToCharacter(context, target, -1);
    const size_t inCombat = interaction.calls.size();
    EXPECT_GT(inCombat, 0u);
    EXPECT_LT(inCombat, size_t(HITS));
}

// The results that act as the server does nothing on a client mirroring one.
TEST_F(ResultFixture, CommandResultsRunOnlyWhereTheGameIsNotAMirror) {
    kit.addFaction(2);
    context.factionId = 1;
    for (bool mirror : {true, false}) {
        SCOPED_TRACE(mirror);
        GameTestAccess::slaveMode(kit.game) = mirror;
        // Set anew in each pass, so that 10 means the command did not run and 37 that it did.
        kit.game.setMaxSoldiers(10);
        XmlCommandResult("<command class=\"change_game_settings\" max_soldiers=\"37\" />").apply(context);
        FactionResourceResult(true, "<result />").apply(context);
        EXPECT_EQ(kit.game.getMatchSettings().max_soldiers, mirror ? 10 : 37);
        EXPECT_EQ(interaction.calls, mirror ? std::vector<std::string>() : std::vector<std::string>{"resources 1 0 -1"});
        interaction.calls.clear();
    }
    GameTestAccess::slaveMode(kit.game) = false;
    // A text without an element runs nothing.
    XmlCommandResult("not xml").apply(context);
    EXPECT_EQ(kit.game.getMatchSettings().max_soldiers, 37);
}

// The armory spawns from the named group of the context's faction (the
// default group for an unknown name): always one primary, 0 to 3 grenades,
// a secondary about every other time, and only items that group may carry.
TEST_F(ResultFixture, ArmorySpawnsFromTheNamedGroupsLists) {
    // Gives weapons and grenades the same commonness and capacity, so that differences in what
    // spawns come from the slot and the group's lists. It is generic because both specs have
    // fields of these names.
    auto stock = [](auto* spec, int32_t slot) {
        spec->slot = slot;
        spec->commonness.value = 1.0f;
        spec->commonness.can_respawn_with = true;
        Capacity capacity;
        capacity.value = 1;
        capacity.source_value = 0.0f;
        spec->capacityLevels.set(capacity);
    };
    WeaponSpec* rifle = kit.addWeapon("rifle");
    WeaponSpec* pistol = kit.addWeapon("pistol");
    WeaponSpec* shovel = kit.addWeapon("shovel");
    GrenadeSpec* frag = kit.addGrenade("frag");
    stock(rifle, 0);
    stock(pistol, 1);
    stock(shovel, 0);
    stock(frag, 0);
    Faction* faction = kit.game.getRegistry().getFaction(1);
    // The shovel is in the default group and not among the riflemen: it must not turn up in the 40
    // runs, and it shows the fallback at the end.
    faction->getSoldierGroup(0)->setWeapons({shovel});
    SoldierGroup* riflemen = faction->addSoldierGroup(1, "riflemen");
    riflemen->setWeapons({rifle, pistol});
    riflemen->setProjectiles({frag});
    context.factionId = 1;

    const std::string primary = "weapon " + std::to_string(rifle->getIndex());
    const std::string secondary = "weapon " + std::to_string(pistol->getIndex());
    const std::string grenade = "grenade " + std::to_string(frag->getIndex());
    std::set<int32_t> grenadeCounts;
    int32_t withSecondary = 0;
    // Seeded so that the 40 runs give the same mix each time, one in which 0, 1, 2 and 3 grenades
    // all occur.
    seedRandom(11);
    for (int32_t run = 0; run < 40; ++run) {
        interaction.calls.clear();
        ArmoryItemSpawnResult("riflemen").apply(context);
        ASSERT_FALSE(interaction.calls.empty());
        EXPECT_EQ(interaction.calls.front(), primary);
        const auto grenades = std::count(interaction.calls.begin(), interaction.calls.end(), grenade);
        grenadeCounts.insert(int32_t(grenades));
        // The order of spawning is primary, grenades, secondary, so a secondary can be told from
        // the last call.
        const bool hasSecondary = interaction.calls.back() == secondary;
        withSecondary += hasSecondary ? 1 : 0;
        // The total must match the counted parts; an item from outside the group's lists, or a
        // second primary, would make it larger.
        EXPECT_EQ(interaction.calls.size(), size_t(1 + grenades + (hasSecondary ? 1 : 0)));
    }
    EXPECT_EQ(grenadeCounts, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_GT(withSecondary, 0);
    EXPECT_LT(withSecondary, 40);

    interaction.calls.clear();
    ArmoryItemSpawnResult("nobody").apply(context);
    ASSERT_FALSE(interaction.calls.empty());
    // An unknown name does not stop the spawn here, unlike with faction resources: the default
    // group's shovel appears as the primary.
    EXPECT_EQ(interaction.calls.front(), "weapon " + std::to_string(shovel->getIndex()));
}

}  // namespace
