// The soldier's body as physics: pushes on the ragdoll, the dead body laid
// down, the water the body is in, and footsteps.

#include "soldiers/Character.h"

#include "app/headless/VisualEffectSystemInterface.h"
#include "config/CharacterSpec.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "game/facets/PresentationFacet.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>

namespace {

// A push too small to move a particle still wakes it.
const Ogre::Vector3 NUDGE(0.0f, 0.001f, 0.0f);

// The length in seconds of one settling step in layDeadBody.
const float STEP = 1.0f / 60.0f;

}  // namespace

// Nothing moves once bodyRemovalState has left 0. A missing skeleton only skips the wake-up; the
// particle is still pushed.
void Character::pushBodyPart(Verlet::Particle* particle, const Ogre::Vector3& impulse) {
    if (bodyRemovalState != 0 || !particle)
        return;
    if (skeleton)
        skeleton->particleSystem().setAtRest(false);
    const Ogre::Vector3 half = impulse * 0.5f;
    // A Verlet particle's velocity is the gap between its old and present position, so moving the
    // old one back adds speed along the impulse.
    particle->setOldPosition(particle->oldPosition() - half);
    // NUDGE replaces a half shorter than 0.01: an impulse of length 0.01 has a half of 0.005,
    // whose square, 0.000025, is below 0.0001.
    particle->displace(half.squaredLength() < 0.0001f ? NUDGE : half);
}

// Both ends take the same push, so it does not turn the stick by itself. The system is woken
// before the index is tested, so an index out of range still wakes the ragdoll.
void Character::pushStick(int32_t stickIndex, const Ogre::Vector3& impulse) {
    if (bodyRemovalState != 0 || !skeleton)
        return;
    Verlet::ParticleSystem& system = skeleton->particleSystem();
    system.setAtRest(false);
    if (stickIndex < 0 || size_t(stickIndex) >= system.sticks().size())
        return;
    Ogre::Vector3 push = impulse * 0.75f;
    if (push.squaredLength() < 0.0001f)
        push = NUDGE;
    const Verlet::Stick& stick = *system.sticks()[size_t(stickIndex)];
    stick.a->displace(push);
    stick.b->displace(push);
}

void Character::layDeadBody() {
    if (!blockGrid || !body)
        return;
    const Ogre::Vector3 place = getPosition();
    const float ground = blockGrid->getGroundHeightWithObject(place, getWorldBlock(), nullptr);
    const float water = blockGrid->getWaterLevel(place);
    // Where water stands above the ground the body lies 0.05 under its surface, otherwise 0.15
    // above the ground: ground 2.0 with water 3.0 gives 2.95, with water 1.0 it gives 2.15.
    const float y = water > ground ? water - 0.05f : ground + 0.15f;
    const Ogre::Vector3 lying(place.x, y, place.z);
    body->setPosition(lying);
    body->setOldPosition(lying);
    if (!skeleton)
        return;
    skeleton->setFloorHeight(y);

    const CharacterSpec& spec = characterSpec ? *characterSpec : *getDefaultCharacterSpec();
    const Animation* animation = findAnimation(spec.pickAnimationId(BASE_POSE_ANIMATION));
    const std::vector<Ogre::Vector3>* keyframe = animation ? animation->findKeyframes(0.0f) : nullptr;
    if (!keyframe)
        return;

    // A quarter turn about X, either way, tips the upright pose flat. The product below applies
    // this turn first, so the random heading then spins the body within the level plane.
    const Ogre::Radian side(randomInt() % 2 == 0 ? Ogre::Math::HALF_PI : -Ogre::Math::HALF_PI);
    const Ogre::Quaternion onBack(side, Ogre::Vector3::UNIT_X);
    const Ogre::Quaternion heading(Ogre::Radian(randomRange(0.0f, Ogre::Math::TWO_PI)), Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion rotation = heading * onBack;
    const auto& bones = skeleton->bones();
    const size_t count = std::min(bones.size(), keyframe->size());
    for (size_t i = 0; i < count; ++i) {
        Ogre::Vector3 q = rotation * (*keyframe)[i] + lying;
        q.x += randomRange(-0.3f, 0.3f);
        q.y += randomRange(-0.3f, 0.3f);
        q.z += randomRange(-0.3f, 0.3f);
        const Ogre::Vector3 flat(q.x, y, q.z);
        bones[i]->particle->setPosition(flat);
        bones[i]->particle->setOldPosition(flat);
    }

    // The middle of the body holds still while the limbs settle round it.
    Verlet::Particle* middle = findBoneParticle("midspine");
    // An inverse mass of 0 makes a particle immovable. The real value is kept so that it can be
    // put back after the settling.
    const float middleMass = middle ? middle->inverseMass() : 0.0f;
    if (middle)
        middle->setInverseMass(0.0f);
    skeleton->particleSystem().setAtRest(false);
    for (int32_t i = 0; i < 3; ++i)
        skeleton->update(STEP);
    if (middle)
        middle->setInverseMass(middleMass);

    // The settling steps leave velocity in the particles. Clearing it before the rest keeps a
    // later wake-up from setting the body sliding.
    for (const auto& bone : bones)
        bone->particle->setOldPosition(bone->particle->position());
    skeleton->particleSystem().setAtRest(true);
    poseChanged = true;
    visibilityPending = true;
}

// The state is 0 for dry, 1 for deep and 2 for wading. For a living soldier at height 0, water at
// 1.5 gives 1 and water at 0.4 gives 2.
void Character::computeWaterState() {
    if (!blockGrid)
        return;
    const Ogre::Vector3 position = getPosition();
    const float water = blockGrid->getWaterLevel(position);
    int32_t state = 0;
    if (isDead()) {
        // A dead body is deep in the water or dry, never wading.
        state = skeleton && water >= skeleton->highestBoneHeight() ? 1 : 0;
    } else if (water - 1.0f > position.y) {
        state = 1;
    } else if (water > position.y) {
        state = 2;
    }
    if (state != waterState)
        setWaterState(state);
}

void Character::playFootstep() {
    if (!presentation || !presentation->getEffectSystem())
        return;
    const Ogre::Vector3 direction = groundPlaneDirection(forward);
    presentation->getEffectSystem()->footstep(getPosition(), headingOfVector(direction), groundObject, visible);
}
