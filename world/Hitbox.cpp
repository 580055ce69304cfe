/*
 * Keeps a set of tracked persons and vehicles and tells the metagame when a checked one is within
 * the box. Tracking looks the id up in the registry, so bind must come first; the checks then
 * compare positions and pass matches to notifyEnter. No record is kept of who is already inside,
 * so every check made while an instance is inside reports it again.
 */
#include "world/Hitbox.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "game/facets/LifecycleFacet.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Vehicle.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

namespace {

const char* hitboxInstanceTypeText(int32_t instanceType) {
    if (instanceType == Hitbox::INSTANCE_VEHICLE)
        return "vehicle";
    if (instanceType == Hitbox::INSTANCE_CHARACTER)
        return "character";
    return "undefined";
}

}  // namespace

void Hitbox::setExtents(const Ogre::AxisAlignedBox& box) {
    if (box.isFinite())
        mBox.setExtents(box.getMinimum(), box.getMaximum());
    else if (box.isNull())
        mBox.setNull();
    else
        mBox.setInfinite();
}

void Hitbox::track(int32_t instanceType, int32_t instanceId) {
    Entry entry;
    entry.instanceType = instanceType;
    entry.instanceId = instanceId;
    bool found = false;
    if (instanceType == INSTANCE_CHARACTER) {
        if (Person* person = mRegistry ? mRegistry->findPerson(instanceId) : nullptr) {
            // The handle lets checkCharacter notice later that the person has gone, without asking
            // the registry again.
            entry.person = person->acquireHandle();
            found = true;
        }
    } else if (instanceType == INSTANCE_VEHICLE) {
        // The vehicle is kept by id: a removed vehicle then never matches.
        found = mRegistry && mRegistry->findVehicle(instanceId);
    } else {
        // An unknown type is ignored without a log line, unlike an id that isn't found.
        return;
    }
    if (!found) {
        log("WARNING, couldn't find instance " + std::to_string(instanceType) + "," + std::to_string(instanceId) +
            " to track in hitbox " + mId);
        return;
    }
    // Type and id together form the key: person 7 and vehicle 7 can both be tracked, and tracking
    // the same one twice replaces its entry.
    mTracked[{instanceType, instanceId}] = std::move(entry);
}

void Hitbox::untrack(int32_t instanceType, int32_t instanceId) {
    if (mTracked.erase({instanceType, instanceId}) == 0)
        log("WARNING, couldn't find instance " + std::to_string(instanceType) + "," + std::to_string(instanceId) +
            " to untrack in hitbox " + mId);
}

void Hitbox::clear() { mTracked.clear(); }

bool Hitbox::isTracking(int32_t instanceType, int32_t instanceId) const {
    return mTracked.count({instanceType, instanceId}) > 0;
}

void Hitbox::checkCharacter(Person* person, const Ogre::Vector3& position) {
    // The loop advances by hand because erase invalidates the current iterator and returns the
    // next one.
    for (auto at = mTracked.begin(); at != mTracked.end();) {
        Entry& entry = at->second;
        if (entry.instanceType != INSTANCE_CHARACTER) {
            ++at;
            continue;
        }
        if (entry.person.isEmpty()) {
            at = mTracked.erase(at);
            continue;
        }
        // A null person matches nothing, but the pass still clears out entries whose person has
        // gone.
        if (person && entry.person.get() == person && boxContainsXZ(mBox, position))
            notifyEnter(entry);
        ++at;
    }
}

void Hitbox::checkVehicle(Vehicle* vehicle) {
    if (!vehicle)
        return;
    for (const auto& tracked : mTracked) {
        const Entry& entry = tracked.second;
        if (entry.instanceType == INSTANCE_VEHICLE && entry.instanceId == vehicle->getId() &&
            boxContainsXZ(mBox, vehicle->getPosition()))
            notifyEnter(entry);
    }
}

void Hitbox::notifyEnter(const Entry& entry) {
    // Without a lifecycle or a metagame interface the event is dropped silently.
    if (MetaGameEvents* metaGame = mLifecycle ? mLifecycle->getMetaGameInterface() : nullptr)
        metaGame->sendHitboxEvent(mId, hitboxInstanceTypeText(entry.instanceType), entry.instanceId);
}
