#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>

class Character;
class CharacterSpec;
class PresentationFacet;
class Weapon;

// Small helpers of the soldier action states: animation ids through the
// character's specification, the weapon's animations, sounds and lines.
namespace FighterStates {

// Animation control event kinds the action states act on.
enum AnimationEventKind : int32_t {
    EVENT_MAGAZINE = 2,
    EVENT_CYCLE = 3,
    EVENT_CYCLE_PART = 4,
    EVENT_SHOOT = 5,
    EVENT_PUSH = 6,
    EVENT_SWING = 9,
    EVENT_ACTION = 10,
    EVENT_RELOAD = 11,
    EVENT_STOP = 12,
};

// Weaponless animations that several states play.
const int32_t WEAPONLESS_HOLD_ANIMATION = 43;
const int32_t WEAPONLESS_CROUCHING_ANIMATION = 62;

// The trigger or the fire button is held.
bool isShooting(const Character& character);

// The character's specification, or the defaults without one.
const CharacterSpec& characterSpecOf(const Character& character);
// The weapon in hand's animation of the state key for the character's
// stance; -1 without one.
int32_t weaponStanceAnimation(const Character& character, int32_t stateKey);
// Plays the animation id, as the character's specification binds it.
void playAnimation(Character& character, int32_t layer, int32_t animationId);
bool isLayerFinished(Character& character, int32_t layer);
// The class of the weapon's definition; -1 without one.
int32_t weaponClassOf(const Weapon* weapon);
// One of the character's sounds of the key at his position.
void playCharacterSound(Character& character, int32_t soundKey);
// One of the weapon's sounds of the operation (WeaponSpec::SoundOperation)
// at the character's position.
void playWeaponSound(Character& character, const Weapon* weapon, int32_t operation);
// Sound 10 at the weapon when its magazine is empty.
void playEmptyMagazineSound(Character& character, const Weapon* weapon);
// A random line of the dialogue key of the character's specification.
void sayDialogue(Character& character, const std::string& key);
// The weapon in hand leaves or re-enters the world (the hand's display).
void hideWeaponInHand(Character& character, bool hidden);
// A body below the ground under it (a wall's top, a roof) is lifted by that
// fraction of the way up and stops moving vertically.
void catchUpWithGround(Character& character, float fraction);

// The vertical displacement of an airborne body in this step; the body is
// also carried along its forward direction.
Ogre::Vector3 fallStep(const PresentationFacet* presentation, Character& character, float dt, float gravity);

}  // namespace FighterStates
