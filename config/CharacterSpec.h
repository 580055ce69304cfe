#pragma once

#include "config/TextTable.h"
#include "config/TuningParameters.h"
#include "definitions/SoundTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CharacterSpecLoader;
class TiXmlElement;

// Keys of a character specification's sounds; a vehicle sound of the tag
// with id t is filed under VEHICLE + t.
enum CharacterSoundKey {
    CHARACTER_SOUND_DEATH = 0,
    CHARACTER_SOUND_BODY_FALL = 1,
    CHARACTER_SOUND_THROW = 2,
    CHARACTER_SOUND_STAB = 3,
    CHARACTER_SOUND_DEATH_BY_DRIVE_OVER = 4,
    CHARACTER_SOUND_STAB_RECEIVE = 5,
    CHARACTER_SOUND_VEHICLE = 6,
};

// How the soldiers of one soldier group move, sound, speak and animate: the
// tuning parameters under their content names, the things they say, their
// sounds, and the animation bindings through which a group replaces any
// animation of the shared soldier animation set.
class CharacterSpec {
public:
    // Animation ids 0 .. ANIMATION_BINDING_COUNT - 1 can be bound.
    static const int32_t ANIMATION_BINDING_COUNT = 1000;

    CharacterSpec();
    virtual ~CharacterSpec() = default;
    CharacterSpec(const CharacterSpec&) = default;
    CharacterSpec& operator=(const CharacterSpec&) = default;

    int32_t id = -1;
    std::string name;

    float MOVING_INPUTSTEER_THRESHOLD = 0.1f;
    float STOPPING_VELOCITY_THRESHOLD = 0.01f;
    float WALKING_STEER_AMOUNT = 0.31f;
    float RUNNING_STEER_AMOUNT = 0.63f;
    float CROUCH_WALKING_STEER_AMOUNT = 0.26f;
    float CROUCH_WALKING_DOING_SOMETHING_STEER_AMOUNT = 0.156f;
    float PRONE_MOVING_STEER_AMOUNT = 0.05f;
    float PRONE_MOVING_STEER_AMOUNT_STROKE = 3.0f;
    float LEAVING_VEHICLE_JUMP_STEER_AMOUNT = 0.4f;
    float STOPPING_OPPOSITESTEER_AMOUNT = 5.0f;
    float THROWING_SELF_OVER_STEER_AMOUNT = 0.3f;
    float THROWING_SELF_OVER_INITIAL_BOUNCE = 0.07f;
    float THROWING_SELF_OVER_LIFT_UP = 0.0f;
    float LIFTING_UP_INITIAL_BOUNCE = 0.07f;
    float JUMPING_UP_BOUNCE = 0.05f;
    // One float step above 30 and, below, above 1.3: the tuned values.
    float CLIMBING_LADDER_STOPPING_OPPOSITESTEER_AMOUNT = 30.000002f;
    float CLIMBING_SWITCH_INITIAL_BOUNCE = 0.03f;
    float ENDING_CLIMBING_LADDER_INITIAL_BOUNCE = 0.03f;
    float ENDING_CLIMBING_UP_LADDER_STEER_AMOUNT = 0.15f;
    float CLIMBING_UP_LADDER = 0.3f;
    float CLIMBING_DOWN_LADDER = 0.3f;
    float CLIMBING_SWITCH_STEER = 0.2f;
    float CLIMBING_END_HEIGHT_OFFSET = -0.8f;
    float CLIMBING_WITH_JUMP_END_HEIGHT_OFFSET = -1.3f;
    float FALLING_STEER_AMOUNT_HEADING = 0.02f;
    float DIVING_STEER_AMOUNT = 0.4f;
    float DIVING_STEER_AMOUNT_SLIDING_WITH_FRICTION = 0.03f;
    float DIVING_STEER_AMOUNT_PUSH = 0.05f;
    float DIVING_STEER_AMOUNT_JUMP = 0.05f;
    float SWIMMING_CHARACTER_Y_POSITION_AT_WATER_HEIGHT = 1.45f;
    float SWIMMING_Y_HANDLING_FACTOR = 0.01f;
    float SWIMMING_STEER_AMOUNT = 0.05f;
    float SWIMMING_STEER_AMOUNT_STROKE = 1.3000001f;
    float PRONE_MOVING_MAX_DOT_TO_MOVE = 0.5f;
    float WOUNDED_AUTO_DEATH_TIME = 40.0f;
    float WOUNDED_MEDIC_CALL_TIME = 5.0f;
    float WOUNDED_MAX_DOT_TO_MOVE = -0.5f;
    float WOUNDED_MOVING_STEER_AMOUNT = 0.05f;
    float WOUNDED_MOVING_STEER_AMOUNT_STROKE = 3.0f;
    float BEING_STUNNED_STEER_AMOUNT = 0.1f;
    float REQUEST_STRIKE_TIME = 2.0f;
    float REQUEST_STRIKE_NO_SIGNAL_TIME = 1.0f;
    float WARN_ABOUT_GRENADES_TIME = 5.0f;
    float WILLINGNESS_TO_CHAT = 1.0f;
    float STILL_RELAX_MIN_TIME = 5.0f;
    float STILL_RELAX_MAX_TIME = 5.0f;
    float SIGHT_RANGE_AS_DEAD = 1.0f;
    float WARN_ABOUT_OVERENCUMBERED_TIME = 5.0f;
    float DETECTABILITY_PRONE = 0.6f;
    float DETECTABILITY_WOUNDED = 0.6f;
    float DETECTABILITY_CROUCHING = 0.72f;
    float DETECTABILITY_CROUCH_MOVING = 0.8f;
    float DETECTABILITY_WALKING = 0.88f;
    float DETECTABILITY_STILL = 1.0f;
    float DETECTABILITY_RUNNING = 1.0f;
    int32_t DEFAULT_SQUAD_CONFIG_INDEX = 0;
    float GRAVITY = -40.0f;
    float SKYDIVING_GRAVITY = -10.0f;
    float SWIMMING_GRAVITY = 8.0f;
    float OVERPACKED_SPEED_MODIFIER = 0.0f;
    bool EXPERIENCE_BLASTS_MULTIPLIED = false;
    float PLAYER_FOV_RANGE = 50.0f;
    float PLAYER_FOV_MUZZLE_FACTOR = 1.7f;
    float PLAYER_FOV_MAX_RANGE_WITH_MUZZLE = 100.0f;
    float PLAYER_FOV_MAX_DOT_RANGE = 1.9f;
    float PLAYER_FOV_MIN_DOT_RANGE_OFFSET = 1.125f;
    bool PLAYER_AIM_TO_CROSSHAIR = true;
    bool CAN_USE_INVENTORY = true;
    bool CAN_USE_VEHICLES = true;
    float SUICIDE_HOLD_TIME = 3.0f;
    float BACKPACK_WEIGHT_CAPACITY = 10.0f;
    float SIGHT_RANGE_WITHOUT_WEAPON = 1.0f;
    ParameterRange ENCUMBRANCE = {-1.0f, -1.0f};
    float SPEED = 1.0f;
    ParameterRange SPEED_ENCUMBERED = {1.0f, 0.5f};
    float ACCURACY = 1.0f;
    ParameterRange ACCURACY_ENCUMBERED = {1.0f, 1.0f};
    float WALK_FOOTSTEP_INTERVAL = 0.45f;
    float RUN_FOOTSTEP_INTERVAL = 0.3f;
    float USE_WALK_ANIMATION_INSTEAD_OF_RUN_SPEED_THRESHOLD = 0.41f;
    float SMALL_TO_BIG_BACKPACK_VISUAL_ENCUMBRANCE_THRESHOLD = 0.5f;

    // Comments by key, and dialogue lines.
    TextTable texts;
    // Animations the soldier code needs by name; -1 for none.
    int32_t celebratingAnimationId = -1;
    int32_t weaponlessWalkingAnimationId = 0;
    int32_t weaponlessEndingClimbingUpLadderAnimationId = 24;
    int32_t leavingWoundedAnimationId = -1;
    // By CharacterSoundKey.
    SoundTable sounds;
    // For every bindable animation id, the ids that stand for it (never
    // empty); -1 stands for a target that named no animation.
    std::vector<std::vector<int32_t>> animationBindings;

    // One list per bindable id, holding only that id.
    void initAnimationBindings();
    // Ids outside the table throw std::out_of_range.
    void setAnimationBinding(int32_t animationId, int32_t targetId);
    void addAnimationBinding(int32_t animationId, int32_t targetId);
    // The id to play for the animation id: its only binding, or one of its
    // bindings drawn from the global generator. Runs at every animation
    // start: a negative id is reported (once per specification) and gives
    // -1, which plays nothing; ids beyond the table are their own.
    int32_t pickAnimationId(int32_t animationId) const;

    // A character element: the file it names first, then its own content.
    static void load(CharacterSpecLoader& loader, const TiXmlElement* element);
    // A character file: a characters list or one character element.
    static void loadFile(CharacterSpecLoader& loader, const std::string& path);
    // The element's own parameters, texts, bindings, sounds, then the
    // special animations, on the loader's specification (made when missing).
    static void readParameters(CharacterSpecLoader& loader, const TiXmlElement* element);

    // The movement and sight parameters clients must share with the server,
    // for the content hash.
    void appendContentText(std::string& listing) const;

private:
    mutable bool mInvalidAnimationReported = false;
};

// The specification of soldiers whose group brings none.
extern CharacterSpec DEFAULT_CHARACTER_SPEC;
CharacterSpec* getDefaultCharacterSpec();
