/*
 * Tests one round probe against lists of characters, static objects and vehicles, and hands each
 * hit to a contact method as a direction and a depth. process fixes the order, while the test and
 * contact methods are the points where a subclass changes shapes and reactions. The soldier's
 * version uses more exact shapes and answers contacts by moving him, so setCharacter must be
 * called before process. The contact methods leave the probe where setCharacter put it, so later
 * tests in the same run still use the starting position.
 */
#include "world/WorldCollisionHandler.h"

#include "core/MathUtil.h"
#include "core/geometry/Intersections.h"
#include "core/geometry/SeparatingAxis.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "world/StaticObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Adds the distances along x and z, so 3 and 4 count as 7, and ignores height. It spares distant
// vehicles the costlier box test.
bool isVehicleFar(const Vehicle* vehicle, const Ogre::Vector3& centre) {
    return lengthXZManhattan(vehicle->getPosition() - centre) > WorldCollisionHandler::VEHICLE_TEST_RANGE;
}

}  // namespace

// Null lists are skipped. The normal and depth are reset before each test, so no result carries
// over from the object before.
void WorldCollisionHandler::process() {
    Ogre::Vector3 normal;
    float depth = 0.0f;
    if (testCharacters && characters) {
        // A negative start index is raised to 0; cast directly to size_t it would become huge and
        // the loop would never run.
        for (size_t i = size_t(std::max(firstCharacterIndex, 0)); i < characters->size(); ++i) {
            Character* other = (*characters)[i];
            if (other->isDead())
                continue;
            normal = Ogre::Vector3::ZERO;
            depth = 0.0f;
            if (testCharacter(other, normal, depth))
                onCharacterContact(other, normal * depth);
        }
    }
    if (testStaticObjects && staticObjects) {
        for (size_t i = 0; i < staticObjects->size(); ++i) {
            StaticObject* object = (*staticObjects)[i];
            if (!object->isIntact() || !object->collides())
                continue;
            normal = Ogre::Vector3::ZERO;
            depth = 0.0f;
            bool hit = false;
            // Shape types other than 0 and 1 are never hit.
            if (object->getShapeType() == 0)
                hit = testRoundObject(object, normal, depth);
            else if (object->getShapeType() == 1)
                hit = testBoxObject(object, normal, depth);
            if (hit)
                onStaticObjectContact(object, normal, depth);
        }
    }
    if (vehicles) {
        for (size_t i = size_t(std::max(firstVehicleIndex, 0)); i < vehicles->size(); ++i) {
            Vehicle* vehicle = (*vehicles)[i];
            // skipVehicle lets one vehicle be left out of the test, while frozen and inactive ones
            // are always left out.
            if (!vehicle->isActive() || vehicle->isFrozen() || vehicle == skipVehicle)
                continue;
            normal = Ogre::Vector3::ZERO;
            depth = 0.0f;
            if (testVehicle(vehicle, normal, depth))
                onVehicleContact(vehicle, normal, depth);
        }
    }
}

bool WorldCollisionHandler::testCharacter(Character* other, Ogre::Vector3& normal, float& depth) {
    return circlesOverlapXZ(probeRadius, probeCentre, other->getRadius(), other->getPosition(), normal, depth);
}

bool WorldCollisionHandler::testRoundObject(StaticObject* object, Ogre::Vector3& normal, float& depth) {
    return circlesOverlapXZ(probeRadius, probeCentre, object->getRadius(), object->getPosition(), normal, depth);
}

bool WorldCollisionHandler::testBoxObject(StaticObject* object, Ogre::Vector3& normal, float& depth) {
    int axis = 0;
    return sphereHitsGroundedBox(probeRadius, probeCentre, object->getLocalBox(), object->getOrientation(),
                                 object->getInverseTransform(), -1.0f, normal, depth, axis);
}

bool WorldCollisionHandler::testVehicle(Vehicle* vehicle, Ogre::Vector3& normal, float& depth) {
    if (isVehicleFar(vehicle, probeCentre))
        return false;
    return sphereHitsOrientedBox(probeRadius, probeCentre, vehicle->getCollisionModelBox(),
                                 vehicle->getOrientation(), vehicle->getInverseTransform(), -1.0f, normal, depth);
}

// Prepares the probe from the soldier, who must not be null. His ground contact is cleared here,
// so standing on an object has to be found again by each run.
void CharacterWorldCollisionHandler::setCharacter(Character* soldier) {
    character = soldier;
    probeRadius = soldier->getRadius();
    probeCentre = soldier->getPosition();
    testStaticObjects = soldier->collidesWithStaticObjects();
    testCharacters = true;
    soldier->setGroundContact(false, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, nullptr);
}

// Takes both heights into account, unlike the flat circle test of the base class, so soldiers at
// different levels don't push each other.
bool CharacterWorldCollisionHandler::testCharacter(Character* other, Ogre::Vector3& normal, float& depth) {
    return uprightCylindersOverlap(probeRadius, probeCentre, character->getHeight(), other->getRadius(),
                                   other->getPosition(), other->getHeight(), normal, depth);
}

bool CharacterWorldCollisionHandler::testBoxObject(StaticObject* object, Ogre::Vector3& normal, float& depth) {
    if (object->isWalkable()) {
        // A soldier whose feet are within a step below the top is lifted
        // onto it rather than pushed aside.
        const float stepHeight = Character::crouchHeightFactor() + Character::proneHeightFactor();
        // The probe is lowered from the soldier's position so that the step is measured from near
        // his feet.
        const Ogre::Vector3 feet = probeCentre - Ogre::Vector3(0.0f, Character::proneHeightFactor(), 0.0f);
        int axis = 0;
        return sphereHitsGroundedBox(probeRadius, feet, object->getLocalBox(), object->getOrientation(),
                                     object->getInverseTransform(), stepHeight, normal, depth, axis);
    }
    // Objects that can't be walked on are tested in the ground plane only, so they push him
    // sideways and never carry him.
    return circleHitsOrientedBoxXZ(probeRadius, probeCentre, object->getLocalBox(), object->getOrientation(),
                                   object->getInverseTransform(), normal, depth);
}

bool CharacterWorldCollisionHandler::testVehicle(Vehicle* vehicle, Ogre::Vector3& normal, float& depth) {
    if (isVehicleFar(vehicle, probeCentre))
        return false;
    // A swimmer is tested one unit higher than his position. The range check above ignores height,
    // so it needs no such shift.
    const Ogre::Vector3 centre = character->isSwimming() ? probeCentre + Ogre::Vector3::UNIT_Y : probeCentre;
    return sphereHitsOrientedBox(probeRadius, centre, vehicle->getCharacterCollisionBox(), vehicle->getOrientation(),
                                 vehicle->getInverseTransform(), -1.0f, normal, depth);
}

void CharacterWorldCollisionHandler::onCharacterContact(Character* other, const Ogre::Vector3& push) {
    if (other == character)
        return;
    character->moveBody(push * 0.5f);
    other->moveBody(push * -0.5f);
}

void CharacterWorldCollisionHandler::onStaticObjectContact(StaticObject* object, const Ogre::Vector3& normal,
                                                           float depth) {
    Ogre::Vector3 push = normal * depth;
    // A vertical part in the push means that he stands on the object. The first such object in a
    // run supplies the ground height; the vertical part is then dropped, so moveBody only shifts
    // him sideways.
    if (std::fabs(push.y) > 0.0001f) {
        if (!character->isOnGround()) {
            const Ogre::Vector3 position = character->getPosition();
            character->setGroundContact(true, Ogre::Vector3(position.x, object->getTopHeight(), position.z),
                                        Ogre::Vector3::UNIT_Y, object);
        }
        push.y = 0.0f;
    }
    character->moveBody(push);
    // Merely standing on top leaves a push of zero and doesn't count as touching; a real sideways
    // push does.
    if (push.length() > 0.001f)
        character->touchStaticObject(object);
}

void CharacterWorldCollisionHandler::onVehicleContact(Vehicle* vehicle, const Ogre::Vector3& normal, float depth) {
    const float factor = character->getVehicleContactFactor();
    // For a living soldier with a factor below 1 the push is capped: at factor 0.5, a depth of 0.3
    // shrinks to 0.05, and at 0 he isn't moved at all. The dead take the full depth. The
    // notification below receives the capped value.
    if (!character->isDead() && factor < 1.0f)
        depth = std::min(depth, 0.1f * factor);
    character->moveBody(normal * depth);
    if (notifyVehicleContact)
        character->onVehicleContact(vehicle, normal, depth);
}
