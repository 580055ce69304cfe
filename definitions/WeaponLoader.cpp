/*
 * Builds the game's weapon definitions from XML. loadWeaponsElement opens a document and passes
 * each weapon element to loadWeaponFile, which hands it to loadWeaponSpecification or, when the
 * element names a file, loads that file first, so the calls can nest. The loader's last touched
 * weapon links them: it tells an element which definition its file produced, and so which one to
 * amend. loadWeaponSpecification fills one weapon in a fixed order, since sounds, effects and
 * defaults build on the bullet and key read before them.
 */
#include "definitions/WeaponLoader.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "app/RenderFlags.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "config/ContentFiles.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/BulletSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/ItemParameterReaders.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/ProjectileLoader.h"
#include "definitions/ReaderSupport.h"
#include "definitions/Result.h"
#include "definitions/ResultReaders.h"
#include "definitions/Results.h"
#include "definitions/Trigger.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "soldiers/Person.h"

#include <OgreString.h>
#include <tinyxml.h>

namespace {

struct NamedIndex {
    const char* name;
    int32_t index;
};

// The numbers select entries of stanceAccuracies and of the stance animations, and have to agree
// with DEFAULT_STANCE, STANDING and OVER_WALL below.
const NamedIndex STANCES[] = {{"standing", 0},      {"walking", 1}, {"running", 2},      {"crouching", 3},
                              {"crouch_moving", 4}, {"prone", 5},   {"prone_moving", 6}, {"over_wall", 7}};
// Running: what an unknown or missing stance name turns into.
const int32_t DEFAULT_STANCE = 2;
const int32_t NO_MAGAZINE = -1;
const int32_t STANDING = 0;
const int32_t OVER_WALL = 7;
// The over wall accuracy follows the standing one while it has this value.
const float DEFAULT_OVER_WALL_ACCURACY = 0.85f;

// The keys readAnimations accepts; an animation with any other key is skipped with a warning.
const NamedIndex ANIMATION_STATES[] = {{"cycle", WeaponSpec::STATE_CYCLE},
                                       {"recoil", WeaponSpec::STATE_RECOIL},
                                       {"reload", WeaponSpec::STATE_RELOAD},
                                       {"hold", WeaponSpec::STATE_HOLD},
                                       {"hold_on_wall", WeaponSpec::STATE_HOLD_ON_WALL},
                                       {"still_against_wall", WeaponSpec::STATE_STILL_AGAINST_WALL},
                                       {"running", WeaponSpec::STATE_RUNNING},
                                       {"crouching", WeaponSpec::STATE_CROUCHING},
                                       {"walking", WeaponSpec::STATE_WALKING},
                                       {"walking_backwards", WeaponSpec::STATE_WALKING_BACKWARDS},
                                       {"crouch_moving", WeaponSpec::STATE_CROUCH_MOVING},
                                       {"crouch_moving_backwards", WeaponSpec::STATE_CROUCH_MOVING_BACKWARDS},
                                       {"changing_weapon_in", WeaponSpec::STATE_CHANGING_WEAPON_IN},
                                       {"changing_weapon_out", WeaponSpec::STATE_CHANGING_WEAPON_OUT},
                                       {"hold_casual", WeaponSpec::STATE_HOLD_CASUAL},
                                       {"celebrate_shoot", WeaponSpec::STATE_CELEBRATE_SHOOT},
                                       {"prone_still", WeaponSpec::STATE_PRONE_STILL},
                                       {"prone_moving", WeaponSpec::STATE_PRONE_MOVING},
                                       {"stabbing", WeaponSpec::STATE_STABBING},
                                       {"ending_climbing_up_ladder", WeaponSpec::STATE_ENDING_CLIMBING_UP_LADDER}};

// The animation a keyed weapon gets for each state it leaves out, in this
// order.
struct DefaultAnimation {
    int32_t state;
    int32_t id;
};
// Cycle, recoil, reload, celebrate_shoot and stabbing have no entry, so a weapon that leaves those
// out gets nothing for them from addDefaults.
const DefaultAnimation DEFAULT_ANIMATIONS[] = {{WeaponSpec::STATE_HOLD, 1},
                                               {WeaponSpec::STATE_STILL_AGAINST_WALL, 15},
                                               {WeaponSpec::STATE_HOLD_ON_WALL, 1},
                                               {WeaponSpec::STATE_HOLD_CASUAL, 32},
                                               {WeaponSpec::STATE_RUNNING, 2},
                                               {WeaponSpec::STATE_CROUCHING, 3},
                                               {WeaponSpec::STATE_WALKING, 0},
                                               {WeaponSpec::STATE_WALKING_BACKWARDS, 4},
                                               {WeaponSpec::STATE_CROUCH_MOVING, 20},
                                               {WeaponSpec::STATE_CROUCH_MOVING_BACKWARDS, 21},
                                               {WeaponSpec::STATE_CHANGING_WEAPON_IN, 56},
                                               {WeaponSpec::STATE_CHANGING_WEAPON_OUT, 41},
                                               {WeaponSpec::STATE_PRONE_STILL, 18},
                                               {WeaponSpec::STATE_PRONE_MOVING, 34},
                                               {WeaponSpec::STATE_ENDING_CLIMBING_UP_LADDER, 24}};

// A key not listed here counts as fire, unlike an unknown animation key, which is skipped.
const NamedIndex SOUND_OPERATIONS[] = {{"cycle", WeaponSpec::SOUND_CYCLE},
                                       {"fire", WeaponSpec::SOUND_FIRE},
                                       {"magazine_in", WeaponSpec::SOUND_MAGAZINE_IN},
                                       {"magazine_out", WeaponSpec::SOUND_MAGAZINE_OUT},
                                       {"reload_one", WeaponSpec::SOUND_RELOAD_ONE},
                                       {"cycle_in", WeaponSpec::SOUND_CYCLE_IN},
                                       {"cycle_out", WeaponSpec::SOUND_CYCLE_OUT},
                                       {"stab_hit_any", WeaponSpec::SOUND_STAB_HIT_ANY},
                                       {"stab", WeaponSpec::SOUND_STAB},
                                       {"effect", WeaponSpec::SOUND_EFFECT},
                                       {"stab_hit", WeaponSpec::SOUND_STAB_HIT},
                                       {"stab_hit_kill", WeaponSpec::SOUND_STAB_HIT}};

// The ricochet sounds a keyed weapon's bullet gets for what it hits.
const int32_t RICOCHET_KEYS[] = {HIT_TERRAIN, HIT_STATIC_OBJECT, HIT_VEHICLE};

// Exact, case-sensitive search in which the first match wins. The caller's fallback decides what
// an unknown name means: -1 lets readAnimations skip it, while readStanceName and readSounds turn
// it into a usable value.
template <size_t N>
int32_t lookUp(const NamedIndex (&table)[N], const std::string& name, int32_t otherwise) {
    for (const NamedIndex& entry : table) {
        if (name == entry.name)
            return entry.index;
    }
    return otherwise;
}

// Reads into the weapon's existing members rather than a fresh copy, which lets an element amend a
// weapon that a file has just defined. builtInBullet tells the caller that the weapon has been
// given its bullet here, so that a projectile element is not loaded as well.
void readSpecification(GameServices* game, const TiXmlElement* element, WeaponSpec& weapon, bool& builtInBullet) {
    readFloatAttribute(element, "retrigger_time", weapon.retrigger_time);
    readFloatAttribute(element, "last_burst_retrigger_time", weapon.last_burst_retrigger_time);
    readFloatAttribute(element, "accuracy_factor", weapon.accuracy_factor);
    readFloatAttribute(element, "spread_range", weapon.spread_range);
    readFloatAttribute(element, "sustained_fire_grow_step", weapon.sustained_fire_grow_step);
    readFloatAttribute(element, "sustained_fire_diminish_rate", weapon.sustained_fire_diminish_rate);
    // -1 is a weapon without a magazine, which never runs out; other counts
    // below 0 read as 0.
    int32_t magazine = 0;
    // Tried as a plain integer first, because the count reader would turn the -1 into 0.
    if (readIntAttribute(element, "magazine_size", magazine) && magazine == NO_MAGAZINE)
        weapon.magazine_size = NO_MAGAZINE;
    else
        readCountAttribute(element, "magazine_size", weapon.magazine_size);
    readCountAttribute(element, "projectiles_per_shot", weapon.projectiles_per_shot);

    float killProbability = -1.0f;
    // The attribute has to be present and not negative. A value of 0 still builds a bullet, while
    // -0.5 is treated like a missing attribute and leaves the bullet to the projectile element.
    builtInBullet = readFloatAttribute(element, "kill_probability", killProbability) && killProbability >= 0.0f;
    if (builtInBullet) {
        log("WARNING, kill_probability defined in weapon specification, therefore loading default bullet spec");
        BulletSpec* bullet = makeDefaultBulletSpec();
        bullet->projectile.kill_probability = killProbability;
        readFloatAttribute(element, "kill_decay_start_time", bullet->projectile.kill_decay_start_time);
        readFloatAttribute(element, "kill_decay_end_time", bullet->projectile.kill_decay_end_time);
        std::vector<BulletSpec*>& bullets = game->getContent().getBulletSpecs();
        // The index is taken before the push, so it equals the bullet's position: with 12 bullets
        // in the list, the new one gets 12. The list and the weapon then hold the same pointer.
        bullet->projectile.index = int32_t(bullets.size());
        bullets.push_back(bullet);
        weapon.bullet = bullet;
    }

    queryBoolAttribute(element, "can_shoot_standing", weapon.can_shoot_standing);
    queryBoolAttribute(element, "can_shoot_crouching", weapon.can_shoot_crouching);
    queryBoolAttribute(element, "can_shoot_prone", weapon.can_shoot_prone);
    queryBoolAttribute(element, "suppressed", weapon.suppressed);
    queryBoolAttribute(element, "reload_one_at_a_time", weapon.reload_one_at_a_time);
    readFloatAttribute(element, "character_rotation_speed_limit", weapon.character_rotation_speed_limit);
    game->readTranslatedText(element, "name", weapon.name, &weapon.nameKey);
    readIntAttribute(element, "class", weapon.weaponClass);
    readFloatAttribute(element, "sight_range_modifier", weapon.sight_range_modifier);
    readFloatAttribute(element, "ai_sight_range_modifier", weapon.ai_sight_range_modifier);
    readFloatAttribute(element, "projectile_speed", weapon.projectile_speed);
    readIntAttribute(element, "slot", weapon.slot);
    readCountAttribute(element, "burst_shots", weapon.burst_shots);
    queryBoolAttribute(element, "use_basic_muzzle_smoke_effect", weapon.use_basic_muzzle_smoke_effect);
    // The single number sets z only. The 3d form is read after it and, when given, replaces the
    // whole vector, z included.
    readFloatAttribute(element, "barrel_offset", weapon.barrel_offset.z);
    readVector3Attribute(element, "barrel_offset_3d", weapon.barrel_offset);
    readCharacterState(element, "character_state", weapon.characterState);
    readInstanceClass(element, "spawn_instance_class", "spawn_instance_key", weapon.spawnInstanceClass,
                      weapon.spawnInstanceKey);
    readCountAttribute(element, "untransform_count", weapon.untransform_count);
    queryBoolAttribute(element, "consume", weapon.consume);
    readFloatAttribute(element, "range", weapon.range);
    readFloatAttribute(element, "success_probability", weapon.success_probability);
    readFloatAttribute(element, "damage", weapon.success_probability);
    queryBoolAttribute(element, "affect_vehicles", weapon.affect_vehicles);
    queryBoolAttribute(element, "affect_characters", weapon.affect_characters);
    queryBoolAttribute(element, "carry_in_two_hands", weapon.carry_in_two_hands);
    // Two names for one flag; deployment is read last and so wins when both are given.
    queryBoolAttribute(element, "cover_deployment", weapon.deployment);
    queryBoolAttribute(element, "deployment", weapon.deployment);
    readFloatAttribute(element, "sight_height_offset", weapon.sight_height_offset);
    queryBoolAttribute(element, "stab_enabled", weapon.stab_enabled);
    readFloatAttribute(element, "stab_range", weapon.stab_range);
    log("weapon:" + weapon.name);
}

// A ref number takes precedence over an animation_key, and an element with neither adds nothing.
// Without a stance_key the animation is filed under the state alone, otherwise under stance and
// state. Entries are appended, so several elements for the same state collect in document order.
void readAnimations(const TiXmlElement* element, WeaponSpec& weapon) {
    for (const TiXmlElement* animation = element->FirstChildElement("animation"); animation;
         animation = animation->NextSiblingElement("animation")) {
        std::string key = getAttribute(animation, "key");
        // Either attribute may name the state; state_key counts only when key is empty.
        if (key.empty())
            key = getAttribute(animation, "state_key");
        const int32_t state = lookUp(ANIMATION_STATES, key, -1);
        // A negative state must not get past here, as it selects the lists filled below.
        if (state < 0) {
            log("WARNING, invalid key = " + key + ", skipped");
            continue;
        }
        const std::string stanceText = getAttribute(animation, "stance_key");
        int32_t ref = -1;
        readIntAttribute(animation, "ref", ref);
        const std::string animationKey = getAttribute(animation, "animation_key");
        if (stanceText.empty()) {
            if (ref != -1)
                weapon.stateAnimationIds[state].push_back(ref);
            else if (!animationKey.empty())
                weapon.stateAnimationKeys[state].push_back(animationKey);
        } else {
            // Unlike an unknown state, an unknown stance is not skipped: its animation is filed
            // under running.
            const int32_t stance = readStanceName(stanceText);
            if (ref != -1)
                weapon.stanceAnimationIds[stance][state].push_back(ref);
            else if (!animationKey.empty())
                weapon.stanceAnimationKeys[stance][state].push_back(animationKey);
        }
    }
}

void readStances(const TiXmlElement* element, WeaponSpec& weapon) {
    for (const TiXmlElement* stanceElement = element->FirstChildElement("stance"); stanceElement;
         stanceElement = stanceElement->NextSiblingElement("stance")) {
        const std::string name = getAttribute(stanceElement, "state_key");
        const int32_t stance = readStanceName(name);
        // A reference into the weapon, so the attribute overwrites the accuracy in place. An
        // unknown state_key overwrites that of running.
        float& value = weapon.stanceAccuracies[stance];
        readFloatAttribute(stanceElement, "accuracy", value);
        // The exact comparison is how an untouched over wall accuracy is told from one that was
        // set. With standing at 0.9, over wall goes from 0.85 to 0.9; if an earlier over_wall
        // element set 0.6, it stays at 0.6. An over_wall element that comes later still overwrites
        // the copied value.
        if (stance == STANDING && weapon.stanceAccuracies[OVER_WALL] == DEFAULT_OVER_WALL_ACCURACY)
            weapon.stanceAccuracies[OVER_WALL] = value;
        logVerbose("stance " + std::to_string(stance) + ", " + name + ", accuracy = " + printed(value));
    }
}

// The three result classes share one reader and differ only in the modifier they fill; a class not
// named here is passed over without a message. A speed element without a value still sets the
// modifier, to 0.
void readModifiers(const TiXmlElement* element, WeaponSpec& weapon) {
    for (const TiXmlElement* modifier = element->FirstChildElement("modifier"); modifier;
         modifier = modifier->NextSiblingElement("modifier")) {
        const std::string className = getAttribute(modifier, "class");
        if (className == "projectile_hit_result") {
            readCharacterStateModifier(modifier, weapon.modifiers.projectile_hit_result, className);
        } else if (className == "projectile_blast_result") {
            readCharacterStateModifier(modifier, weapon.modifiers.projectile_blast_result, className);
        } else if (className == "melee_hit_result") {
            readCharacterStateModifier(modifier, weapon.modifiers.melee_hit_result, className);
        } else if (className == "speed") {
            float value = 0.0f;
            readFloatAttribute(modifier, "value", value);
            weapon.modifiers.speed.set(value);
            logVerbose("  adding speed modifier, " + printed(value));
        }
    }
}

// Whether the weapon counts as having ricochet sounds.
bool readSounds(GameServices* game, const TiXmlElement* element, WeaponSpec& weapon) {
    // With no sound elements the answer is false even if the bullet has sounds. addDefaults then
    // goes through the ricochet keys, and addRicochetSounds leaves alone those the bullet already
    // has.
    const TiXmlElement* first = element->FirstChildElement("sound");
    if (!first)
        return false;
    Aural::ManagerInterface* aural = game->getAuralManager();
    bool ricochet = false;
    for (const TiXmlElement* sound = first; sound; sound = sound->NextSiblingElement("sound")) {
        // Stays an operation when the element names no class.
        std::string className = "operation";
        queryStringAttribute(sound, "class", className);
        if (className == "operation") {
            const int32_t operation = lookUp(SOUND_OPERATIONS, getAttribute(sound, "key"), WeaponSpec::SOUND_FIRE);
            weapon.sounds.add(readSoundEntry(aural, sound, operation));
        } else if (className == "ricochet") {
            ricochet = true;
        }
    }
    // Ricochet sounds belong to the bullet, not to the weapon. Their reader is called once, after
    // the loop, and is handed the first sound element, so several ricochet elements do not cause
    // several calls. Without a bullet nothing is read, but the answer is still true.
    if (ricochet) {
        if (weapon.bullet)
            readResultSounds(&game->getContent(), first, weapon.bullet->projectile.sounds, aural);
        return true;
    }
    // With operation sounds only, whatever sounds the bullet already has decide for all ricochet
    // keys at once: a single entry for terrain is enough to keep addDefaults from filling in
    // static objects and vehicles.
    return weapon.bullet && !weapon.bullet->projectile.sounds.empty();
}

// Ricochet effects go to the bullet and are ignored without one, so the projectile has to be
// loaded before this runs. Muzzle effects stay with the weapon, one for each muzzle element.
void readEffects(GameServices* game, const TiXmlElement* element, WeaponSpec& weapon) {
    Visual::EffectSystemInterface* effectSystem = game->getEffectSystem();
    for (const TiXmlElement* effect = element->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
        const std::string className = getAttribute(effect, "class");
        if (className == "ricochet") {
            if (weapon.bullet)
                readTerrainSplat(&game->getContent(), effect, weapon.bullet->projectile.resultEffects, effectSystem);
        } else if (className == "muzzle") {
            RenderFlags flags;
            flags.set(true, false, false);
            // Without an effect system an entry is still added, with 0 in place of a created
            // effect.
            weapon.addMuzzleEffect(effectSystem ? effectSystem->createEffect(getAttribute(effect, "ref"), flags) : 0);
        }
    }
}

// Runs last, to fill only what the element and its projectile left open. A weapon without a key
// gets neither animations nor ricochet sounds.
void addDefaults(GameServices* game, WeaponSpec& weapon, bool hasRicochetSounds) {
    if (weapon.key.empty())
        return;
    for (const DefaultAnimation& animation : DEFAULT_ANIMATIONS) {
        // Judged state by state: a weapon that defines only running keeps its own and still gets 1
        // for hold, 32 for hold_casual and so on.
        if (!weapon.hasAnimation(animation.state))
            weapon.stateAnimationIds[animation.state].push_back(animation.id);
    }
    if (!hasRicochetSounds) {
        for (int32_t key : RICOCHET_KEYS)
            addRicochetSounds(game->getAuralManager(), weapon, key);
    }
}

}  // namespace

// Handles three cases. Without a file, the element is itself a definition. With a file name ending
// in .xml, the file is loaded and the rest of the element is not used. With any other file name,
// the file is loaded and the element is then applied on top of the weapon that the file touched
// last.
void loadWeaponFile(WeaponLoader* loader, const TiXmlElement* element) {
    const std::string file = fileAttribute(element, "");
    if (file.empty()) {
        loadWeaponSpecification(loader, element, nullptr);
        return;
    }
    const std::string path = findResourcePath(file, ContentTables::getSessionResourceGroup());
    log("loading weapons in " + file + ", path=" + path);
    if (path.empty())
        log("path is empty, could not find the file");

    WeaponSpec* before = loader->getLastTouched();
    // Cleared so that a weapon found after the load can only come from this file or one nested in
    // it.
    loader->setLastTouched(nullptr);
    loadWeaponsElement(loader, path);
    WeaponSpec* touched = loader->getLastTouched();
    // When the file touched nothing, the earlier weapon is put back, so that an enclosing file
    // does not lose track of what it had defined so far.
    loader->setLastTouched(touched ? touched : before);
    // Ogre lowers the case of the name's end by default, so .XML counts here too.
    if (Ogre::StringUtil::endsWith(file, ".xml"))
        return;
    // Only what this file defined is amended, never an unrelated definition
    // that happens to be last in the list.
    if (touched)
        loadWeaponSpecification(loader, element, touched);
    else
        log("WARNING, weapon file " + file + " defined no weapon, nothing amended");
}

// Takes a document that holds either a weapons list or a single weapon element; one with neither
// ends in fatalError(). The guard lives until every weapon of the document has been read, nested
// files included.
void loadWeaponsElement(WeaponLoader* loader, const std::string& path) {
    log("loading weapons in " + path);
    ContentFileGuard guard(path);
    TiXmlDocument document;
    loadContentDocument(document, path);
    if (!readListOrEntry(document, "weapons", "weapon",
                         [loader](const TiXmlElement* weapon) { loadWeaponFile(loader, weapon); })) {
        log("CHECK: weapons or weapon element not found");
        fatalError();
    }
}

// A null weapon means define: the key is looked up, and either the existing entry is reset or a
// new one is appended. A given weapon means amend: nothing is reset, so its lists, such as
// animations and shields, grow by what this element adds.
void loadWeaponSpecification(WeaponLoader* loader, const TiXmlElement* element, WeaponSpec* weapon) {
    GameServices* game = loader->getGame();
    std::string key;
    if (!weapon) {
        readKeyAttribute(element, key);
        std::vector<WeaponSpec*>& weapons = game->getContent().getWeaponSpecs();
        int32_t index = -1;
        findWeaponSpecIndexByKey(key, weapons, index);
        if (index >= 0 && index < int32_t(weapons.size())) {
            weapon = weapons[size_t(index)];
            // A redefinition starts from the defaults; item keys keep naming
            // it by its index.
            *weapon = WeaponSpec();
            // The assignment above wiped the index too, so it is put back. The object itself stays
            // in place, and pointers to it remain valid.
            weapon->index = index;
        } else {
            weapon = new WeaponSpec();
            // Taken before the push, so that index and list position agree.
            weapon->index = int32_t(weapons.size());
            weapons.push_back(weapon);
        }
    } else {
        key = weapon->key;
    }
    // Set for amended weapons as well as defined ones, so that an enclosing file reference can
    // find this weapon.
    loader->setLastTouched(weapon);
    reportLoadingProgress(game ? game->application() : nullptr, "weapon, " + key, -1.0f);

    bool builtInBullet = false;
    if (const TiXmlElement* specification = element->FirstChildElement("specification"))
        readSpecification(game, specification, *weapon, builtInBullet);

    if (const TiXmlElement* ballistics = element->FirstChildElement("ballistics")) {
        readThrowParameters(ballistics, weapon->ballistics);
        // Never cleared here, so an element that amends a weapon with ballistics but has none of
        // its own still lets its projectile set the gravity below.
        weapon->hasBallistics = true;
    }
    readAnimations(element, *weapon);
    readStances(element, *weapon);
    readModel(element->FirstChildElement("model"), weapon->meshName, weapon->textureName, weapon->textureRect,
              ContentTables::getSessionResourceGroup());
    readItemDropParameters(game, element, weapon->dropParameters);
    // Relies on the slot read from the specification above, because the previous item is looked
    // for among the weapons of that slot. Without one, a null is passed on in place of its
    // commonness.
    const WeaponSpec* previous = previousDefinitionItem(game->getContent().findWeaponSpecsBySlot(weapon->slot), weapon);
    readStockParameters(element->FirstChildElement("commonness"), weapon->commonness,
                        previous ? &previous->commonness : nullptr);
    readItemParameters(game, element, *weapon, ContentTables::getSessionResourceGroup());
    // The lookup above used a local key; this one is stored in the weapon. addDefaults tests it,
    // so it has to be read before the end.
    readKeyAttribute(element, weapon->key);
    readTagList(element, weapon->tagNames);
    readModifiers(element, *weapon);
    queryStringAttribute(element, "transform_on_consume", weapon->transform_on_consume);
    // The count may also be given by a child element; being read after the specification, it
    // replaces the attribute from there.
    if (const TiXmlElement* perShot = element->FirstChildElement("projectiles_per_shot"))
        readIntAttribute(perShot, "value", weapon->projectiles_per_shot);

    // A bullet made from kill_probability takes the place of the projectile element, which is then
    // not read.
    if (!builtInBullet) {
        if (const TiXmlElement* projectile = element->FirstChildElement("projectile")) {
            ProjectileLoader projectileLoader;
            projectileLoader.setGame(game);
            loadProjectileFile(&projectileLoader, projectile, weapon);
            if (weapon->hasBallistics) {
                // The throw's gravity follows the projectile with the sign turned: a
                // pulldown_in_air of 10 gives -10, whatever the ballistics element set. This has
                // to come after both were read.
                if (const ProjectileSpec* spec = weapon->getProjectileSpec())
                    weapon->ballistics.gravity = -spec->pulldown_in_air;
            }
        }
    }

    if (const TiXmlElement* hold = element->FirstChildElement("weak_hand_hold"))
        readFloatAttribute(hold, "offset", weapon->weak_hand_hold);
    for (const TiXmlElement* shield = element->FirstChildElement("shield"); shield;
         shield = shield->NextSiblingElement("shield")) {
        WeaponShield entry;
        readShield(shield, entry);
        weapon->shields.push_back(entry);
    }

    // Sounds and effects write into the bullet, so both wait for the projectile step, and the
    // defaults need the answer on ricochet sounds.
    const bool hasRicochetSounds = readSounds(game, element, *weapon);
    readEffects(game, element, *weapon);
    addDefaults(game, *weapon, hasRicochetSounds);
}

// Gives a bullet that triggers on impact and applies a hit. The caller receives the new object and
// has to give it an index and a place in the bullet list, as readSpecification does.
BulletSpec* makeDefaultBulletSpec() {
    BulletSpec* bullet = new BulletSpec();
    ProjectileSpec& projectile = bullet->projectile;
    projectile.trailProbability = 1.0f;
    projectile.triggerKind = ProjectileSpec::TRIGGER_IMPACT;
    projectile.resultMode = ProjectileSpec::RESULT_HIT;
    // Trigger and result are made from the projectile inside the new bullet, not from a temporary,
    // because the result is handed its address.
    projectile.setTrigger(makeImpactTrigger(projectile));
    projectile.setResult(new HitResult(&projectile));
    return bullet;
}

// Gives a valid stance for any text: "crouching" is 3, while an empty or misspelled name is 2.
int32_t readStanceName(const std::string& name) {
    return lookUp(STANCES, name, DEFAULT_STANCE);
}

// Adds four entries under one key, for ricochet1.wav to ricochet4.wav, or none when the weapon has
// no bullet or the key already has a sound. The check stands before the loop because the first
// entry added would make the key count as present and keep the other three out.
void addRicochetSounds(Aural::ManagerInterface* aural, WeaponSpec& weapon, int32_t key) {
    if (!weapon.bullet || weapon.bullet->projectile.sounds.contains(key))
        return;
    for (int i = 1; i <= 4; ++i) {
        SoundEntry entry;
        entry.key = key;
        const std::string file = "ricochet" + std::to_string(i) + ".wav";
        // Without an aural manager the entries are still added, so the key is present and a second
        // call for it adds nothing.
        entry.soundId = aural ? aural->soundIndex(file, 0) : Aural::ManagerInterface::NO_SOUND;
        weapon.bullet->projectile.sounds.add(entry);
    }
}
