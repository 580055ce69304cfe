/*
 * Finds where one vehicle overlaps static objects or other vehicles and answers with pushes,
 * damage or flattening. setVehicle has to choose the vehicle before process runs, while the object
 * lists and the index to start from come from the base class. process sorts static objects by
 * shape into two contact tests that share one response. Pairs of vehicles are resolved separately,
 * moving both partners at once.
 */
#include "world/VehicleWorldCollisionHandler.h"

#include "app/headless/VisualEffectSystemInterface.h"
#include "config/StaticObjectSpec.h"
#include "core/RandomGenerator.h"
#include "core/geometry/BoxContact.h"
#include "core/geometry/SeparatingAxis.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/PresentationFacet.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/SurfaceRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// A vehicle rides over walkable objects lower than this.
const float WALKABLE_RIDE_HEIGHT = 0.6f;
// A contact normal this steep on a walkable object is its top.
const float WALKABLE_TOP_NORMAL = 0.8f;
// Speed (per step) times mass above which drive-over objects are flattened.
const float DRIVE_OVER_MOMENTUM = 0.1f;
// From this depth on, the distance reported for a flattened object is zero.
const float DRIVE_OVER_DEPTH = 0.1f;
// Chance that a push from a static object also shows an effect.
const float IMPACT_EFFECT_CHANCE = 0.3f;

// Null boxes never meet; infinite ones always; touching counts.
bool worldBoxesMeet(const Ogre::AxisAlignedBox& a, const Ogre::AxisAlignedBox& b) {
    return a.intersects(b);
}

bool flattensObject(const Vehicle* vehicle, const StaticObject* object) {
    const StaticObjectSpec* spec = object->getSpecification();
    if (!object->isDestructible() || !spec || !spec->destroy_on_drive_over)
        return false;
    // The heavier the vehicle, the slower it may go: at mass 2 the speed must exceed 0.05 per
    // step, at mass 10 only 0.01.
    if (vehicle->getVelocity().length() <= DRIVE_OVER_MOMENTUM / vehicle->getMass())
        return false;
    // An empty list lets any vehicle that is fast enough flatten the object. Otherwise the vehicle
    // needs a specification that shares at least one tag.
    const std::vector<int32_t>& tags = spec->destroy_on_drive_over_tags;
    if (tags.empty())
        return true;
    const VehicleSpec* vehicleSpec = vehicle->getSpec();
    if (!vehicleSpec)
        return false;
    for (int32_t tag : vehicleSpec->tagIds) {
        if (std::find(tags.begin(), tags.end(), tag) != tags.end())
            return true;
    }
    return false;
}

// A vehicle without a specification gets 0, which the callers read as taking no collision damage.
float collisionDamageFactor(const Vehicle* vehicle) {
    return vehicle->getSpec() ? vehicle->getSpec()->vehicle_collision_damage_factor : 0.0f;
}

}  // namespace

// Also switches static object tests back on and character tests off, so a caller that wants other
// settings must make them after this call.
void VehicleWorldCollisionHandler::setVehicle(Vehicle* target) {
    testStaticObjects = true;
    vehicle = target;
    testCharacters = false;
}

void VehicleWorldCollisionHandler::pushSupportPoint(int32_t index, const Ogre::Vector3& normal, float depth) {
    const Ogre::Vector3 point = vehicle->getSupportPoint(index) + normal * depth;
    float impact = 0.0f;
    vehicle->resolveSupportContact(index, point, normal, uint32_t(getStaticObjectSurfaceIndex()), impact);
}

void VehicleWorldCollisionHandler::process() {
    if (staticObjects && testStaticObjects) {
        for (StaticObject* object : *staticObjects) {
            // Objects that are no longer intact or do not collide are passed over, and so are
            // shapes other than cylinder and box.
            if (!object->isIntact() || !object->collides())
                continue;
            if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
                collideWithRoundObject(object);
            else if (object->getShapeType() == StaticObject::SHAPE_BOX)
                collideWithBoxObject(object);
        }
    }
    if (vehicles) {
        // A negative start index counts as 0. Since a contact moves both vehicles, starting behind
        // this vehicle in the list keeps a pair from being resolved twice.
        for (size_t i = size_t(std::max(firstVehicleIndex, 0)); i < vehicles->size(); ++i) {
            Vehicle* other = (*vehicles)[i];
            if (!other->isActive() || other->isFrozen() || other == skipVehicle || other == vehicle)
                continue;
            // Two parked vehicles are left alone however they overlap.
            if (other->isAtRest() && vehicle->isAtRest())
                continue;
            collideWithVehicle(other);
        }
    }
}

void VehicleWorldCollisionHandler::collideWithRoundObject(StaticObject* object) {
    const Ogre::AxisAlignedBox& box = vehicle->getBoundingBox();
    Ogre::Vector3 normal;
    float depth = 0.0f;
    if (box.isNull() ||
        !circleHitsOrientedBoxXZ(object->getPosition(), object->getRadius(), box.getMinimum(), box.getMaximum(),
                                 vehicle->getOrientation(), vehicle->getInverseTransform(), normal, depth))
        return;
    // The circle test gives no contact point, so the push acts at the vehicle's position. The
    // normal is turned round to suit the shared response, which expects the direction used by the
    // box test.
    respondToStaticObject(object, vehicle->getPosition(), -normal, depth);
}

void VehicleWorldCollisionHandler::collideWithBoxObject(StaticObject* object) {
    const StaticObject* body = vehicle->getCollisionObject();
    // The world boxes are compared first to spare distant pairs the costlier oriented test.
    if (!body || !worldBoxesMeet(object->getWorldBox(), body->getWorldBox()))
        return;
    Ogre::AxisAlignedBox box = vehicle->getBoundingBox();
    // Works on a copy of the box, shifted up by 0.6 without changing its height. A walkable object
    // reaching less than that above the vehicle's underside then no longer overlaps and does not
    // stop it. A null or infinite box has no extents to shift.
    if (object->isWalkable() && box.isFinite()) {
        const Ogre::Vector3 raise(0.0f, WALKABLE_RIDE_HEIGHT, 0.0f);
        box.setExtents(box.getMinimum() + raise, box.getMaximum() + raise);
    }
    Ogre::Vector3 normal;
    float depth = 0.0f;
    Ogre::Vector3 point;
    Ogre::Vector3 point2;
    if (!orientedBoxesContact(box, vehicle->getTransform(), object->getLocalBox(), object->getTransform(),
                              object->getOrientation(), object->getInverseTransform(), normal, depth, point, point2,
                              true))
        return;
    // Resting on a walkable object's top.
    if (object->isWalkable() && normal.y >= WALKABLE_TOP_NORMAL)
        return;
    respondToStaticObject(object, point, normal, depth);
}

void VehicleWorldCollisionHandler::respondToStaticObject(StaticObject* object, const Ogre::Vector3& point,
                                                         const Ogre::Vector3& normal, float depth) {
    // A flattened object never pushes the vehicle back, even if there is no interaction to report
    // it to.
    if (flattensObject(vehicle, object)) {
        if (Interaction* interaction = mRegistry ? mRegistry->getInteraction() : nullptr) {
            // Deeper overlap gives a smaller distance: depth 0.025 gives 0.75, and 0.1 or more
            // gives 0.
            const float distance = 1.0f - std::min(depth / DRIVE_OVER_DEPTH, 1.0f);
            interaction->destroyStaticObject(object, distance, 1.0f, object->getPosition() - point, false);
        }
        return;
    }
    vehicle->applyImpact(point, normal, depth, 0.0f, -1.0f, true);
    // The random number is drawn before the presentation is checked, so every push uses one draw
    // with or without a presentation.
    if (randomRange(0.0f, 1.0f) < IMPACT_EFFECT_CHANCE && mPresentation) {
        if (Visual::EffectSystemInterface* effects = mPresentation->getEffectSystem())
            effects->spawnImpactEffect(point, normal, Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.5f));
    }
}

void VehicleWorldCollisionHandler::collideWithVehicle(Vehicle* other) {
    const StaticObject* ownBody = vehicle->getCollisionObject();
    const StaticObject* otherBody = other->getCollisionObject();
    if (!ownBody || !otherBody || !worldBoxesMeet(ownBody->getWorldBox(), otherBody->getWorldBox()))
        return;
    Ogre::Vector3 normal;
    float depth = 0.0f;
    Ogre::Vector3 point;
    Ogre::Vector3 point2;
    if (!orientedBoxesContact(vehicle->getBoundingBox(), vehicle->getTransform(), other->getBoundingBox(),
                              other->getTransform(), other->getOrientation(), other->getInverseTransform(), normal,
                              depth, point, point2, true))
        return;
    // The lighter vehicle takes the larger part.
    const float share = other->getMass() / (vehicle->getMass() + other->getMass());
    const float ownDepth = depth * share;
    const float otherDepth = depth - ownDepth;
    vehicle->applyImpact(point, normal, ownDepth, 0.0f, 1.0f - share, true);
    // The other vehicle is pushed along the opposite normal, so the two separate.
    other->applyImpact(point, -normal, otherDepth, 0.0f, share, true);
    // Damage follows each vehicle's own part of the depth, so the lighter one suffers more at
    // equal factors. In the example above, a factor of 10 costs 3 and 1.
    if (collisionDamageFactor(vehicle) > 0.0f)
        vehicle->receiveDamage(collisionDamageFactor(vehicle) * std::fabs(ownDepth), nullptr, false);
    if (collisionDamageFactor(other) > 0.0f)
        other->receiveDamage(collisionDamageFactor(other) * std::fabs(otherDepth), nullptr, false);
}
