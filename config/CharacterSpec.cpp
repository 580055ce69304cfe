/*
 * Builds a soldier group's character specification from XML and answers, once loaded, which
 * animation stands for a requested one. A single CharacterSpecLoader passes through load, loadFile
 * and readParameters, which all fill the one specification it holds. A file named by an element is
 * read first and the element's own parameters are applied over it, so the later value wins. On the
 * way, animation, sound and tag names become the numbers the specification stores, looked up
 * through the loader's content tables. At run time pickAnimationId reads the binding table that
 * loading filled.
 */
#include "config/CharacterSpec.h"

#include "app/Packages.h"
#include "config/CharacterSpecLoader.h"
#include "config/ContentFiles.h"
#include "config/DefinitionLinks.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "definitions/TextHelpers.h"
#include "game/facets/PresentationFacet.h"

#include <tinyxml.h>

#include <stdexcept>

// Built during static initialization, so the static initializers of other source files cannot rely
// on its bindings being there yet.
CharacterSpec DEFAULT_CHARACTER_SPEC;

// Callers share this one object: a change made through the pointer reaches every user of the
// default, and nobody may delete it.
CharacterSpec* getDefaultCharacterSpec() {
    return &DEFAULT_CHARACTER_SPEC;
}

namespace {

// The same token gives both the content name and the member pointer, so the two cannot drift
// apart; renaming a field therefore also renames the parameter in the content files.
#define PARAMETER(name) TuningParameter<CharacterSpec>(#name, &CharacterSpec::name)
// The parameters content can set, which readParameters hands to applyTuningParameter. The fields
// are of mixed types: float, int32_t, bool and ParameterRange. A new field needs an entry here
// before a parameter element can reach it.
const TuningParameter<CharacterSpec> CHARACTER_PARAMETERS[] = {
    PARAMETER(MOVING_INPUTSTEER_THRESHOLD),
    PARAMETER(STOPPING_VELOCITY_THRESHOLD),
    PARAMETER(WALKING_STEER_AMOUNT),
    PARAMETER(RUNNING_STEER_AMOUNT),
    PARAMETER(CROUCH_WALKING_STEER_AMOUNT),
    PARAMETER(CROUCH_WALKING_DOING_SOMETHING_STEER_AMOUNT),
    PARAMETER(PRONE_MOVING_STEER_AMOUNT),
    PARAMETER(PRONE_MOVING_STEER_AMOUNT_STROKE),
    PARAMETER(LEAVING_VEHICLE_JUMP_STEER_AMOUNT),
    PARAMETER(STOPPING_OPPOSITESTEER_AMOUNT),
    PARAMETER(THROWING_SELF_OVER_STEER_AMOUNT),
    PARAMETER(THROWING_SELF_OVER_INITIAL_BOUNCE),
    PARAMETER(THROWING_SELF_OVER_LIFT_UP),
    PARAMETER(LIFTING_UP_INITIAL_BOUNCE),
    PARAMETER(JUMPING_UP_BOUNCE),
    PARAMETER(CLIMBING_LADDER_STOPPING_OPPOSITESTEER_AMOUNT),
    PARAMETER(CLIMBING_SWITCH_INITIAL_BOUNCE),
    PARAMETER(ENDING_CLIMBING_LADDER_INITIAL_BOUNCE),
    PARAMETER(ENDING_CLIMBING_UP_LADDER_STEER_AMOUNT),
    PARAMETER(CLIMBING_UP_LADDER),
    PARAMETER(CLIMBING_DOWN_LADDER),
    PARAMETER(CLIMBING_SWITCH_STEER),
    PARAMETER(CLIMBING_END_HEIGHT_OFFSET),
    PARAMETER(CLIMBING_WITH_JUMP_END_HEIGHT_OFFSET),
    PARAMETER(FALLING_STEER_AMOUNT_HEADING),
    PARAMETER(DIVING_STEER_AMOUNT),
    PARAMETER(DIVING_STEER_AMOUNT_SLIDING_WITH_FRICTION),
    PARAMETER(DIVING_STEER_AMOUNT_PUSH),
    PARAMETER(DIVING_STEER_AMOUNT_JUMP),
    PARAMETER(SWIMMING_CHARACTER_Y_POSITION_AT_WATER_HEIGHT),
    PARAMETER(SWIMMING_Y_HANDLING_FACTOR),
    PARAMETER(SWIMMING_STEER_AMOUNT),
    PARAMETER(SWIMMING_STEER_AMOUNT_STROKE),
    PARAMETER(PRONE_MOVING_MAX_DOT_TO_MOVE),
    PARAMETER(WOUNDED_AUTO_DEATH_TIME),
    PARAMETER(WOUNDED_MEDIC_CALL_TIME),
    PARAMETER(WOUNDED_MAX_DOT_TO_MOVE),
    PARAMETER(WOUNDED_MOVING_STEER_AMOUNT),
    PARAMETER(WOUNDED_MOVING_STEER_AMOUNT_STROKE),
    PARAMETER(BEING_STUNNED_STEER_AMOUNT),
    PARAMETER(REQUEST_STRIKE_TIME),
    PARAMETER(REQUEST_STRIKE_NO_SIGNAL_TIME),
    PARAMETER(WARN_ABOUT_GRENADES_TIME),
    PARAMETER(WILLINGNESS_TO_CHAT),
    PARAMETER(STILL_RELAX_MIN_TIME),
    PARAMETER(STILL_RELAX_MAX_TIME),
    PARAMETER(SIGHT_RANGE_AS_DEAD),
    PARAMETER(WARN_ABOUT_OVERENCUMBERED_TIME),
    PARAMETER(DETECTABILITY_PRONE),
    PARAMETER(DETECTABILITY_WOUNDED),
    PARAMETER(DETECTABILITY_CROUCHING),
    PARAMETER(DETECTABILITY_CROUCH_MOVING),
    PARAMETER(DETECTABILITY_WALKING),
    PARAMETER(DETECTABILITY_STILL),
    PARAMETER(DETECTABILITY_RUNNING),
    PARAMETER(DEFAULT_SQUAD_CONFIG_INDEX),
    PARAMETER(GRAVITY),
    PARAMETER(SKYDIVING_GRAVITY),
    PARAMETER(SWIMMING_GRAVITY),
    PARAMETER(OVERPACKED_SPEED_MODIFIER),
    PARAMETER(EXPERIENCE_BLASTS_MULTIPLIED),
    PARAMETER(PLAYER_FOV_RANGE),
    PARAMETER(PLAYER_FOV_MUZZLE_FACTOR),
    PARAMETER(PLAYER_FOV_MAX_RANGE_WITH_MUZZLE),
    PARAMETER(PLAYER_FOV_MAX_DOT_RANGE),
    PARAMETER(PLAYER_FOV_MIN_DOT_RANGE_OFFSET),
    PARAMETER(PLAYER_AIM_TO_CROSSHAIR),
    PARAMETER(CAN_USE_INVENTORY),
    PARAMETER(CAN_USE_VEHICLES),
    PARAMETER(SUICIDE_HOLD_TIME),
    PARAMETER(BACKPACK_WEIGHT_CAPACITY),
    PARAMETER(SIGHT_RANGE_WITHOUT_WEAPON),
    PARAMETER(ENCUMBRANCE),
    PARAMETER(SPEED),
    PARAMETER(SPEED_ENCUMBERED),
    PARAMETER(ACCURACY),
    PARAMETER(ACCURACY_ENCUMBERED),
    PARAMETER(WALK_FOOTSTEP_INTERVAL),
    PARAMETER(RUN_FOOTSTEP_INTERVAL),
    PARAMETER(USE_WALK_ANIMATION_INSTEAD_OF_RUN_SPEED_THRESHOLD),
    PARAMETER(SMALL_TO_BIG_BACKPACK_VISUAL_ENCUMBRANCE_THRESHOLD),
};
#undef PARAMETER

// Accepts 0 to 999. Checking before the cast to size_t lets the message show the id as it was
// given: -1 is reported as -1, not as a huge unsigned number.
void checkBindable(int32_t animationId) {
    if (animationId < 0 || animationId >= CharacterSpec::ANIMATION_BINDING_COUNT)
        throw std::out_of_range("animation id " + std::to_string(animationId) + " cannot be bound");
}

// Elements apply in document order, and one without add discards what was bound before it. For id
// 12, which starts as {12}, a target of 40 gives {40}, and a further 41 with add gives {40, 41}.
// With add on the first as well, the list would be {12, 40, 41}, keeping the original animation
// among the choices.
void readAnimationBindings(const ContentTables* content, const TiXmlElement* element, CharacterSpec& spec) {
    for (const TiXmlElement* animation = element->FirstChildElement("animation"); animation;
         animation = animation->NextSiblingElement("animation")) {
        const std::string key = getAttribute(animation, "key");
        if (key.empty())
            continue;
        const std::string targetKey = getAttribute(animation, "target_key");
        // Both start at -1, the mark for a key that named no animation.
        int32_t id = -1;
        int32_t targetId = -1;
        resolveAnimationKey(content, key, id);
        resolveAnimationKey(content, targetKey, targetId);
        const bool adding = TextConverter::parseInt(getAttribute(animation, "add"), 0) != 0;
        // Only an unknown key skips the element. An unknown target is still bound, as -1, so that
        // pickAnimationId returns -1 for this id and the animation is silenced.
        if (id != -1) {
            if (adding)
                spec.addAnimationBinding(id, targetId);
            else
                spec.setAnimationBinding(id, targetId);
        }
        logVerbose(" animation, key=" + key + " target_key=" + targetKey + " -> id=" + std::to_string(id) +
                   " target_id=" + std::to_string(targetId) + ", add=" + (adding ? "1" : "0"));
    }
}

// The CharacterSoundKey of a sound key of class "any"; death for any other.
int32_t characterSoundKey(const std::string& key) {
    // The position in this list is the CharacterSoundKey value, for example "throw" at 2 is
    // CHARACTER_SOUND_THROW, so the order must follow the enum.
    static const char* const KEYS[] = {"death", "body_fall", "throw", "stab", "death_by_drive_over", "stab_receive"};
    for (int32_t i = 0; i < int32_t(sizeof(KEYS) / sizeof(KEYS[0])); ++i) {
        if (key == KEYS[i])
            return i;
    }
    return CHARACTER_SOUND_DEATH;
}

void readSounds(ContentTables* content, PresentationFacet* presentation, const TiXmlElement* element,
                CharacterSpec& spec) {
    for (const TiXmlElement* sound = element->FirstChildElement("sound"); sound;
         sound = sound->NextSiblingElement("sound")) {
        // A missing class attribute means "any", while one that is present but empty matches
        // neither kind and the sound is skipped.
        const std::string kind = sound->Attribute("class") ? getAttribute(sound, "class") : "any";
        int32_t key = CHARACTER_SOUND_DEATH;
        if (kind == "any") {
            key = characterSoundKey(getAttribute(sound, "key"));
        } else if (kind == "vehicle") {
            // Vehicle keys are counted up from CHARACTER_SOUND_VEHICLE, the last enum value, which
            // keeps them clear of the fixed keys: tag id 4 is filed under 6 + 4 = 10. A tag the
            // content does not know has no id to add, so its sound is left out.
            const std::string tag = getAttribute(sound, "tag");
            if (!content || !content->hasTag(tag))
                continue;
            key = CHARACTER_SOUND_VEHICLE + content->getTagId(tag);
        } else {
            continue;
        }
        // Without a presentation the entry is still read and filed, only with no aural manager to
        // bind it to.
        spec.sounds.add(readSoundEntry(presentation ? presentation->getAuralManager() : nullptr, sound, key));
    }
}

// These keys are fixed in the code, not taken from the element, so they depend only on the content
// tables of the loader.
void readSpecialAnimations(const ContentTables* content, CharacterSpec& spec) {
    resolveAnimationKey(content, "celebrating", spec.celebratingAnimationId);
    resolveAnimationKey(content, "weaponless_walking", spec.weaponlessWalkingAnimationId);
    resolveAnimationKey(content, "weaponless_ending_climbing_up_ladder",
                        spec.weaponlessEndingClimbingUpLadderAnimationId);
    resolveAnimationKey(content, "leaving_wounded", spec.leavingWoundedAnimationId);
}

}  // namespace

CharacterSpec::CharacterSpec() {
    initAnimationBindings();
}

// Appends the lists, so it expects an empty table, as the constructor has. The list at position 5
// is {5}: until content binds something else, each animation stands for itself.
void CharacterSpec::initAnimationBindings() {
    animationBindings.reserve(animationBindings.size() + ANIMATION_BINDING_COUNT);
    for (int32_t id = 0; id < ANIMATION_BINDING_COUNT; ++id)
        animationBindings.push_back(std::vector<int32_t>(1, id));
}

// Drops all earlier candidates, including the id itself.
void CharacterSpec::setAnimationBinding(int32_t animationId, int32_t targetId) {
    checkBindable(animationId);
    animationBindings.at(size_t(animationId)).assign(1, targetId);
}

// Keeps the earlier candidates. Duplicates are not filtered, so a target added twice is twice as
// likely to be drawn.
void CharacterSpec::addAnimationBinding(int32_t animationId, int32_t targetId) {
    checkBindable(animationId);
    animationBindings.at(size_t(animationId)).push_back(targetId);
}

int32_t CharacterSpec::pickAnimationId(int32_t animationId) const {
    if (animationId < 0) {
        // The flag is mutable because picking is const; it keeps a fault that recurs at every
        // animation start from flooding the log. Copying a specification copies the flag too.
        if (!mInvalidAnimationReported) {
            mInvalidAnimationReported = true;
            log("ERROR, requesting invalid animation id for character spec " + name);
            log("search the log for \"WARNING, animation key\" to investigate");
        }
        return -1;
    }
    if (animationId >= int32_t(animationBindings.size()))
        return animationId;
    const std::vector<int32_t>& candidates = animationBindings[size_t(animationId)];
    // A single binding returns without drawing, so it does not advance the global random
    // generator.
    if (candidates.size() == 1)
        return candidates[0];
    // The cast comes before the modulo, so even a negative draw would give a valid index. With
    // three candidates, a draw of 7 takes index 1. The modulo needs a list that is not empty,
    // which the binding methods ensure: setting leaves one entry and adding only grows the list.
    return candidates[size_t(randomInt()) % candidates.size()];
}

// The file acts as a base and the element as changes to it: if the file sets SPEED to 0.9 and the
// element sets 1.1, the result is 1.1, and parameters the element does not mention keep the file's
// values.
void CharacterSpec::load(CharacterSpecLoader& loader, const TiXmlElement* element) {
    const std::string file = fileAttribute(element, "");
    if (file.empty()) {
        readParameters(loader, element);
        return;
    }
    loadFile(loader, findResourcePath(file, ContentTables::getSessionResourceGroup()));
    // The file may have yielded no character. Unless the loader already came with a specification
    // there is then none, and the element's own content is dropped instead of being applied to
    // plain defaults.
    if (loader.getSpec())
        readParameters(loader, element);
}

// Each character element goes back through load with the same loader, so several in one file build
// up one specification together. An element may name a further file in turn; such a chain has to
// end at an element that names none.
void CharacterSpec::loadFile(CharacterSpecLoader& loader, const std::string& path) {
    logVerbose("loading character in " + path);
    readContentFile(path, "characters", "character", "CHECK: characters or character element not found",
                    [&loader](const TiXmlElement* character) { load(loader, character); });
}

void CharacterSpec::readParameters(CharacterSpecLoader& loader, const TiXmlElement* element) {
    logVerbose("loading character");
    // Only the first element read makes a specification; later ones continue on it, which is what
    // lets a file and the element naming it combine.
    if (!loader.getSpec())
        loader.setSpec(new CharacterSpec());
    CharacterSpec& spec = *loader.getSpec();
    for (const TiXmlElement* parameter = element->FirstChildElement("parameter"); parameter;
         parameter = parameter->NextSiblingElement("parameter")) {
        applyTuningParameter(spec, CHARACTER_PARAMETERS, ParameterReading(parameter));
    }
    readTextTable(element, "comment", spec.texts);
    readTextKey(element, "dialogue", spec.texts);
    readAnimationBindings(loader.getContent(), element, spec);
    readSounds(loader.getContent(), loader.getPresentation(), element, spec);
    readSpecialAnimations(loader.getContent(), spec);
}

// The numbers are written without names, so their order is part of the result: moving, adding or
// removing one changes the listing for the same content. A range contributes its low and its high
// value. The order is not that of CHARACTER_PARAMETERS; SPEED, for instance, comes after
// SPEED_ENCUMBERED here. Parameters left out, such as ACCURACY, can differ without changing the
// listing.
void CharacterSpec::appendContentText(std::string& listing) const {
    const float values[] = {
        MOVING_INPUTSTEER_THRESHOLD, STOPPING_VELOCITY_THRESHOLD, WALKING_STEER_AMOUNT, RUNNING_STEER_AMOUNT,
        CROUCH_WALKING_STEER_AMOUNT, CROUCH_WALKING_DOING_SOMETHING_STEER_AMOUNT, PRONE_MOVING_STEER_AMOUNT,
        PRONE_MOVING_STEER_AMOUNT_STROKE, LEAVING_VEHICLE_JUMP_STEER_AMOUNT, STOPPING_OPPOSITESTEER_AMOUNT,
        THROWING_SELF_OVER_STEER_AMOUNT, THROWING_SELF_OVER_INITIAL_BOUNCE, THROWING_SELF_OVER_LIFT_UP,
        LIFTING_UP_INITIAL_BOUNCE, JUMPING_UP_BOUNCE, CLIMBING_LADDER_STOPPING_OPPOSITESTEER_AMOUNT,
        CLIMBING_SWITCH_INITIAL_BOUNCE, ENDING_CLIMBING_LADDER_INITIAL_BOUNCE,
        ENDING_CLIMBING_UP_LADDER_STEER_AMOUNT, CLIMBING_UP_LADDER, CLIMBING_DOWN_LADDER, CLIMBING_SWITCH_STEER,
        CLIMBING_END_HEIGHT_OFFSET, CLIMBING_WITH_JUMP_END_HEIGHT_OFFSET, FALLING_STEER_AMOUNT_HEADING,
        DIVING_STEER_AMOUNT, DIVING_STEER_AMOUNT_SLIDING_WITH_FRICTION, DIVING_STEER_AMOUNT_PUSH,
        DIVING_STEER_AMOUNT_JUMP, SWIMMING_CHARACTER_Y_POSITION_AT_WATER_HEIGHT, SWIMMING_Y_HANDLING_FACTOR,
        SWIMMING_STEER_AMOUNT, SWIMMING_STEER_AMOUNT_STROKE, PRONE_MOVING_MAX_DOT_TO_MOVE,
        WOUNDED_AUTO_DEATH_TIME, WOUNDED_MEDIC_CALL_TIME, WOUNDED_MAX_DOT_TO_MOVE, WOUNDED_MOVING_STEER_AMOUNT,
        WOUNDED_MOVING_STEER_AMOUNT_STROKE, BEING_STUNNED_STEER_AMOUNT, REQUEST_STRIKE_TIME,
        REQUEST_STRIKE_NO_SIGNAL_TIME, WARN_ABOUT_GRENADES_TIME, WILLINGNESS_TO_CHAT, STILL_RELAX_MIN_TIME,
        STILL_RELAX_MAX_TIME, SIGHT_RANGE_AS_DEAD, WARN_ABOUT_OVERENCUMBERED_TIME, DETECTABILITY_PRONE,
        DETECTABILITY_WOUNDED, DETECTABILITY_CROUCHING, DETECTABILITY_CROUCH_MOVING, DETECTABILITY_WALKING,
        DETECTABILITY_STILL, DETECTABILITY_RUNNING, GRAVITY, SKYDIVING_GRAVITY, SWIMMING_GRAVITY,
        OVERPACKED_SPEED_MODIFIER, PLAYER_FOV_RANGE, PLAYER_FOV_MUZZLE_FACTOR, PLAYER_FOV_MAX_RANGE_WITH_MUZZLE,
        PLAYER_FOV_MAX_DOT_RANGE, PLAYER_FOV_MIN_DOT_RANGE_OFFSET, SUICIDE_HOLD_TIME, BACKPACK_WEIGHT_CAPACITY,
        SIGHT_RANGE_WITHOUT_WEAPON, ENCUMBRANCE.low, ENCUMBRANCE.high, SPEED_ENCUMBERED.low,
        SPEED_ENCUMBERED.high, SPEED,
    };
    for (float value : values)
        appendListingNumber(listing, value);
}
