#pragma once

#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>

class Result;
class Trigger;

// What every projectile shares: life time, colliders, when it acts (its
// trigger), what it does (its result and the hit and blast settings), how it
// falls and how it looks and sounds. Filled by the loaders, then only read.
class ProjectileSpec {
public:
    enum TriggerKind { TRIGGER_IMPACT = 0, TRIGGER_TIME = 1, TRIGGER_REMOTE = 2 };
    enum ResultMode { RESULT_BLAST = 0, RESULT_HIT = 1 };

    ProjectileSpec();
    ~ProjectileSpec();
    ProjectileSpec(const ProjectileSpec&) = delete;
    ProjectileSpec& operator=(const ProjectileSpec&) = delete;

    int32_t getIndex() const { return index; }
    Trigger* getTrigger() const { return trigger.get(); }
    Result* getResult() const { return result.get(); }
    // Take ownership; the old one is deleted.
    void setTrigger(Trigger* newTrigger);
    void setResult(Result* newResult);
    // Full for the first kill_decay_start_time seconds of flight, falling
    // linearly to 0 at kill_decay_end_time; t is the remaining life.
    float killProbabilityAt(float t) const;

    // Position in the owning list.
    int32_t index = -1;
    float trailProbability = -1.0f;
    int32_t trailId = -1;
    std::string meshName;
    std::string textureName;
    Ogre::Vector4 textureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    float factors[2] = {1.0f, 1.0f};
    int32_t triggerKind = TRIGGER_TIME;
    bool terrainCollider = true;
    bool characterCollider = true;
    bool vehicleCollider = true;
    bool staticObjectCollider = true;
    float time_to_live = 3.0f;
    std::unique_ptr<Trigger> trigger;
    int32_t resultMode = RESULT_HIT;
    // A CharacterHitState.
    int32_t characterState = 1;
    float blastRadius = 3.0f;
    float blastDamage = 1.0f;
    bool blastDecal = true;
    float blastPush = 1.0f;
    // A faction relation mode; any by default.
    int32_t blastFactionCompare = 2;
    float kill_probability = 0.5f;
    float kill_decay_start_time = 0.35f;
    float kill_decay_end_time = 0.75f;
    float kill_probability_offset_on_successful_hit = 0.0f;
    std::unique_ptr<Result> result;
    // 0 along the motion, 1 random spin.
    int32_t rotation = 0;
    // 0 bounces, 1 sticks.
    int32_t collision = 0;
    // The vertical acceleration in flight.
    float pulldown_in_air = -10.0f;
    // Impact sounds keyed by hit kind (+ 100 x tag id).
    SoundTable sounds;
    EffectTable resultEffects;
    EffectList activatedEffects;
    bool make_vehicle_hit_sound = true;
};
