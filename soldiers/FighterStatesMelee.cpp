// Stabs, grenades, tools, radio calls and the celebration stab.

#include "soldiers/FighterStatesMelee.h"

#include "config/CharacterSpec.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"
#include "items/Grenade.h"
#include "items/ThrowParameters.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

#include <algorithm>
#include <string>

namespace FighterStates {

namespace {

const int32_t THROW_ANIMATION = 10;
const int32_t KNIFE_SWING_ANIMATION = 16;
const int32_t WOUNDED_CALL_ANIMATION = 66;
// Melee and use points lie this far along the aim.
const float REACH_AHEAD = 0.8f;
// A grenade is never thrown at a point nearer than this.
const float MIN_THROW_DISTANCE = 3.0f;
const float PLACEMENT_CHECK_INTERVAL = 0.5f;
const float PLACEMENT_PUSH_RATE = 0.2f;
// A weapon whose definition places no instance.
const int32_t NO_SPAWN_INSTANCE = 8;

Ogre::Vector3 reachPoint(const Character& character) {
    return character.getPosition() + character.getAimDirection() * REACH_AHEAD;
}

bool bonePosition(const Character& character, const std::string& name, Ogre::Vector3& position) {
    const Skeleton* skeleton = character.getSkeleton();
    const Skeleton::Bone* bone = skeleton ? skeleton->findBone(name) : nullptr;
    if (!bone || !bone->particle)
        return false;
    position = bone->particle->position();
    return true;
}

// The grenade in hand follows the refreshed pose.
void placeGrenadeAfterPose(Character& character) {
    if (character.refreshPose(false))
        character.placeGrenadeInHand();
}

}  // namespace

// Stabbing.

void Stabbing::update(float dt) {
    const Weapon* weapon = character->getCurrentWeapon();
    const bool withWeapon = weapon && weapon->getSpec() && weapon->getSpec()->stab_enabled;
    changeSubState(withWeapon ? static_cast<State*>(stabbingWithWeapon) : swingingKnife, dt, false);
    if (!activeSubState())
        end();
}

void Stabbing::onExit() { character->releaseStabButton(); }

void SwingingKnife::onEnter() {
    playAnimation(*character, 1, KNIFE_SWING_ANIMATION);
    if (hideWeapon)
        hideWeaponInHand(*character, true);
    if (FreeItem* knife = character->getKnife())
        knife->addToWorld();
}

void SwingingKnife::update(float dt) {
    static const std::string RIGHT_HAND = "righthand";
    static const std::string RIGHT_ELBOW = "rightelbow";
    if (FreeItem* knife = character->getKnife()) {
        Ogre::Vector3 hand;
        Ogre::Vector3 elbow;
        if (bonePosition(*character, RIGHT_HAND, hand) && bonePosition(*character, RIGHT_ELBOW, elbow)) {
            knife->setPosition(hand);
            knife->setOrientation(Ogre::Vector3::UNIT_Y.getRotationTo((hand - elbow).normalisedCopy()));
        }
        character->dispatchAnimationEvents(1, this, dt);
    }
    if (isLayerFinished(*character, 1))
        end();
}

void SwingingKnife::handleEvents(const std::vector<AnimationControl>& events, const Animation&, float, float) {
    for (const AnimationControl& event : events) {
        if (character->handleEffectEvent(event))
            continue;
        if (event.kind == EVENT_SWING) {
            playCharacterSound(*character, CHARACTER_SOUND_STAB);
        } else if (event.kind == EVENT_ACTION) {
            if (Interaction* interaction = owner()->getRegistry().getInteraction())
                interaction->performMelee(character, reachPoint(*character), -1, false);
        }
    }
}

void SwingingKnife::onExit() {
    if (hideWeapon)
        hideWeaponInHand(*character, false);
    if (FreeItem* knife = character->getKnife())
        knife->removeFromWorld();
    character->releaseStabButton();
    character->stopAnimation(1);
}

void StabbingWithWeapon::onEnter() {
    playAnimation(*character, 1, weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_STABBING, -1));
}

void StabbingWithWeapon::update(float dt) {
    character->dispatchAnimationEvents(1, this, dt);
    if (isLayerFinished(*character, 1))
        end();
}

void StabbingWithWeapon::handleEvents(const std::vector<AnimationControl>& events, const Animation& animation,
                                      float time, float dt) {
    const Weapon* weapon = character->getCurrentWeapon();
    for (const AnimationControl& event : events) {
        if (character->handleAnimationEvent(event, animation, time, dt))
            continue;
        if (event.kind == EVENT_SWING) {
            playWeaponSound(*character, weapon, WeaponSpec::SOUND_STAB);
        } else if (event.kind == EVENT_ACTION) {
            if (Interaction* interaction = owner()->getRegistry().getInteraction())
                interaction->performMelee(character, reachPoint(*character), weapon ? weapon->getSpecIndex() : -1,
                                          false);
        }
    }
}

void StabbingWithWeapon::onExit() {
    character->releaseStabButton();
    character->stopAnimation(1);
    character->updateWeaponHoldMode();
}

void CelebratingStab::onEnter() {
    const int32_t animation = characterSpecOf(*character).celebratingAnimationId;
    if (animation >= 0)
        playAnimation(*character, 0, animation);
    hideWeaponInHand(*character, true);
}

void CelebratingStab::update(float) {
    const AnimationPlayer& player = character->getAnimationPlayer(0);
    if (player.isFinished() || (!owner()->isMatchEndCountdownRunning() && player.hasWrapped()))
        end();
}

void CelebratingStab::onExit() {
    hideWeaponInHand(*character, false);
    character->releaseStabButton();
}

// Tools.

void Using::onEnter() {
    playAnimation(*character, 1, weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_RECOIL, -1));
    placementTimer = 0.0f;
}

void Using::update(float dt) {
    character->refreshPose(false);
    character->dispatchAnimationEvents(1, this, dt);
    placementTimer -= dt;
    if (placementTimer < 0.0f) {
        placementTimer = PLACEMENT_CHECK_INTERVAL;
        const Weapon* weapon = character->getCurrentWeapon();
        const WeaponSpec* spec = weapon && weapon->getSpecIndex() >= 0 ? weapon->getSpec() : nullptr;
        Interaction* interaction = owner()->getRegistry().getInteraction();
        if (spec && spec->spawnInstanceClass != NO_SPAWN_INSTANCE && interaction) {
            Ogre::Vector3 position;
            Ogre::Quaternion orientation = character->getDerivedOrientation();
            Ogre::Vector3 push;
            if (!interaction->checkItemPlacement(character, spec, position, orientation, push)) {
                push.y = 0.0f;
                const float length = push.length();
                if (length > 1e-8f)
                    push /= length;
                const Ogre::Vector3& aim = character->getAimDirection();
                const float along = push.dotProduct(aim);
                if (along > 0.0f)
                    push -= 2.0f * along * aim;
                character->moveBody(push * (std::min(1.5f * length, 1.0f) * dt * PLACEMENT_PUSH_RATE));
                placementTimer = 0.0f;
            }
        }
    }
    if (!character->isFirePressed())
        end();
}

void Using::handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                         float dt) {
    for (const AnimationControl& event : events) {
        if (character->handleAnimationEvent(event, animation, time, dt))
            continue;
        if (event.kind != EVENT_SHOOT && event.kind != EVENT_ACTION)
            continue;
        const Weapon* weapon = character->getCurrentWeapon();
        if (Interaction* interaction = owner()->getRegistry().getInteraction())
            interaction->useItem(character, reachPoint(*character), weapon ? weapon->getSpecIndex() : -1, false);
    }
}

void Using::onExit() {
    character->stopAnimation(1);
    character->updateWeaponHoldMode();
    character->fire(false, Ogre::Vector3::ZERO);
    placementTimer = 0.0f;
}

// Grenades.

void ThrowingGrenadeUpside::onEnter() {
    playAnimation(*character, 1, THROW_ANIMATION);
    Person* person = character->getPerson();
    const Ogre::Vector3 position = character->getPosition();
    if (person) {
        const GrenadeSpec* spec = owner()->getContent().getProjectileSpec(person->getGrenadeSlot().index);
        Interaction* interaction = owner()->getRegistry().getInteraction();
        if (spec && interaction)
            interaction->spawnGrenade(spec->getIndex(), position, Ogre::Vector3::ZERO, true, character, -1,
                                      std::string(), false);
    }
    hideWeaponInHand(*character, true);
    throwTarget = character->getGrenadeTarget();
    Ogre::Vector3 flat(throwTarget.x - position.x, 0.0f, throwTarget.z - position.z);
    const float distance = flat.length();
    if (distance < MIN_THROW_DISTANCE) {
        if (distance > 1e-8f)
            flat /= distance;
        throwTarget = position + flat * MIN_THROW_DISTANCE;
    }
    character->faceDirection(throwTarget - position);
    if (person)
        person->setGrenadeAmount(person->getGrenadeAmount() - 1);
}

void ThrowingGrenadeUpside::update(float dt) {
    if (Grenade* grenade = character->getGrenadeInHand()) {
        grenade->startThrowGrace();
        character->refreshPose(false);
        character->placeGrenadeInHand();
    }
    character->dispatchAnimationEvents(1, this, dt);
    if (isLayerFinished(*character, 1))
        end();
}

void ThrowingGrenadeUpside::handleEvents(const std::vector<AnimationControl>& events, const Animation&, float,
                                         float) {
    for (const AnimationControl& event : events) {
        if (character->handleEffectEvent(event) || event.kind != EVENT_ACTION)
            continue;
        playCharacterSound(*character, CHARACTER_SOUND_THROW);
        Grenade* grenade = character->getGrenadeInHand();
        if (!grenade)
            continue;
        placeGrenadeAfterPose(*character);
        const GrenadeSpec* spec = grenade->getSpec();
        const Ogre::Vector3 velocity = computeLaunchVelocity(spec ? spec->throwParameters : ThrowParameters(),
                                                             grenade->getPosition(), throwTarget);
        if (Interaction* interaction = owner()->getRegistry().getInteraction())
            interaction->throwGrenade(grenade, character, grenade->getPosition(), velocity, false);
        character->setGrenadeInHand(nullptr);
    }
}

void ThrowingGrenadeUpside::onExit() {
    // The throw event never came: the grenade drops from the hand.
    if (Grenade* grenade = character->getGrenadeInHand()) {
        placeGrenadeAfterPose(*character);
        grenade->setThrower(character->getPerson());
        character->setGrenadeInHand(nullptr);
    }
    hideWeaponInHand(*character, false);
    character->releaseGrenadeButton();
    character->stopAnimation(1);
}

// Radio calls.

void RequestingStrike::onEnter() {
    int32_t animation =
        weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_CROUCHING, WEAPONLESS_CROUCHING_ANIMATION);
    if (character->isWounded())
        animation = WOUNDED_CALL_ANIMATION;
    else
        character->setCrouching(true);
    playAnimation(*character, 0, animation);

    const CharacterSpec& spec = characterSpecOf(*character);
    const int32_t callIndex = character->getCallIndex();
    if (owner()->isRadioJammedFor(character) || callIndex < 0) {
        timeLeft = spec.REQUEST_STRIKE_NO_SIGNAL_TIME;
        return;
    }
    timeLeft = spec.REQUEST_STRIKE_TIME;
    if (const CallSpec* call = owner()->getContent().getCallSpec(callIndex)) {
        const std::string announcement = call->formatInitiationComment(character->getCallTarget());
        if (!announcement.empty())
            character->say(announcement);
    }
}

void RequestingStrike::update(float dt) {
    timeLeft -= dt;
    if (timeLeft < 0.0f) {
        if (owner()->isRadioJammedFor(character)) {
            sayDialogue(*character, "Hmm, no signal");
        } else if (Interaction* interaction = owner()->getRegistry().getInteraction()) {
            interaction->requestCall(character->getCallTarget(), character->getCallIndex(), character, false);
        }
        end();
    }
    if (character->isStunned())
        end();
}

void RequestingStrike::onExit() {
    character->setCrouching(false);
    character->releaseCallButton();
}

}  // namespace FighterStates
