/*
 * Tests one free item against characters, static objects and vehicles, in that order, and hands
 * each hit to the item to answer. setItem must come before process, since it supplies the item and
 * the probe values the tests read. Those values stay as taken for the whole pass, even if a
 * contact changes the item's own position or velocity.
 */
#include "world/FreeItemWorldCollisionHandler.h"

#include "core/geometry/Intersections.h"
#include "core/geometry/SeparatingAxis.h"
#include "items/FreeItem.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "world/StaticObject.h"

#include <algorithm>

namespace {

// An item slower than this per step counts as lying still.
const float STILL_ITEM_SPEED = 0.001f;

}  // namespace

// The item must not be null. Both test flags are switched on again here, so a caller that wants
// one off has to clear it after this call.
void FreeItemWorldCollisionHandler::setItem(FreeItem* freeItem) {
    item = freeItem;
    probeRadius = item->getRadius();
    probeCentre = item->getPosition();
    testStaticObjects = true;
    testCharacters = true;
    speed = item->getVelocity().length();
}

bool FreeItemWorldCollisionHandler::isStill() const {
    return speed <= STILL_ITEM_SPEED;
}

void FreeItemWorldCollisionHandler::process() {
    Ogre::Vector3 normal;
    float depth = 0.0f;
    if (testCharacters && characters) {
        // A negative first index is raised to 0; cast directly to size_t it would become huge and
        // skip every character.
        for (size_t i = size_t(std::max(firstCharacterIndex, 0)); i < characters->size(); ++i) {
            Character* other = (*characters)[i];
            if (other->isDead())
                continue;
            // A still item is tested only if it collides at rest, or if it uses the pickup radius
            // and this very person may pick it up.
            if (isStill() && !item->collidesWithCharactersAtRest() &&
                !(item->usesPickupRadius() && item->canBePickedUpBy(other->getPerson())))
                continue;
            // Cleared for each candidate so that no test starts with the result of the one before.
            normal = Ogre::Vector3::ZERO;
            depth = 0.0f;
            if (!testCharacter(other, normal, depth))
                continue;
            // Direction and depth are joined into one push: normal (1, 0, 0) with depth 0.2 gives
            // (0.2, 0, 0).
            onCharacterContact(other, normal * depth);
            // Ends only this loop; the static objects and vehicles below still get their turn.
            if (item->isExpired())
                break;
        }
    }
    if (testStaticObjects && staticObjects) {
        for (StaticObject* object : *staticObjects) {
            if (!object->isIntact() || !object->collides())
                continue;
            normal = Ogre::Vector3::ZERO;
            depth = 0.0f;
            bool hit = false;
            // An object of neither shape leaves hit false and is passed over.
            if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = testRoundObject(object, normal, depth);
            else if (object->getShapeType() == StaticObject::SHAPE_BOX)
                hit = testBoxObject(object, normal, depth);
            if (!hit)
                continue;
            onStaticObjectContact(object, normal, depth);
            if (item->isExpired())
                break;
        }
    }
    // Unlike static objects, which are tested even when the item lies still, vehicles are left out
    // as a whole unless it moves or asks for them.
    if (vehicles && (!isStill() || item->collidesWithVehiclesAtRest())) {
        for (size_t i = size_t(std::max(firstVehicleIndex, 0)); i < vehicles->size(); ++i) {
            Vehicle* vehicle = (*vehicles)[i];
            if (!vehicle->isActive() || vehicle->isFrozen() || vehicle == skipVehicle)
                continue;
            normal = Ogre::Vector3::ZERO;
            depth = 0.0f;
            if (!testVehicle(vehicle, normal, depth))
                continue;
            onVehicleContact(vehicle, normal, depth);
            if (item->isExpired())
                break;
        }
    }
}

bool FreeItemWorldCollisionHandler::testCharacter(Character* other, Ogre::Vector3& normal, float& depth) {
    // The pickup radius replaces the probe radius against characters only; static objects are
    // tested with the probe radius.
    const float radius = item->usesPickupRadius() ? item->getPickupRadius() : probeRadius;
    // A soldier is a capsule of his posture height.
    return sphereHitsUprightCapsule(radius, probeCentre, other->getRadius(), other->getPosition(),
                                    other->getCurrentHeight(), normal, depth);
}

bool FreeItemWorldCollisionHandler::testRoundObject(StaticObject* object, Ogre::Vector3& normal, float& depth) {
    return sphereHitsUprightCapsule(probeRadius, probeCentre, object->getRadius(), object->getPosition(),
                                    object->getHeight(), normal, depth);
}

bool FreeItemWorldCollisionHandler::testBoxObject(StaticObject* object, Ogre::Vector3& normal, float& depth) {
    return sphereHitsOrientedBox(probeRadius, probeCentre, object->getLocalBox(), object->getOrientation(),
                                 object->getInverseTransform(), -1.0f, normal, depth);
}

void FreeItemWorldCollisionHandler::onCharacterContact(Character* other, const Ogre::Vector3& push) {
    item->onCharacterContact(other, push, speed);
}

void FreeItemWorldCollisionHandler::onStaticObjectContact(StaticObject* object, const Ogre::Vector3& normal,
                                                          float depth) {
    float impact = 0.0f;
    // The contact position is the item's place moved out along the normal by the depth. This call
    // comes first because the impact passed on below is whatever it leaves in that variable.
    item->groundContact(item->getPosition() + normal * depth, normal, true, impact);
    item->onStaticObjectImpact(object, impact);
}

void FreeItemWorldCollisionHandler::onVehicleContact(Vehicle* vehicle, const Ogre::Vector3& normal, float depth) {
    // Needed for the call only: the item is told which vehicle it met, not how hard.
    float impact = 0.0f;
    item->groundContact(item->getPosition() + normal * depth, normal, false, impact);
    item->onVehicleContact(vehicle);
}
