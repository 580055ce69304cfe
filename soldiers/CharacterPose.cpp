// The two animation layers, the pose they give the skeleton, the hit tests
// against it and the animation events every state shares.

#include "soldiers/Character.h"

#include "app/headless/AuralManagerInterface.h"
#include "config/CharacterSpec.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/PresentationFacet.h"
#include "items/Weapon.h"
#include "soldiers/AnimationControlHandler.h"
#include "soldiers/Person.h"

#include <algorithm>

namespace {

// The animation id of the base (standing) pose.

// Bones of this kind follow the aim and the upper body layer.
const int32_t UPPER_BODY_BONE = 2;
// Where the upper body layer joins the whole body layer.
const size_t ANCHOR_BONE = 8;

const int32_t WEAK_HAND_EVENT = 0;
const int32_t STRONG_HAND_EVENT = 1;
const int32_t EFFECT_EVENT = 13;
const int32_t GRAB = 1;

// Changes the hold mode when the weak hand grabs or lets go; modes not named stay as they are.
// From 0, letting go gives 1, and grabbing again gives 0.
int32_t weakHandTransition(int32_t mode, bool grab) {
    if (grab)
        return mode == 1 || mode == 2 ? 0 : mode;
    if (mode == 3)
        return 4;
    return mode == 0 ? 1 : mode;
}

// The strong hand's counterpart, sharing the same mode numbers. From 0 the weak hand lets go (1),
// then the strong (4); the strong grabs (2), then the weak, and the mode is 0 again.
int32_t strongHandTransition(int32_t mode, bool grab) {
    if (grab) {
        if (mode == 3)
            return 0;
        return mode == 4 ? 2 : mode;
    }
    if (mode == 1 || mode == 2)
        return 4;
    return mode == 0 ? 3 : mode;
}

}  // namespace

void Character::createSkeleton() {
    skeleton.reset(new Skeleton(0.99f));
}

// Starts an animation from its beginning on one layer. A negative id is ignored and leaves the
// layer running, while an id beyond the table is fatal.
void Character::setAnimation(int32_t layer, int32_t animationId) {
    if (animationId < 0)
        return;
    AnimationPlayer& player = getAnimationPlayer(layer);
    player.setAnimation(animationId);
    // Without a table the size is zero, so every id that gets this far counts as out of range.
    const size_t tableSize = animationTable ? animationTable->size() : 0;
    if (size_t(animationId) >= tableSize) {
        log("character animation out of range");
        log("animation=" + std::to_string(animationId) + " animations=" + std::to_string(tableSize));
        fatalError();
    }
    player.setTime(0.0f);
    if (const Animation* animation = findAnimation(animationId)) {
        player.setLength(animation->end());
        player.setLoop(animation->isLooping());
        player.setSpeed(animation->pickSpeed());
    }
}

// Expects one position per bone, relative to the soldier. Without a skeleton only an empty pose
// gets past the size check.
void Character::applyPose(const std::vector<Ogre::Vector3>& newPose) {
    const size_t boneCount = skeleton ? skeleton->bones().size() : 0;
    if (newPose.size() != boneCount) {
        log("CHECK: pose size != particles size");
        fatalError();
    }
    if (!skeleton)
        return;
    const Ogre::Vector3 origin = getPosition();
    const auto& bones = skeleton->bones();
    for (size_t i = 0; i < boneCount; ++i) {
        // The upper body turns with the aim and the rest with the body, so the two can face
        // different ways in one pose.
        const Ogre::Quaternion& rotation = bones[i]->bodyAreaHint == UPPER_BODY_BONE ? orientation : bodyOrientation;
        const Ogre::Vector3 world = origin + rotation * newPose[i];
        // Old and new position are set alike, so that the jump to the pose does not count as
        // movement of the particle.
        bones[i]->particle->setPosition(world);
        bones[i]->particle->setOldPosition(world);
    }
}

// Layer 0 gives the whole pose and layer 1, if present, replaces the upper body bones. Without
// layer 0 the skeleton keeps its last pose.
void Character::poseFromAnimations() {
    const Animation* whole = getLayerAnimation(0);
    if (!whole)
        return;
    whole->evaluate(animationPlayers[0].time(), pose);
    if (const Animation* upper = getLayerAnimation(1)) {
        upper->evaluate(animationPlayers[1].time(), upperBodyPose);
        // A pose too short to hold the anchor keeps the whole body layer.
        if (skeleton && pose.size() > ANCHOR_BONE && upperBodyPose.size() > ANCHOR_BONE) {
            // Shifts the upper layer so that both agree at the anchor. With the anchor at height
            // 1.0 in the whole body and 1.2 in the upper layer the offset is -0.2, and an upper
            // bone at 1.5 goes to 1.3.
            const Ogre::Vector3 offset = pose[ANCHOR_BONE] - upperBodyPose[ANCHOR_BONE];
            const auto& bones = skeleton->bones();
            const size_t count = std::min({bones.size(), pose.size(), upperBodyPose.size()});
            for (size_t i = 0; i < count; ++i) {
                if (bones[i]->bodyAreaHint == UPPER_BODY_BONE)
                    pose[i] = upperBodyPose[i] + offset;
            }
        }
    }
    applyPose(pose);
}

// Unforced, it recomputes only for a soldier who is neither visible nor already fresh. For a
// visible one it just reports poseFresh, which may be false.
bool Character::refreshPose(bool force) {
    if (!force && (visible || poseFresh))
        return poseFresh;
    // Bones, then the weapon in the hand, then its shields: each step finds the one before it
    // done.
    poseFromAnimations();
    placeWeaponInHand();
    if (currentWeapon)
        currentWeapon->updateShieldTransforms();
    poseFresh = true;
    return true;
}

// Teleports the soldier: the old position is set as well, so the move adds no speed. The bones are
// moved along, by layDeadBody for the dead and by the base pose for the living.
void Character::setPosition(const Ogre::Vector3& position) {
    if (body) {
        body->setPosition(position);
        body->setOldPosition(position);
    } else {
        placeWithoutBody = position;
    }
    if (!person)
        return;
    if (person->isDead()) {
        layDeadBody();
        return;
    }
    const CharacterSpec& spec = characterSpec ? *characterSpec : *getDefaultCharacterSpec();
    // The first keyframe of the base pose stands in until the layers are evaluated again. If it is
    // missing, the bones stay where they were.
    const Animation* base = findAnimation(spec.pickAnimationId(BASE_POSE_ANIMATION));
    const std::vector<Ogre::Vector3>* keyframe = base ? base->findKeyframes(0.0f) : nullptr;
    if (!keyframe)
        return;
    applyPose(*keyframe);
    poseChanged = true;
}

// Reports -1 for both bone and distance when the soldier is dead or has no skeleton. The pose is
// refreshed first, as the bones of an unseen soldier may be out of date.
void Character::raycastSkeleton(const Ogre::Ray& ray, int32_t& bone, float& distance) {
    bone = -1;
    distance = -1.0f;
    if (isDead() || !skeleton)
        return;
    refreshPose(false);
    skeleton->raycast(ray, bone, distance);
}

void Character::raycastWeaponShields(const Ogre::Ray& ray, int32_t& shield, float& distance) {
    shield = -1;
    distance = -1.0f;
    if (isDead() || !currentWeapon || !currentWeapon->isInWorld())
        return;
    refreshPose(false);
    currentWeapon->intersectShields(ray, shield, distance);
}

// Direction from the right hand to the left in the keyframe at this time, before any rotation of
// the soldier. Falls back to the z axis when the keyframe, the skeleton or either hand is missing.
Ogre::Vector3 Character::handAxisFromAnimation(const Animation& animation, float timeKey) const {
    const std::vector<Ogre::Vector3>* keyframe = animation.findKeyframes(timeKey);
    if (!keyframe || !skeleton)
        return Ogre::Vector3::UNIT_Z;
    int32_t left = -1;
    int32_t right = -1;
    skeleton->findBone("lefthand", &left);
    skeleton->findBone("righthand", &right);
    if (left < 0 || right < 0 || size_t(left) >= keyframe->size() || size_t(right) >= keyframe->size())
        return Ogre::Vector3::UNIT_Z;
    return normalisedIfLong((*keyframe)[size_t(left)] - (*keyframe)[size_t(right)]);
}

// Hands the layer's control events to the handler, limited to the time keys the player reports as
// crossed.
void Character::dispatchAnimationEvents(int32_t layer, AnimationControlHandler* handler, float dt) {
    const AnimationPlayer& player = getAnimationPlayer(layer);
    const Animation* animation = getLayerAnimation(layer);
    if (!animation || !handler)
        return;
    for (const auto& entry : animation->controls()) {
        if (player.crossed(entry.first))
            handler->handleEvents(entry.second, *animation, entry.first, dt);
    }
}

bool Character::handleEffectEvent(const AnimationControl& event) {
    if (event.kind != EFFECT_EVENT || !currentWeapon)
        return false;
    const WeaponSpec* spec = currentWeapon->getSpec();
    if (spec && presentation && presentation->getAuralManager()) {
        if (spec->sounds.contains(WeaponSpec::SOUND_EFFECT)) {
            const int32_t sound = spec->sounds.pickSound(WeaponSpec::SOUND_EFFECT);
            presentation->getAuralManager()->playSoundAt(sound, getPosition(), 1.0f);
        }
    }
    // The event counts as handled even if no sound could be played.
    return true;
}

// Common handling of effect and hand events; false leaves the event to the caller.
bool Character::handleAnimationEvent(const AnimationControl& event, const Animation& animation, float time, float) {
    if (handleEffectEvent(event))
        return true;
    if (event.kind != WEAK_HAND_EVENT && event.kind != STRONG_HAND_EVENT)
        return false;
    Ogre::Vector3 direction = Ogre::Vector3::UNIT_Z;
    // Only a value of 0 takes its direction from the hands; the length test keeps the z axis when
    // both hands coincide.
    if (event.value == 0) {
        const Ogre::Vector3 axis = handAxisFromAnimation(animation, time);
        if (axis.length() > 1e-8f)
            direction = axis;
    }
    const bool grab = event.value == GRAB;
    const int32_t mode =
        event.kind == WEAK_HAND_EVENT ? weakHandTransition(holdMode, grab) : strongHandTransition(holdMode, grab);
    setHoldMode(mode, direction);
    return true;
}
