/*
 * Checks triggers as a set of yes/no questions: each kind is asked all thirteen and must answer
 * yes to its own alone. The impact trigger gets a fixture of its own, since its answers depend on
 * four collider switches and on comparing a source faction with that of the target. Characters
 * take their faction from their person, vehicles from the driver or else from the owner. The
 * fixture keeps the persons and characters alive while triggers and seats refer to them.
 */
#include "definitions/Trigger.h"

#include "items/Item.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The thirteen answers in declaration order, asked with arguments under
// which every kind that overrides a query says yes.
std::vector<bool> answers(const Trigger& trigger) {
    Character character;
    Vehicle vehicle;
    return {trigger.isCreate(),
            trigger.isDestroy(),
            trigger.isCleanup(),
            trigger.isReceiveDamage(),
            trigger.isCharacterInput(),
            trigger.isSpot(),
            trigger.isTimeReached(0.0f, 1.0f),
            trigger.acceptsStaticObject(nullptr),
            trigger.acceptsTerrain(Ogre::Vector3::ZERO),
            trigger.acceptsCharacter(&character, -1),
            trigger.acceptsVehicle(&vehicle, 0),
            trigger.hasCharacterCollider(&character),
            trigger.hasVehicleCollider(&vehicle)};
}

// Builds the answers of a trigger that says yes at one position; -1 leaves every position false,
// as expected of the base trigger.
std::vector<bool> onlyAnswer(int query) {
    std::vector<bool> expected(13, false);
    if (query >= 0)
        expected[size_t(query)] = true;
    return expected;
}

TEST(TriggerTest, EachKindSaysYesOnlyToItsOwnQuestion) {
    struct Case {
        const char* name;
        std::shared_ptr<Trigger> trigger;
        int query;
    };
    // The number is a position in the list that answers() returns: 6 for the time trigger means
    // isTimeReached, asked there with 0 left and a step of 1. A query inserted in the middle of
    // that list shifts the numbers after it.
    const Case cases[] = {{"base", std::make_shared<Trigger>(), -1},
                          {"create", std::make_shared<CreateTrigger>(), 0},
                          {"destroy", std::make_shared<DestroyTrigger>(), 1},
                          {"cleanup", std::make_shared<CleanupTrigger>(), 2},
                          {"receive damage", std::make_shared<ReceiveDamageTrigger>(), 3},
                          {"character input", std::make_shared<CharacterInputTrigger>(), 4},
                          {"spot", std::make_shared<SpotTrigger>(), 5},
                          {"time", std::make_shared<TimeTrigger>(), 6},
                          {"impact, colliders off", std::make_shared<ImpactTrigger>(), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(answers(*c.trigger), onlyAnswer(c.query)) << c.name;
}

TEST(TriggerTest, TimeIsReachedOnlyWhenTheStepOvershoots) {
    struct Case {
        float timeLeft;
        float step;
        bool reached;
    };
    // The comparison is strict: a step of 0.016 passes 0.01 and is reached, but with exactly 0.016
    // left it only meets the time, and the trigger waits for the next step.
    const Case cases[] = {{0.01f, 0.016f, true}, {0.02f, 0.016f, false}, {0.016f, 0.016f, false}};
    TimeTrigger trigger;
    for (const Case& c : cases)
        EXPECT_EQ(trigger.isTimeReached(c.timeLeft, c.step), c.reached) << c.timeLeft << " - " << c.step;
}

class ImpactTriggerTest : public ::testing::Test {
protected:
    ImpactTriggerTest() {
        trigger.staticObjectCollider = true;
        trigger.terrainCollider = true;
        trigger.characterCollider = true;
        trigger.vehicleCollider = true;
    }

    // A character whose person is of the faction.
    Character& soldierOf(int32_t faction) {
        // The character is handed a plain pointer, so the fixture has to own the person. Holding
        // both through unique_ptr keeps their addresses fixed while the vectors grow, which lets
        // one test hold several returned references. Persons are declared before characters and so
        // are destroyed after them.
        persons.push_back(std::make_unique<Person>());
        persons.back()->setFactionId(faction);
        characters.push_back(std::make_unique<Character>());
        characters.back()->setPerson(persons.back().get());
        return *characters.back();
    }

    VehicleSlot seat(int32_t type, Character* occupant) {
        VehicleSlot slot;
        slot.type = type;
        slot.occupant = occupant;
        return slot;
    }

    ImpactTrigger trigger;
    TestSupport::VehicleKit vehicles;
    std::vector<std::unique_ptr<Person>> persons;
    std::vector<std::unique_ptr<Character>> characters;
};

TEST_F(ImpactTriggerTest, CollidersSwitchTheirQuestionsOff) {
    Character& enemy = soldierOf(2);
    Vehicle vehicle;
    trigger.characterCollider = false;
    for (int32_t mode : {SAME_FACTION, OTHER_FACTION, ANY_FACTION}) {
        // With the collider off the faction mode must not matter, so each mode is tried with a
        // source of another faction (1) and of the target's own (2).
        trigger.characterFactionCompare = mode;
        EXPECT_FALSE(trigger.acceptsCharacter(&enemy, 1));
        EXPECT_FALSE(trigger.acceptsCharacter(&enemy, 2));
    }
    EXPECT_FALSE(trigger.hasCharacterCollider(&enemy));
    EXPECT_TRUE(trigger.hasVehicleCollider(&vehicle));
    EXPECT_TRUE(trigger.acceptsVehicle(&vehicle, 1));

    trigger.vehicleCollider = false;
    trigger.terrainCollider = false;
    EXPECT_FALSE(trigger.acceptsVehicle(&vehicle, 1));
    EXPECT_FALSE(trigger.hasVehicleCollider(&vehicle));
    EXPECT_FALSE(trigger.acceptsTerrain(Ogre::Vector3::ZERO));
    EXPECT_TRUE(trigger.acceptsStaticObject(nullptr));
}

TEST_F(ImpactTriggerTest, CharacterFactionModes) {
    struct Case {
        int32_t mode;
        int32_t sourceFaction;
        int32_t targetFaction;
        bool accepted;
    };
    // Source -1 is compared like any other number: it differs from 0 and from 3, so OTHER_FACTION
    // accepts both targets and SAME_FACTION neither. ANY_FACTION skips the comparison.
    const Case cases[] = {
        {SAME_FACTION, 1, 1, true},   {SAME_FACTION, 1, 2, false}, {OTHER_FACTION, 1, 1, false},
        {OTHER_FACTION, 1, 2, true},  {ANY_FACTION, 1, 1, true},   {ANY_FACTION, 1, 2, true},
        // A bullet without a shooter person.
        {OTHER_FACTION, -1, 0, true}, {OTHER_FACTION, -1, 3, true}, {SAME_FACTION, -1, 0, false},
        {SAME_FACTION, -1, 3, false},
    };
    for (const Case& c : cases) {
        trigger.characterFactionCompare = c.mode;
        EXPECT_EQ(trigger.acceptsCharacter(&soldierOf(c.targetFaction), c.sourceFaction), c.accepted)
            << "mode " << c.mode << ", " << c.sourceFaction << " on " << c.targetFaction;
    }
    EXPECT_FALSE(trigger.acceptsCharacter(nullptr, 1));
}

TEST_F(ImpactTriggerTest, VehiclesCountForTheirDriverElseTheirOwner) {
    trigger.vehicleFactionCompare = SAME_FACTION;
    // The passenger comes first to show that the driver is found by seat type and not by position.
    // Three factions are in play, 3 for the passenger, 1 for the driver and 2 for the vehicle
    // itself, and only 1 may match.
    const std::vector<VehicleSlot> drivenSeats = {seat(VehicleSlot::PASSENGER, &soldierOf(3)),
                                                  seat(VehicleSlot::DRIVER, &soldierOf(1))};
    Vehicle& driven = vehicles.spawn(nullptr, vehicles.defineWithSeats(drivenSeats), Ogre::Vector3::ZERO, 2);
    TestSupport::VehicleKit::seat(driven, drivenSeats);
    EXPECT_TRUE(trigger.acceptsVehicle(&driven, 1));
    EXPECT_FALSE(trigger.acceptsVehicle(&driven, 2));
    EXPECT_FALSE(trigger.acceptsVehicle(&driven, 3));

    // A body without a person in the driver seat drives nothing.
    Character body;
    // The first driver seat holds a character without a person, the second a full soldier of
    // faction 1. getDriver() still gives null, so the second seat is not used as a substitute, and
    // the vehicle counts for faction 0, the one it has when spawn is given none.
    const std::vector<VehicleSlot> ownerlessSeats = {seat(VehicleSlot::DRIVER, &body),
                                                     seat(VehicleSlot::DRIVER, &soldierOf(1))};
    Vehicle& ownerless = vehicles.spawn(nullptr, vehicles.defineWithSeats(ownerlessSeats), Ogre::Vector3::ZERO);
    TestSupport::VehicleKit::seat(ownerless, ownerlessSeats);
    EXPECT_EQ(ownerless.getDriver(), nullptr);
    EXPECT_TRUE(trigger.acceptsVehicle(&ownerless, 0));
    EXPECT_FALSE(trigger.acceptsVehicle(&ownerless, 1));
    EXPECT_FALSE(trigger.acceptsVehicle(nullptr, 0));
}

}  // namespace
