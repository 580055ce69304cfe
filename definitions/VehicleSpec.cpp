/*
 * Keeps a vehicle definition's driver and gunner flags in step as seats are added, and applies its
 * blast modifiers and destroy results to what callers pass in.
 */
#include "definitions/VehicleSpec.h"

#include "items/Placement.h"

#include <algorithm>

VehicleSpec::VehicleSpec() = default;

VehicleSpec::~VehicleSpec() {
    for (VehicleEvent& event : events) {
        event.trigger.reset();
        event.result.reset();
    }
}

void VehicleSpec::addSlot(const VehicleSlot& slot) {
    slots.push_back(slot);
    // The flags are only ever set here, so a later passenger seat does not clear them.
    if (slot.type == VehicleSlot::DRIVER)
        hasDriverSlot = true;
    else if (slot.type == VehicleSlot::GUNNER)
        hasGunnerSlot = true;
}

// Every kind other than BLAST_RANGE takes the damage modifier; a disabled one leaves the value as
// it was.
void VehicleSpec::applyModifier(VehicleModifiers::Kind which, float& value) const {
    const ValueModifier& modifier =
        which == VehicleModifiers::BLAST_RANGE ? modifiers.blast_range : modifiers.blast_damage;
    if (modifier.isEnabled())
        modifier.apply(value);
}

Ogre::AxisAlignedBox VehicleSpec::computeBounds() const {
    const Ogre::Vector3 widening(0.1f, 0.0f, 0.1f);
    return Ogre::AxisAlignedBox(collisionBox.getMinimum() - widening, collisionBox.getMaximum() + widening);
}

bool VehicleSpec::hasTag(int32_t tagId) const {
    return std::find(tagIds.begin(), tagIds.end(), tagId) != tagIds.end();
}

void VehicleSpec::runDestroyEvents(const ResultContext& context) const {
    for (const VehicleEvent& event : events) {
        if (event.trigger && event.result && event.trigger->isDestroy())
            event.result->apply(context);
    }
}
