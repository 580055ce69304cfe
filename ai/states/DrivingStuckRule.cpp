// When the driver counts as stuck: the probe for obstacles ahead adds to the
// stuck time, and past its limit he backs out.

#include "ai/states/DrivingStates.h"

#include "ai/FighterAi.h"
#include "ai/states/DrivingRoutines.h"
#include "ai/steering/CollisionAvoidance.h"
#include "definitions/GrenadeSpec.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <cmath>
#include <limits>

namespace {

const float STUCK_LIMIT = 1.5f;
// Taken off per second while 1.5 is added during wall contact, so the time grows by 1 per second
// and passes the limit after about 1.5 seconds of steady contact.
const float STUCK_DECAY = 0.5f;
const float NEAR_EDGE_PROBE = 0.05f;
const float SLOW_PROBE_FACTOR = 0.7f;
const float SLOW_PROBE_DISTANCE = 10.0f;
const float FAST_FOR_DESTRUCTIBLES = 0.1f;
const float VEHICLE_MASS_SHARE = 0.2f;
const float VEHICLE_LEAD_TIME = 0.2f;
const float VEHICLE_WIDTH_FACTOR = 1.2f;
const float GRENADE_BLAST_SHARE = 0.7f;
const float FRIEND_SPEED = 0.1f;
const float FRIEND_LEAD_TIME = 0.5f;
const float ESCAPE_DIFFERENCE = 0.2f;
const float WALL_ESCAPE_SHARE = 0.25f;

using DrivingRoutines::flat;

// An infinite box gives infinity, which makes the share of the width in checkObstacles zero, so
// such a vehicle never gathers stuck time.
float halfWidth(const Ogre::AxisAlignedBox& box) {
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    if (box.isNull())
        return 0.0f;
    return box.getHalfSize().x;
}

}  // namespace

namespace FighterAiStates {

// Called only when the driver neither stops to fight nor waits, so the stuck time doesn't decay in
// those steps.
bool Driving::applyStuckRule(float dt, bool& handled) {
    bool skipToLeaving = false;
    // Clearing the time first keeps the rule from firing again on the next step. The result stays
    // false here, so the caller still follows the route once from the reset position.
    if (stuckTime > STUCK_LIMIT) {
        stuckTime = 0.0f;
        resetToCurrentPosition();
        changeSubState(stuck, dt, false);
        handled = true;
    }
    // Stops once the time is below zero, so a long clear drive builds up no credit against later
    // contact.
    if (stuckTime >= 0.0f)
        stuckTime -= STUCK_DECAY * dt;
    // Keeps the backing out going until that state ends itself. Wiping the time here means he
    // starts from nothing afterwards.
    if (!handled && activeSubState() == stuck) {
        changeSubState(stuck, dt, false);
        stuckTime = 0.0f;
        handled = true;
        skipToLeaving = true;
    }
    return skipToLeaving;
}

// Tries static objects, vehicles, grenades and friends in that order and stops at the first hit,
// which need not be the nearest. A friend is therefore warned of only when nothing earlier was
// hit.
void Driving::checkObstacles(const BlockGrid& grid, float dt) {
    aboutToDriveOverFriendly = false;
    Vehicle* vehicle = getVehicle();
    // Without throttle there is no direction to probe; the friend warning has been cleared above
    // all the same.
    if (!vehicle || !avoidance->isActive() || vehicle->getControlInput().z == 0.0f)
        return;
    const Ogre::Vector3 position = vehicle->getPosition();
    const float speed = vehicle->getVelocity().length();
    Ogre::Vector3 fwd = flat(vehicle->getForwardAxis());
    // In reverse the probe has to look behind the vehicle. This direction serves only when the
    // target lies at the vehicle's own position.
    if (vehicle->getControlInput().z < 0.0f)
        fwd = -fwd;
    const float dx = target.x - position.x;
    const float dz = target.z - position.z;
    Ogre::Vector3 dir = fwd;
    Ogre::Vector3 probe = fwd * speed;
    if (std::fabs(dx) >= 0.00001f || std::fabs(dz) >= 0.00001f) {
        dir = Ogre::Vector3(dx, 0.0f, dz);
        const float dist = dir.normalise();
        // Close to a sharp turn, under 10 away with a factor below 0.7, the probe shrinks to 0.05
        // so that obstacles beyond the corner don't count. Otherwise it grows with speed.
        probe = turnFactor < SLOW_PROBE_FACTOR && dist < SLOW_PROBE_DISTANCE ? dir * NEAR_EDGE_PROBE : dir * speed;
    }
    avoidance->prepareProbe(probe);

    bool hit = false;
    bool wallHit = false;
    // Off the grid there is no block, and every test below is skipped.
    WorldBlock* block = grid.getBlockAt(position);
    probeBlocks.clear();
    if (block) {
        probeBlocks.push_back(block);
        grid.addBlocksNearEdges(position, block, probeBlocks);
    }
    for (const WorldBlock* each : probeBlocks) {
        for (const StaticObject* object : each->getStaticObjects()) {
            // Above a speed of 0.1 destructible objects are left out, so he drives through them;
            // when slower he steers round them.
            if (!object->isUsableForCover() || !object->isIntact() ||
                (object->isDestructible() && speed > FAST_FOR_DESTRUCTIBLES))
                continue;
            if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = avoidance->testSweptCircleBothSides(object->getPosition(), object->getRadius());
            else if (object->getShapeType() == StaticObject::SHAPE_BOX)
                hit = avoidance->testQuadBothSides(object->getCorner1(), object->getCorner2(), object->getCorner3(),
                                                   object->getCorner4(), 1.0f);
            if (hit) {
                // Only objects with a trench line count as walls, and only walls can add stuck
                // time.
                wallHit = object->getTrenchLine() != nullptr;
                break;
            }
        }
        if (hit)
            break;
    }
    if (!hit && block) {
        probeVehicles.clear();
        grid.getVehiclesNearBlock(block, probeVehicles, 2.0f);
        for (const Vehicle* other : probeVehicles) {
            // Vehicles under a fifth of his own mass are ignored: at mass 10, anything below 2.
            if (other == vehicle || other->getMass() < VEHICLE_MASS_SHARE * vehicle->getMass())
                continue;
            // Shifts the other vehicle's corners by 0.2 of its velocity, to test where it is about
            // to be.
            const Ogre::Vector3 lead = other->getVelocity() * VEHICLE_LEAD_TIME;
            hit = avoidance->testQuadBothSides(other->getGroundCorner(0) + lead, other->getGroundCorner(1) + lead,
                                               other->getGroundCorner(2) + lead, other->getGroundCorner(3) + lead,
                                               VEHICLE_WIDTH_FACTOR);
            if (hit)
                break;
        }
    }
    if (!hit && block) {
        probeGrenades.clear();
        grid.gatherFreeItemsNearBlock(block, probeGrenades);
        for (const Grenade* grenade : probeGrenades) {
            const GrenadeSpec* spec = grenade->getSpec();
            if (!grenade->isArmed() || !spec || !spec->can_be_detected_by_driver)
                continue;
            // Keeps clear of much of the blast, not just the grenade: radius 0.1 and blast radius
            // 5 give a circle of 3.6.
            hit = avoidance->testSweptCircleBothSides(
                grenade->getPosition(), grenade->getRadius() + GRENADE_BLAST_SHARE * spec->projectile.blastRadius);
            if (hit)
                break;
        }
    }
    // Looks only in the vehicle's own block, unlike the wider searches above, and not at all at a
    // speed of 0.1 or less.
    if (!hit && block && speed > FRIEND_SPEED) {
        const int32_t factionId = ai->getCharacter()->getFactionId();
        for (const Character* character : block->getCharacters()) {
            if (character->isDead() || character->isInVehicle() || character->getFactionId() != factionId)
                continue;
            hit = avoidance->testSweptCircleBothSides(
                character->getPosition() + character->getVelocity() * FRIEND_LEAD_TIME, character->getRadius());
            if (hit) {
                aboutToDriveOverFriendly = true;
                break;
            }
        }
    }
    if (!hit)
        return;
    const Ogre::Vector3 first = avoidance->getAvoidance();
    // The avoidance vectors are in the vehicle's own axes and have to be turned into world space
    // before they can be compared with the direction of travel.
    const float a = flat(vehicle->getOrientation() * first).dotProduct(dir);
    const float b = flat(vehicle->getOrientation() * avoidance->getSecondAvoidance()).dotProduct(dir);
    // The second way round is taken only when it fits the direction clearly better: 0.1 against
    // 0.5 switches, 0.4 against 0.5 keeps the first. This stops him from swerving between two
    // nearly equal choices.
    if (std::fabs(a - b) > ESCAPE_DIFFERENCE && a < b)
        avoidance->setAvoidance(avoidance->getSecondAvoidance());
    if (wallHit) {
        // Uses the first avoidance even if the second was chosen. With half a width of 1.2, a
        // shift of 0.3 is just enough to count. Backing out and turning are left out, as contact
        // is expected there.
        const float q = std::fabs(first.x) / halfWidth(vehicle->getBoundingBox());
        if (q >= WALL_ESCAPE_SHARE && activeSubState() != stuck && activeSubState() != turning)
            stuckTime += STUCK_LIMIT * dt;
    }
}

}  // namespace FighterAiStates
