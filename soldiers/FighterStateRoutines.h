#pragma once

#include <cstdint>
#include <string>

class Character;
class CharacterSpec;
class Weapon;

// Small helpers of the soldier action states: animation ids through the
// character's specification, the weapon's animations, sounds and lines.
namespace FighterStates {

// Weapon animation state keys.
enum WeaponStateKey : int32_t {
    KEY_CYCLE = 0,
    KEY_RECOIL = 1,
    KEY_RELOAD = 2,
    KEY_HOLD = 3,
    KEY_HOLD_ON_WALL = 4,
    KEY_STILL_AGAINST_WALL = 5,
    KEY_CROUCHING = 7,
    KEY_CHANGING_WEAPON_IN = 12,
    KEY_CHANGING_WEAPON_OUT = 13,
    KEY_HOLD_CASUAL = 14,
    KEY_CELEBRATE_SHOOT = 15,
    KEY_PRONE_STILL = 16,
    KEY_PRONE_MOVING = 17,
    KEY_STABBING = 18,
};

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

// The character's specification, or the defaults without one.
const CharacterSpec& characterSpecOf(const Character& character);
// The weapon's animation of the state key, or the fallback without a weapon.
int32_t weaponAnimationOr(const Weapon* weapon, int32_t stateKey, int32_t fallbackId);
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
// One of the weapon's sounds of the key at the character's position.
void playWeaponSound(Character& character, const Weapon* weapon, const std::string& key);
// Sound 10 at the weapon when its magazine is empty.
void playEmptyMagazineSound(Character& character, const Weapon* weapon);
// A random line of the dialogue key of the character's specification.
void sayDialogue(Character& character, const std::string& key);
// The weapon in hand leaves or re-enters the world (the hand's display).
void hideWeaponInHand(Character& character, bool hidden);

}  // namespace FighterStates
