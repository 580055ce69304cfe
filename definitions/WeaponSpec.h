#pragma once

#include "definitions/Commonness.h"
#include "definitions/Modifiers.h"
#include "definitions/SoundTable.h"
#include "items/ItemDropParameters.h"
#include "items/ItemSpecification.h"
#include "items/ThrowParameters.h"
#include "items/WeaponShield.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BulletSpec;
class GrenadeSpec;
class ProjectileSpec;

// The definition of a kind of weapon. The item part is the base; the key is
// its key, empty for a weapon.
class WeaponSpec : public ItemSpecification {
public:
    // The action states a weapon has animations for.
    enum AnimationState {
        STATE_CYCLE = 0,
        STATE_RECOIL,
        STATE_RELOAD,
        STATE_HOLD,
        STATE_HOLD_ON_WALL,
        STATE_STILL_AGAINST_WALL,
        STATE_RUNNING,
        STATE_CROUCHING,
        STATE_WALKING,
        STATE_WALKING_BACKWARDS,
        STATE_CROUCH_MOVING,
        STATE_CROUCH_MOVING_BACKWARDS,
        STATE_CHANGING_WEAPON_IN,
        STATE_CHANGING_WEAPON_OUT,
        STATE_HOLD_CASUAL,
        STATE_CELEBRATE_SHOOT,
        STATE_PRONE_STILL,
        STATE_PRONE_MOVING,
        STATE_STABBING,
        STATE_ENDING_CLIMBING_UP_LADDER
    };
    // Keys of the sound table: the operations a weapon makes a sound for.
    enum SoundOperation {
        SOUND_CYCLE = 0,
        SOUND_FIRE,
        SOUND_MAGAZINE_IN,
        SOUND_MAGAZINE_OUT,
        SOUND_RELOAD_ONE,
        SOUND_CYCLE_IN,
        SOUND_CYCLE_OUT,
        SOUND_STAB_HIT_ANY,
        SOUND_STAB,
        SOUND_EFFECT,
        SOUND_STAB_HIT
    };

    WeaponSpec();
    WeaponSpec(const WeaponSpec&) = default;
    // Copies every field: a redefinition assigns a default record and keeps
    // its index.
    WeaponSpec& operator=(const WeaponSpec&) = default;

    // The position in the game's weapon list.
    int32_t getIndex() const { return index; }

    // A random id of the state's animations; -1 when it has none.
    int32_t pickAnimation(int32_t state) const;
    // The stance's own animation of the state when it has one, else
    // pickAnimation.
    int32_t pickStanceAnimation(int32_t state, int32_t stance) const;
    // The state's animation list holds the id.
    bool hasAnimation(int32_t state, int32_t id) const;
    // The state has an animation id, or an animation key still to be bound.
    bool hasAnimation(int32_t state) const;

    // The squad tag id list holds the id.
    bool containsTagId(int32_t tagId) const;
    bool hasBullet() const { return bullet != nullptr; }
    bool hasGrenade() const { return grenade != nullptr; }
    // The bullet's projectile, else the grenade's, else none.
    ProjectileSpec* getProjectileSpec() const;
    // The bullet's projectile result is a blast, else the grenade's; false
    // without a projectile.
    bool hasBlastResult() const;
    void addMuzzleEffect(int32_t id) { effects.push_back(id); }
    // A tool (class 5) that unwounds.
    bool isHealingTool() const { return weaponClass == 5 && characterState == 4; }
    // A tool that affects vehicles with a negative damage.
    bool isRepairTool() const { return weaponClass == 5 && affect_vehicles && success_probability < 0.0f; }

    // 0.75 for a stance the table lacks.
    float getStanceAccuracy(int32_t stance) const {
        auto found = stanceAccuracies.find(stance);
        return found == stanceAccuracies.end() ? 0.75f : found->second;
    }

    float retrigger_time = 0.1f;
    // Below 0: the retrigger time.
    float last_burst_retrigger_time = -1.0f;
    float accuracy_factor = 1.0f;
    float spread_range = 0.2f;
    float sustained_fire_grow_step = 0.1f;
    float sustained_fire_diminish_rate = 0.1f;
    // -1: no magazine, the weapon never runs out.
    int32_t magazine_size = 30;
    bool can_shoot_standing = true;
    bool can_shoot_crouching = true;
    bool can_shoot_prone = true;
    bool suppressed = false;
    // The definition's "class" (0 to 5).
    int32_t weaponClass = 0;
    bool reload_one_at_a_time = false;
    float sight_range_modifier = 1.0f;
    int32_t burst_shots = 3;
    bool use_basic_muzzle_smoke_effect = true;
    float ai_sight_range_modifier = 1.0f;
    float character_rotation_speed_limit = 0.95f;
    // Accuracy factor by stance index (0 still, 1 walking, 2 running,
    // 3 crouching, 4 crouch moving, 5 prone, 6 prone moving, 7 over a wall).
    std::map<int32_t, float> stanceAccuracies = {{0, 0.85f}, {1, 0.675f}, {2, 0.3f}, {3, 0.9f},
                                                 {4, 0.75f}, {5, 0.93f}, {6, 0.3f}, {7, 0.85f}};
    Commonness commonness;
    ItemDropParameters dropParameters;
    int32_t index = 0;
    // As the definition names them, and their ids once the map's resources
    // are loaded, in the same order.
    std::vector<std::string> tagNames;
    std::vector<int32_t> tagIds;
    // Animation ids and keys (bound to ids later) by action state, and by
    // stance and action state.
    std::map<int32_t, std::vector<int32_t>> stateAnimationIds;
    std::map<int32_t, std::vector<std::string>> stateAnimationKeys;
    std::map<int32_t, std::map<int32_t, std::vector<int32_t>>> stanceAnimationIds;
    std::map<int32_t, std::map<int32_t, std::vector<std::string>>> stanceAnimationKeys;
    bool carry_in_two_hands = true;
    // Shots are lobbed with the ballistics throw parameters.
    bool hasBallistics = false;
    float projectile_speed = 100.0f;
    ThrowParameters ballistics;
    // Listed in the game's bullet and projectile lists, not owned.
    BulletSpec* bullet = nullptr;
    GrenadeSpec* grenade = nullptr;
    // The CharacterHitState a tool gives.
    int32_t characterState = 0;
    // An InstanceClass; the index is resolved once all is loaded.
    int32_t spawnInstanceClass = 8;
    std::string spawnInstanceKey;
    int32_t spawnInstanceIndex = -1;
    bool consume = true;
    bool deployment = false;
    float range = 1.8f;
    // Also the damage; a negative one repairs.
    float success_probability = 1.0f;
    bool affect_vehicles = false;
    bool affect_characters = true;
    int32_t untransform_count = 0;
    std::string meshName = "unset";
    std::string textureName;
    Ogre::Vector4 textureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    float factors[2] = {1.0f, 1.0f};
    std::vector<WeaponShield> shields;
    int32_t projectiles_per_shot = 1;
    // How far behind the weak hand the weapon is held when only that hand
    // holds it.
    float weak_hand_hold = 0.1f;
    // The muzzle position (x is not used).
    Ogre::Vector3 barrel_offset = Ogre::Vector3(0.0f, 0.1f, 0.3f);
    float sight_height_offset = 0.0f;
    // By SoundOperation.
    SoundTable sounds;
    // Muzzle effects, in order; empty for the default firing effect.
    std::vector<int32_t> effects;
    ItemModifiers modifiers;
    // The definition this one turns into when consumed, and the links the
    // game makes once all is loaded.
    std::string transform_on_consume;
    int32_t transformTargetIndex = -1;
    int32_t transformedFromIndex = -1;
    bool stab_enabled = false;
    float stab_range = 1.8f;

    // The values clients must share with the server, for the content hash.
    void appendContentText(std::string& listing) const;
};
