/*
 * Checks what a vehicle definition and a single seat answer about themselves: bounds, crew,
 * modifiers, tags, tires and occupant. Specs are filled by hand through their fields and addSlot,
 * with no loader or game involved. For ownership, triggers and results that count their own
 * destruction are handed to a spec, which then goes out of scope.
 */
#include "definitions/VehicleSpec.h"

#include "items/Placement.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its deletions.
class CountedTrigger : public DestroyTrigger {
public:
    explicit CountedTrigger(int& deleted) : mDeleted(deleted) {}
    ~CountedTrigger() override { ++mDeleted; }

private:
    // Refers to a counter in the test, which must outlive the object because the destructor writes
    // to it.
    int& mDeleted;
};

class CountedResult : public Result {
public:
    explicit CountedResult(int& deleted) : mDeleted(deleted) {}
    ~CountedResult() override { ++mDeleted; }

private:
    int& mDeleted;
};

VehicleSlot seat(int32_t type) {
    VehicleSlot slot;
    slot.type = type;
    return slot;
}

TEST(VehicleSpecTest, DefaultBoundsWidenTheCollisionBox) {
    const VehicleSpec spec;
    const Ogre::AxisAlignedBox bounds = spec.computeBounds();
    // Checked first, since the corners of an Ogre box mean something only while it is finite.
    EXPECT_TRUE(bounds.isFinite());
    EXPECT_EQ(bounds.getMinimum(), Ogre::Vector3(-1.1f, -1.0f, -1.1f));
    EXPECT_EQ(bounds.getMaximum(), Ogre::Vector3(1.1f, 1.0f, 1.1f));
}

TEST(VehicleSpecTest, DriverAndGunnerSeats) {
    VehicleSpec spec;
    EXPECT_FALSE(spec.hasDriverAndGunner());
    spec.addSlot(seat(VehicleSlot::DRIVER));
    spec.addSlot(seat(VehicleSlot::PASSENGER));
    EXPECT_FALSE(spec.hasDriverAndGunner());
    spec.addSlot(seat(VehicleSlot::GUNNER));
    EXPECT_TRUE(spec.hasDriverAndGunner());
    EXPECT_EQ(spec.slots.size(), 3u);

    // The first spec had its driver from the start, so this one shows that a gunner alone is not
    // enough either.
    VehicleSpec gunnerOnly;
    gunnerOnly.addSlot(seat(VehicleSlot::GUNNER));
    EXPECT_FALSE(gunnerOnly.hasDriverAndGunner());
}

TEST(VehicleSpecTest, BlastModifiersApplyOnlyWhenDefined) {
    VehicleSpec spec;
    float radius = 10.0f;
    float damage = 3.0f;
    spec.applyModifier(VehicleModifiers::BLAST_RANGE, radius);
    EXPECT_FLOAT_EQ(radius, 10.0f);
    // A set modifier is added, not multiplied: 10 + 2.5 = 12.5. The damage modifier stays unset,
    // so 3 comes back unchanged.
    spec.modifiers.blast_range.set(2.5f);
    spec.applyModifier(VehicleModifiers::BLAST_RANGE, radius);
    spec.applyModifier(VehicleModifiers::BLAST_DAMAGE, damage);
    EXPECT_FLOAT_EQ(radius, 12.5f);
    EXPECT_FLOAT_EQ(damage, 3.0f);
}

TEST(VehicleSpecTest, SmallQueries) {
    VehicleSpec spec;
    EXPECT_FALSE(spec.needsProtection());
    EXPECT_EQ(spec.getTireCount(), 0);
    EXPECT_FALSE(spec.hasTag(0));
    EXPECT_TRUE(spec.player_only);
    spec.protectors = 5;
    spec.tirePositions.assign(4, Ogre::Vector3::ZERO);
    spec.tagIds = {3, 8};
    EXPECT_TRUE(spec.needsProtection());
    EXPECT_EQ(spec.getTireCount(), 4);
    EXPECT_TRUE(spec.hasTag(8));
    EXPECT_FALSE(spec.hasTag(4));
}

TEST(VehicleSpecTest, DestroyingDeletesEveryEventsTriggerAndResult) {
    int triggers = 0;
    int results = 0;
    {
        // The inner scope destroys the spec before the counters are read.
        VehicleSpec spec;
        for (int i = 0; i < 3; ++i) {
            spec.events.emplace_back();
            spec.events.back().trigger = std::make_unique<CountedTrigger>(triggers);
            spec.events.back().result = std::make_unique<CountedResult>(results);
        }
        spec.itemContainer = std::make_unique<Placement>();
    }
    EXPECT_EQ(triggers, 3);
    EXPECT_EQ(results, 3);
}

TEST(VehicleSlotTest, PersonOnlyThroughAnOccupantWithOne) {
    VehicleSlot slot;
    EXPECT_FALSE(slot.hasPerson());
    Character body;
    // An occupant is not enough: the seat reports a person once the character in it has one.
    slot.occupant = &body;
    EXPECT_FALSE(slot.hasPerson());
    Person person;
    body.setPerson(&person);
    EXPECT_TRUE(slot.hasPerson());
}

}  // namespace
