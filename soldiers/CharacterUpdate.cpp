// One step of a soldier: the state tree, then aim, orientations, animation,
// timers and requests.

#include "soldiers/Character.h"

#include "app/headless/VisualObject.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/State.h"
#include "core/geometry/Directions.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/Weapon.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Person.h"
#include "soldiers/TaxiRequest.h"
#include "world/DisplayOffset.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Smallest cosine of the aim turn per step when not firing.
const float AIM_TURN_LIMIT = 0.95f;
const float UNARMED_ACCURACY_RECOVERY = 0.1f;
const float ACCURACY_RECOVERY_FACTOR = 8.0f;

// Ogre's shortest arc, a half turn about the fallback axis for opposite
// directions.
Ogre::Quaternion rotationOnto(const Ogre::Vector3& from, const Ogre::Vector3& to, const Ogre::Vector3& fallback) {
    return from.getRotationTo(to.normalisedCopy(), fallback);
}

}  // namespace

// The state tree runs before accuracy, aim and visuals, so these work from the stance and
// directions it leaves behind. A missing person is fatal, because the death check further down
// reads it unconditionally.
void Character::update(float dt) {
    if (!person) {
        log("CHECK, invalid character update, this=" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fatalError();
    }
    // The position is recorded before the state tree can move the body, and only for the local
    // user's own soldier.
    if (game && game->isLocalUserCharacter(this)) {
        pushFrontPositionHistory(positionHistory, getPosition());
        if (game->isClient() && controller)
            controller->nextInputSequence();
    }
    scaleOrZeroLargeVector(smoothingOffset);

    poseFresh = false;
    // Taken before the state tree runs, so it keeps the direction this step began with even if a
    // state changes moveDirection.
    appliedMoveDirection = moveDirection;
    if (stateTree)
        stateTree->callUpdate(dt);

    updateAccuracy(dt);
    turnAim();

    // The display's answer is taken once per request. Without a visual the soldier counts as not
    // visible, and the shown state is refreshed only when the answer differs from the stored flag.
    if (visibilityPending) {
        const bool reported = visual ? visual->isVisible() : false;
        visibilityPending = false;
        if (reported != visible) {
            visible = reported;
            refreshShownState();
        }
    }
    if (animated) {
        animationPlayers[0].update(dt);
        animationPlayers[1].update(dt);
    }
    if (!person->isDead())
        placeVisualsAtBody();
    else if (skeleton && !skeleton->particleSystem().isAtRest())
        layDeadBody();
    computeWaterState();
    if (currentWeapon)
        currentWeapon->update(dt);

    if (bodyRemovalState == 1) {
        bodyRemovalTimer -= dt;
        if (bodyRemovalTimer < 0.0f)
            bodyRemovalState = 2;
    }
    if (fireIndicatorTimer > 0.0f) {
        fireIndicatorTimer -= dt;
        firingDuration += dt;
    }
    if (squadOrderCooldown > 0.0f)
        squadOrderCooldown -= dt;
    // Erasing moves the next request into slot i, so the index advances only when nothing was
    // removed; otherwise that request would miss its update.
    for (size_t i = 0; i < taxiRequests.size();) {
        taxiRequests[i]->update(dt);
        if (taxiRequests[i]->isFinished())
            taxiRequests.erase(taxiRequests.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    pruneVehicleRequests();
}

// Accuracy drops to the stance's value at once but climbs back at a limited rate. Unarmed, with
// target 0.9, accuracy 0.5 and dt 0.5, the step adds min(0.4, 0.1 * 0.5) = 0.05; the min prevents
// overshooting.
void Character::updateAccuracy(float dt) {
    const float target = getStanceAccuracy();
    const WeaponSpec* spec = currentWeapon ? currentWeapon->getSpec() : nullptr;
    const float rate = spec ? ACCURACY_RECOVERY_FACTOR * spec->sustained_fire_diminish_rate
                            : UNARMED_ACCURACY_RECOVERY;
    const float d = target - accuracy;
    if (d < 0.0f)
        accuracy = target;
    else if (d > 0.0f)
        accuracy += std::min(d, rate * dt);
}

void Character::turnAim() {
    const WeaponSpec* spec = currentWeapon ? currentWeapon->getSpec() : nullptr;
    const bool firing = fireButton.isDown() || triggerHeld;
    // The limit is a cosine per step, not scaled by dt: 0.95 allows a turn of about 18 degrees.
    const float limit = spec && firing ? spec->character_rotation_speed_limit : AIM_TURN_LIMIT;
    const Ogre::Vector3 avoid = -forward;
    aimDirection = turnTowardsLimited(aimDirection, targetAimDirection, limit, &avoid);

    // The orientations depend on these three directions alone, so a bitwise match means they still
    // hold; orientationsMade forces the first build.
    if (orientationsMade && sameBits(aimDirection, orientedDirections[0]) && sameBits(forward, orientedDirections[1]) &&
        sameBits(upDirection, orientedDirections[2]))
        return;
    const Ogre::Quaternion aim = rotationOnto(Ogre::Vector3::UNIT_Z, aimDirection, Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion body = rotationOnto(Ogre::Vector3::UNIT_Z, forward, Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion up = rotationOnto(Ogre::Vector3::UNIT_Y, upDirection, Ogre::Vector3::UNIT_X);
    // Ogre applies the right-hand factor first: the turn to the aim, then the tilt to upDirection.
    orientation = up * aim;
    bodyOrientation = up * body;
    orientedDirections[0] = aimDirection;
    orientedDirections[1] = forward;
    orientedDirections[2] = upDirection;
    orientationsMade = true;
}
