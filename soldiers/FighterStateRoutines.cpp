/*
 * Gives the action states shared steps for animation, sound, speech and body movement. Each
 * routine works on the character passed in and keeps nothing between calls. Lookups go from the
 * character or weapon to its specification; where a weapon, presentation or grid is absent, the
 * routine returns -1, does nothing or uses a default value, so states can call it without checking
 * first.
 */
#include "soldiers/FighterStateRoutines.h"

#include "app/headless/AuralManagerInterface.h"
#include "config/CharacterSpec.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/PresentationFacet.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "world/BlockGrid.h"

namespace FighterStates {

namespace {

// The weapon's "click" when fired or celebrated with an empty magazine.
const int32_t EMPTY_MAGAZINE_SOUND = 10;

}  // namespace

bool isShooting(const Character& character) {
    return character.isTriggerOrFirePressed();
}

// The reference points into the character's own specification or the shared default, so it must
// not outlive them.
const CharacterSpec& characterSpecOf(const Character& character) {
    const CharacterSpec* spec = character.getCharacterSpec();
    return spec ? *spec : *getDefaultCharacterSpec();
}

int32_t weaponStanceAnimation(const Character& character, int32_t stateKey) {
    const Weapon* weapon = character.getCurrentWeapon();
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    return spec ? spec->pickStanceAnimation(stateKey, character.getStance()) : -1;
}

void playAnimation(Character& character, int32_t layer, int32_t animationId) {
    character.setAnimation(layer, characterSpecOf(character).pickAnimationId(animationId));
}

bool isLayerFinished(Character& character, int32_t layer) { return character.getAnimationPlayer(layer).isFinished(); }

int32_t weaponClassOf(const Weapon* weapon) {
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    return spec ? spec->weaponClass : -1;
}

void playCharacterSound(Character& character, int32_t soundKey) {
    const CharacterSpec* spec = character.getCharacterSpec();
    PresentationFacet* presentation = character.getPresentation();
    if (!spec || !presentation || !presentation->getAuralManager())
        return;
    presentation->getAuralManager()->playSoundAt(spec->sounds.pickSound(soundKey), character.getPosition(), 1.0f);
}

// The operation is looked up with contains first, so a weapon that defines no sound for it stays
// silent. playCharacterSound has no such check.
void playWeaponSound(Character& character, const Weapon* weapon, int32_t operation) {
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    PresentationFacet* presentation = character.getPresentation();
    if (!spec || !presentation || !presentation->getAuralManager() || !spec->sounds.contains(operation))
        return;
    presentation->getAuralManager()->playSoundAt(spec->sounds.pickSound(operation), character.getPosition(), 1.0f);
}

// Only a count of exactly 0 clicks. The sound comes from the weapon's position, not the
// character's.
void playEmptyMagazineSound(Character& character, const Weapon* weapon) {
    PresentationFacet* presentation = character.getPresentation();
    if (!weapon || weapon->getMagazineCount() != 0 || !presentation || !presentation->getAuralManager())
        return;
    presentation->getAuralManager()->playSoundAt(EMPTY_MAGAZINE_SOUND, weapon->getPosition(), 0.5f, -1.0f);
}

void sayDialogue(Character& character, const std::string& key) {
    if (CharacterSpec* spec = character.getCharacterSpec())
        character.say(spec->texts.getRandom(key));
}

void hideWeaponInHand(Character& character, bool hidden) {
    Weapon* weapon = character.getCurrentWeapon();
    if (!weapon)
        return;
    if (hidden)
        weapon->removeFromWorld();
    else
        weapon->addToWorld();
}

// With the body at height 8, ground at 10 and fraction 0.25, one call lifts it by 0.5 to 8.5, so
// repeated calls close the gap gradually. A body at or above the ground is left untouched.
void catchUpWithGround(Character& character, float fraction) {
    BlockGrid* grid = character.getBlockGrid();
    if (!grid)
        return;
    const Ogre::Vector3 position = character.getPosition();
    const float ground = grid->getGroundHeightWithObject(position, character.getWorldBlock(), nullptr);
    if (!(ground > position.y))
        return;
    character.moveBody(Ogre::Vector3(0.0f, fraction * (ground - position.y), 0.0f));
    character.stopBody(true);
}

// The forward move is applied here, but the vertical part is only returned, so the caller has to
// apply it.
Ogre::Vector3 fallStep(const PresentationFacet* presentation, Character& character, float dt, float gravity) {
    const float heading = characterSpecOf(character).FALLING_STEER_AMOUNT_HEADING;
    character.moveBody(character.getForward() * (dt * heading));
    const Verlet::ParticleSystem* bodies = presentation ? presentation->getBodyParticleSystem() : nullptr;
    // Without a particle system damping counts as 1, so the velocity term becomes -0.01 *
    // vertical. At a damping of 0.99 the term vanishes and only gravity * dt * dt remains.
    const float damping = bodies ? bodies->damping() : 1.0f;
    const float vertical = character.getVelocity().y;
    return Ogre::Vector3(0.0f, gravity * dt * dt + (0.99f - damping) * vertical, 0.0f);
}

}  // namespace FighterStates
