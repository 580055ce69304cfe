#pragma once

#include "definitions/EffectTable.h"
#include "definitions/Modifiers.h"
#include "definitions/SoundTable.h"
#include "definitions/VehicleEvent.h"
#include "definitions/VehicleSlot.h"
#include "definitions/VehicleVisual.h"

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Placement;
struct ResultContext;

// One turret mounted on a vehicle.
struct TurretSpec {
    // In the game's weapon definitions; -1 none.
    int32_t weaponIndex = -1;
    // Relative to the turret.
    Ogre::Vector3 weaponOffset = Ogre::Vector3::ZERO;
    float weapon_recoil = 0.0f;
    // Applied to the vehicle's body.
    float physics_recoil = 0.01f;
    int32_t turretIndex = -1;
    // On the vehicle.
    Ogre::Vector3 turretOffset = Ogre::Vector3::ZERO;
    float max_rotation_step = 0.000100016594f;
    // Set when a rotation range of 0 or more is given.
    bool limited = false;
    // Centre of the allowed rotation about the y axis.
    Ogre::Quaternion midRotation = Ogre::Quaternion::IDENTITY;
    // Cosine of half the allowed range once limited; else as read.
    float rotationRange = -1.0f;
    float aim_shoot_threshold = 0.98f;
    // The turret that carries this one; -1 none.
    int32_t parent_turret_index = -1;
};

// One rev band of a vehicle's engine sound.
struct RevSound {
    int32_t soundId = -1;
    float low_rev = 0.0f;
    float high_rev = 0.0f;
    float low_pitch = 1.0f;
    float high_pitch = 1.0f;
    float volume = 1.0f;
};

// Effects bound to a point of the vehicle.
struct BoundEffect {
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    EffectList effects;
};

// The definition of a kind of vehicle. Owned by the game's list; vehicles
// keep a pointer to theirs. Times in seconds, angles in radians, offsets in
// the vehicle's frame (y up, z forward).
class VehicleSpec {
public:
    // Keys of the sound table.
    static const int32_t HIT_SOUND_KEY = 0;
    static const int32_t CLEANUP_SOUND_KEY = 1;
    static const int32_t DESTROY_SOUND_KEY = 2;

    VehicleSpec();
    // Each event's trigger and result go first.
    ~VehicleSpec();
    VehicleSpec(const VehicleSpec&) = delete;
    VehicleSpec& operator=(const VehicleSpec&) = delete;

    int32_t getIndex() const { return index; }
    int32_t getTireCount() const { return int32_t(tirePositions.size()); }
    bool needsProtection() const { return protectors > 0; }
    bool hasDriverAndGunner() const { return hasDriverSlot && hasGunnerSlot; }
    // Appends the seat and notes a driver or gunner seat.
    void addSlot(const VehicleSlot& slot);
    // Adds the blast modifier, when defined, to the value.
    void applyModifier(VehicleModifiers::Kind which, float& value) const;
    // The collision box widened by 0.1 in x and z.
    Ogre::AxisAlignedBox computeBounds() const;
    bool hasTag(int32_t tagId) const;
    // Applies every destroy event's result with the caller's context.
    void runDestroyEvents(const ResultContext& context) const;

    // Position in the game's vehicle definitions.
    int32_t index = 0;
    std::string key;
    // One per tire, in tire order.
    std::vector<Ogre::Vector3> tirePositions;
    float tireRadius = 1.0f;
    float max_speed = 20.0f;
    float acceleration = 7.0f;
    float max_reverse_speed = 5.0f;
    float max_rotation = 3.14f;
    float max_water_depth = 2.0f;
    float steer_smoothening = 0.6f;
    float min_health_to_steer = -10.0f;
    bool tracked = false;
    float max_health = 1.0f;
    float mass = 1.0f;
    Ogre::Vector3 extent = Ogre::Vector3(1.0f, 1.0f, 1.0f);
    // The body's offset.
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    Ogre::Vector3 top_offset = Ogre::Vector3(0.0f, 5.0f, 0.0f);
    Ogre::Vector3 visual_offset = Ogre::Vector3::ZERO;
    Ogre::AxisAlignedBox collisionBox = Ogre::AxisAlignedBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
    float blast_damage_threshold = 0.0f;
    float blast_push_threshold = 0.0f;
    float vehicle_collision_damage_factor = 0.0f;
    std::vector<TurretSpec> turrets;
    std::vector<VehicleSlot> slots;
    bool hasDriverSlot = false;
    bool hasGunnerSlot = false;
    // Who may make a seated character leave: 0 nobody, 1 its own faction,
    // 2 anybody.
    int32_t characterLeaveRequestMode = 2;
    VehicleVisual visual;
    // Each spawned vehicle then carries a spawn point at the offset.
    bool hasSpawnPoint = false;
    Ogre::Vector3 spawnPointOffset = Ogre::Vector3(0.0f, 0.0f, -7.0f);
    bool player_only = true;
    // The container type and soldier group, at its offset; none without.
    std::unique_ptr<Placement> itemContainer;
    std::vector<RevSound> engineSounds;
    std::string squealSound;
    float squealMinFriction = 0.2f;
    std::string slideSound;
    std::string hornSound;
    int32_t ignitionSound = -1;
    // One per turret; empty for none.
    std::vector<std::string> turretRotationSounds;
    // Events in definition order.
    std::vector<VehicleEvent> events;
    float respawn_time = 45.0f;
    // Translated; nameKey is the text as written.
    std::string name = "vehicle";
    std::string nameKey = "vehicle";
    std::string hint_text;
    // 0 one per spawn point, 1 one per faction.
    int32_t existence = 0;
    bool reserves_spawn_point = false;
    // Of spawned vehicles: 0 the base, 1 the faction.
    int32_t owner = 0;
    int32_t protectors = 0;
    bool designated_squad_as_driver_only = true;
    bool can_steer_on_ground = true;
    bool can_steer_in_water = false;
    bool should_be_destroyed = true;
    bool allow_ai_to_use = true;
    bool allow_owner_to_use_only = false;
    int32_t gears = 4;
    float chassisMaxTilt = 0.03f;
    bool jams_enemy_radio = false;
    SoundTable sounds;
    int32_t map_view_atlas_index = -1;
    float preserve_motion_on_impact_factor = 1.0f;
    EffectTable driveEffects;
    EffectTable slideEffects;
    EffectTable slideHardEffects;
    EffectTable destroyEffects;
    EffectTable cleanupEffects;
    std::vector<BoundEffect> destroyedEffects;
    std::vector<BoundEffect> driveChassisEffects;
    std::vector<BoundEffect> idleChassisEffects;
    std::map<float, std::vector<BoundEffect>> healthEffects;
    std::vector<std::string> tagNames;
    // The game's ids of the tag names, in the same order.
    std::vector<int32_t> tagIds;
    bool hasBrokenChassisVisual = false;
    float minimum_fill_requirement = 0.2f;
    VehicleModifiers modifiers;
    float time_to_live = -1.0f;
    float time_to_live_unsteerable = -1.0f;
    float ai_pick_prevention_time = 30.0f;
    // Soldiers its owner faction may field more while it stands ready.
    int32_t soldier_capacity_offset = 0;
    bool spottable = true;
    bool usable_for_cover = true;
    float collision_softness = 1.0f;
    float collision_response_factor = 1.0f;
    float gravity = -70.0f;
    float gravity_in_water = -56.0f;
    float max_character_collision_speed = 9.0f;
    float max_character_collision_speed_on_normal = -1.0f;
    float friction_offset = 0.0f;
    float drag_offset = 0.0f;
    float max_limiter_speed = 9.0f;
    bool destroy_on_top_hit = true;
    float destroy_on_top_hit_time = -1.0f;
    float top_hit_tracking_time = 2.0f;
};
