/*
 * Damages, kills and removes vehicles and checks who hears of it. The fixture puts recorders in
 * place of the game's journal and sound manager, and gives each definition destroy, damage and
 * cleanup events that append their context to a list, so a test can count what one call set off.
 * Breaking is the centre: it reports once to the metagame, journal, statistics, events and sound,
 * takes weapons out of the world and starts a timer for removal. The recorders belong to the
 * fixture, which must detach them before it ends.
 */
#include "items/Vehicle.h"

#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "definitions/Trigger.h"
#include "definitions/VehicleSpec.h"
#include "items/Weapon.h"
#include "progression/Journal.h"
#include "progression/UserStats.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/RecordingResult.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using TestSupport::RecordingAuralManager;
using TestSupport::RecordingResult;
using TestSupport::VehicleKit;

namespace {

class RecordingJournal : public Journal {
public:
    void onVehicleDestroyed(const Vehicle* vehicle) override { destroyed.push_back(vehicle); }
    std::vector<const Vehicle*> destroyed;
};

// A game on an application with a recording metagame, journal and sound
// manager, and the statistics of faction 0.
struct VehicleDamage : ::testing::Test {
    VehicleDamage() {
        // After the swap the game holds the recorder and gameJournal the game's own journal; the
        // same swap in the destructor puts them back.
        std::swap(GameTestAccess::journal(game), gameJournal);
        GameTestAccess::auralManager(game) = &aural;
        GameTestAccess::itemParticles(game) = &items;
        GameTestAccess::factionStats(game).emplace_back(0, false, &game);
        attacker.setFactionId(0);
    }
    ~VehicleDamage() override {
        // Vehicles go first, with everything still attached. The stage is the first member and so
        // is destroyed last: the game in it would otherwise outlive the journal, sound manager and
        // particles it points to.
        kit.vehicles.clear();
        std::swap(GameTestAccess::journal(game), gameJournal);
        GameTestAccess::auralManager(game) = nullptr;
        GameTestAccess::itemParticles(game) = nullptr;
    }

    // Tagged as a vehicle for the statistics; every event kind recorded
    // under its own list.
    VehicleSpec& define(float maxHealth = 100.0f) {
        VehicleSpec& spec = kit.define();
        spec.max_health = maxHealth;
        spec.tagIds.push_back(game.getContent().getTagId("vehicle"));
        addEvent(spec, new DestroyTrigger(), destroyEvents);
        addEvent(spec, new ReceiveDamageTrigger(), damageEvents);
        addEvent(spec, new CleanupTrigger(), cleanupEvents);
        return spec;
    }
    static void addEvent(VehicleSpec& spec, Trigger* trigger, std::vector<ResultContext>& applied) {
        spec.events.emplace_back();
        spec.events.back().trigger.reset(trigger);
        spec.events.back().result.reset(new RecordingResult(applied));
    }
    Vehicle& spawn(VehicleSpec& spec) { return kit.spawn(&game, spec, Ogre::Vector3(50.0f, 0.0f, 50.0f), 0); }
    int32_t vehiclesDestroyedByFaction() { return GameTestAccess::factionStats(game)[0].getVehiclesDestroyed(); }

    TestSupport::MetaGameStage stage;
    Game& game = stage.game;
    RecordingJournal journal;
    // The game's own, given back at the end.
    Journal* gameJournal = &journal;
    RecordingAuralManager aural;
    Verlet::ParticleSystem items{1, 1.0f};
    Person attacker;
    VehicleKit kit;
    std::vector<ResultContext> destroyEvents, damageEvents, cleanupEvents;
};

TEST_F(VehicleDamage, DamageBelowOnePercentBreaksAndScalesTheDamageEvents) {
    struct Case {
        const char* name;
        float maxHealth;
        float health;
        float damage;
        bool broken;
        float healthAfter;
        float scale;
    };
    // The scale is the health lost as a share of the maximum. 1.5 - 0.6 = 0.9 is below 1, one
    // percent of 100, so all 1.5 are lost: 1.5 / 100 = 0.015. 50 - 49 = 1 is not below it and the
    // vehicle stays whole. Damage of -10 gives 95 + 10 = 105 and -10 / 100 = -0.1. Without a
    // maximum there is nothing to divide by and the scale is 1.
    const Case cases[] = {
        {"below one percent", 100.0f, 1.5f, 0.6f, true, 0.0f, 0.015f},
        {"exactly the health", 100.0f, 50.0f, 50.0f, true, 0.0f, 0.5f},
        {"at one percent", 100.0f, 50.0f, 49.0f, false, 1.0f, 0.49f},
        {"negative heals past the maximum", 100.0f, 95.0f, -10.0f, false, 105.0f, -0.1f},
        {"no maximum counts whole", 0.0f, 0.0f, 0.5f, true, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        damageEvents.clear();
        VehicleSpec& spec = define(c.maxHealth);
        Vehicle& vehicle = spawn(spec);
        // The save element sets the starting health without running a damage event, which would
        // spoil the count below.
        TestSupport::XmlText save("<vehicle health=\"" + std::to_string(c.health) + "\" />");
        vehicle.readSaveElement(save.root());
        vehicle.receiveDamage(c.damage, nullptr, false);
        EXPECT_EQ(vehicle.isBroken(), c.broken);
        EXPECT_FLOAT_EQ(vehicle.getHealth(), c.healthAfter);
        ASSERT_EQ(damageEvents.size(), 1u);
        EXPECT_NEAR(damageEvents[0].scale, c.scale, 1e-5f);
        EXPECT_EQ(damageEvents[0].factionId, 0);
    }
}

TEST_F(VehicleDamage, BreakingReportsOnceAndLaterDamageIsIgnored) {
    Vehicle& vehicle = spawn(define());
    Weapon* gun = new Weapon();
    gun->setup("gun", &game);
    vehicle.addTurret(gun);
    ASSERT_TRUE(gun->isInWorld());

    // 100 - 99.5 = 0.5 is below one percent, so this one hit breaks the vehicle.
    vehicle.receiveDamage(99.5f, &attacker, false);
    EXPECT_TRUE(vehicle.isBroken());
    EXPECT_FLOAT_EQ(vehicle.getRemoveTimer(), 45.0f);
    ASSERT_EQ(stage.link.destroyedVehicles.size(), 1u);
    EXPECT_EQ(stage.link.destroyedVehicles[0].vehicle, &vehicle);
    EXPECT_EQ(stage.link.destroyedVehicles[0].attacker, &attacker);
    EXPECT_EQ(journal.destroyed, std::vector<const Vehicle*>{&vehicle});
    EXPECT_EQ(vehiclesDestroyedByFaction(), 1);
    ASSERT_EQ(destroyEvents.size(), 1u);
    EXPECT_EQ(destroyEvents[0].person, &attacker);
    EXPECT_FALSE(gun->isInWorld());
    // The destroy sound.
    EXPECT_EQ(aural.played.size(), 1u);

    // Three other ways to harm a wreck. The true asks for a hit sound, and a health of -1 must not
    // replace the 0.
    vehicle.receiveDamage(10.0f, &attacker, true);
    vehicle.kill();
    vehicle.setHealth(-1.0f, &attacker);
    EXPECT_FLOAT_EQ(vehicle.getHealth(), 0.0f);
    EXPECT_EQ(aural.played.size(), 1u) << "a wreck plays no hit sound";
    EXPECT_EQ(damageEvents.size(), 1u);
    EXPECT_EQ(destroyEvents.size(), 1u);
    EXPECT_EQ(stage.link.destroyedVehicles.size(), 1u);
    EXPECT_EQ(vehiclesDestroyedByFaction(), 1);
}

TEST_F(VehicleDamage, TimeSpentUnsteerableShortensTheRemoveTimer) {
    struct Case {
        float unsteerableLeft;
        float removeTimer;
    };
    // With 60 to live and 20 left, 40 have been spent: 45 - 40 = 5. With 10 left, 45 - 50 is
    // negative and the timer is held at 1; -1 left gives the same.
    for (const Case& c : {Case{20.0f, 5.0f}, Case{10.0f, 1.0f}, Case{-1.0f, 1.0f}}) {
        VehicleSpec& spec = define();
        spec.time_to_live_unsteerable = 60.0f;
        Vehicle& vehicle = spawn(spec);
        TestSupport::XmlText save("<vehicle time_to_live_when_unsteerable=\"" + std::to_string(c.unsteerableLeft) +
                                  "\" />");
        vehicle.readSaveElement(save.root());
        vehicle.kill();
        EXPECT_FLOAT_EQ(vehicle.getRemoveTimer(), c.removeTimer) << c.unsteerableLeft;
    }
}

TEST_F(VehicleDamage, RemoveNowAndCleanup) {
    Vehicle& vehicle = spawn(define());
    vehicle.setDynamic(true);
    vehicle.runCleanup();
    EXPECT_TRUE(cleanupEvents.empty()) << "an intact vehicle is not cleaned up";

    vehicle.removeNow();
    EXPECT_EQ(destroyEvents.size(), 1u);
    EXPECT_EQ(destroyEvents[0].person, nullptr);
    EXPECT_EQ(stage.link.destroyedVehicles.size(), 1u);
    EXPECT_EQ(vehiclesDestroyedByFaction(), 0);
    EXPECT_TRUE(vehicle.isReadyForRemoval());
    vehicle.updateRemoveTimer(1.0f);
    EXPECT_FLOAT_EQ(vehicle.getRemoveTimer(), -1.0f) << "-1 stands still";

    // Destroyed and dynamic by now, so only the inactive state is left to stop the cleanup.
    vehicle.setActive(false);
    vehicle.runCleanup();
    EXPECT_TRUE(cleanupEvents.empty()) << "an inactive vehicle is not cleaned up";

    // A broken, active, dynamic vehicle: events, sound, ready at once.
    Vehicle& wreck = spawn(define());
    wreck.setDynamic(true);
    wreck.kill();
    wreck.updateRemoveTimer(1.0f);
    EXPECT_FLOAT_EQ(wreck.getRemoveTimer(), 44.0f);
    EXPECT_FALSE(wreck.isReadyForRemoval());
    // Counted from here, as the sounds of the earlier calls are in the list too.
    const size_t sounds = aural.played.size();
    wreck.runCleanup();
    EXPECT_EQ(cleanupEvents.size(), 1u);
    EXPECT_EQ(aural.played.size(), sounds + 1);
    EXPECT_TRUE(wreck.isReadyForRemoval());
}

TEST_F(VehicleDamage, VirtualVehiclesRunTheirDestroyEvents) {
    VehicleSpec& spec = define();
    // The create event records into the damage list, so one empty list shows that neither kind
    // ran. No vehicle is spawned; the context is handed to the destroy result as given.
    addEvent(spec, new CreateTrigger(), damageEvents);
    ResultContext context;
    context.factionId = 1;
    spec.runDestroyEvents(context);
    ASSERT_EQ(destroyEvents.size(), 1u);
    EXPECT_EQ(destroyEvents[0].factionId, 1);
    EXPECT_TRUE(damageEvents.empty());
}

}  // namespace
