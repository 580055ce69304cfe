/*
 * Turns projectile elements into listed bullet and grenade records. loadProjectileFile is the
 * entry: an inline element goes to loadProjectileByClass, while a named file goes through
 * loadProjectilesElement, which comes back to loadProjectileFile for the entries of a list. Both
 * class readers pick or create a record with chooseRecord, read their own fields and share
 * loadProjectileCommon. The loader's current bullet and grenade carry a record from a file to the
 * element that amends it, which is why they are cleared between list entries. The loader needs its
 * game set first, because the readers dereference it.
 */
#include "definitions/ProjectileLoader.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/ContentFiles.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/BulletSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/ElementReaders.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/ItemParameterReaders.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/ReaderSupport.h"
#include "definitions/Result.h"
#include "definitions/ResultReaders.h"
#include "definitions/Trigger.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"

#include <OgreString.h>
#include <tinyxml.h>

namespace {

// The definition an element reads into: the weapon's, else the loader's
// current one; a new one is listed (and given to both) when there is none.
template <class Spec>
Spec* chooseRecord(Spec*& current, Spec** weaponSlot, std::vector<Spec*>& list) {
    // With a weapon the loader's current record is not considered, so an empty weapon slot gets a
    // new record even while a current one exists.
    Spec* record = weaponSlot ? *weaponSlot : current;
    if (record)
        return record;
    record = new Spec();
    // Taken before the push, so the index equals the record's position: with 4 records listed, the
    // new one gets 4.
    record->projectile.index = int32_t(list.size());
    list.push_back(record);
    if (weaponSlot)
        *weaponSlot = record;
    current = record;
    return record;
}

// Replaces the trigger as a whole. The old one is dropped first, so a class not handled below
// leaves the projectile without a trigger.
void readTrigger(const TiXmlElement* element, ProjectileSpec& projectile) {
    const std::string className = getAttribute(element, "class");
    projectile.setTrigger(nullptr);
    if (className == "time") {
        projectile.triggerKind = ProjectileSpec::TRIGGER_TIME;
        readFloatAttribute(element, "time_to_live", projectile.time_to_live);
        projectile.setTrigger(new TimeTrigger());
    } else if (className == "impact") {
        projectile.triggerKind = ProjectileSpec::TRIGGER_IMPACT;
        // The flags must be read before makeImpactTrigger, which copies them. A collider the
        // element does not mention keeps its flag, so an amending element can switch off just one
        // of the four.
        for (const TiXmlElement* collider = element->FirstChildElement("collider"); collider;
             collider = collider->NextSiblingElement("collider")) {
            const std::string kind = getAttribute(collider, "class");
            bool* flag = kind == "terrain"         ? &projectile.terrainCollider
                         : kind == "static_object" ? &projectile.staticObjectCollider
                         : kind == "vehicle"       ? &projectile.vehicleCollider
                         : kind == "character"     ? &projectile.characterCollider
                                                   : nullptr;
            if (flag)
                queryBoolAttribute(collider, "enabled", *flag);
        }
        ImpactTrigger* trigger = makeImpactTrigger(projectile);
        projectile.setTrigger(trigger);
        // A second pass over the same colliders, because the faction comparisons are stored on the
        // trigger, which did not exist during the first. They start afresh with each new trigger,
        // while the flags persist on the projectile.
        for (const TiXmlElement* collider = element->FirstChildElement("collider"); collider;
             collider = collider->NextSiblingElement("collider")) {
            const std::string kind = getAttribute(collider, "class");
            if (kind == "vehicle")
                trigger->vehicleFactionCompare = readFactionCompare(collider, "faction_compare");
            else if (kind == "character")
                trigger->characterFactionCompare = readFactionCompare(collider, "faction_compare");
        }
    } else if (className == "remote_detonate") {
        projectile.triggerKind = ProjectileSpec::TRIGGER_REMOTE;
        projectile.setTrigger(new CharacterInputTrigger());
    }
    logVerbose("  trigger: " + std::to_string(projectile.triggerKind));
}

// Ogre lower-cases the text by default before comparing, so a name ending in ".XML" counts as
// well. The ending decides just whether the element amends the file; the root element decides how
// the file is read.
bool isListFile(const std::string& file) {
    return Ogre::StringUtil::endsWith(file, ".xml");
}

}  // namespace

// The flags are copied, so a later change to the projectile's colliders does not reach the
// trigger. The caller owns the result; readTrigger passes it on to setTrigger.
ImpactTrigger* makeImpactTrigger(const ProjectileSpec& projectile) {
    ImpactTrigger* trigger = new ImpactTrigger();
    trigger->terrainCollider = projectile.terrainCollider;
    trigger->staticObjectCollider = projectile.staticObjectCollider;
    trigger->vehicleCollider = projectile.vehicleCollider;
    trigger->characterCollider = projectile.characterCollider;
    return trigger;
}

void loadProjectileFile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon) {
    const std::string file = getAttribute(element, "file");
    if (file.empty()) {
        loadProjectileByClass(loader, element, weapon);
        return;
    }
    const std::string path = findResourcePath(file, ContentTables::getSessionResourceGroup());
    log("loading projectile in " + file + ", path=" + path);
    loadProjectilesElement(loader, path, weapon);
    if (isListFile(file))
        return;
    // The file has filled its record by now and the element is read over it, so the element's
    // attributes win: time_to_live 3 in the file and 5 on the element ends at 5. The record that
    // exists decides the kind, not the element's class, and a weapon that has both gets its bullet
    // amended.
    const bool hasBullet = weapon ? weapon->bullet != nullptr : loader->getCurrentBullet() != nullptr;
    const bool hasGrenade = weapon ? weapon->grenade != nullptr : loader->getCurrentGrenade() != nullptr;
    if (hasBullet)
        loadBulletProjectile(loader, element, weapon);
    else if (hasGrenade)
        loadGrenadeProjectile(loader, element, weapon);
}

void loadProjectilesElement(ProjectileLoader* loader, const std::string& path, WeaponSpec* weapon) {
    ContentFileGuard guard(path);
    TiXmlDocument document;
    loadContentDocument(document, path);
    if (const TiXmlElement* list = document.FirstChildElement("projectiles")) {
        for (const TiXmlElement* entry = list->FirstChildElement("projectile"); entry;
             entry = entry->NextSiblingElement("projectile")) {
            // An entry may name a file of its own, so lists can nest, with the same loader passed
            // down. With a weapon the entries share that weapon's records, and later entries are
            // read over earlier ones of their kind.
            loadProjectileFile(loader, entry, weapon);
            // Without a weapon every entry makes its own record.
            loader->setCurrentGrenade(nullptr);
            loader->setCurrentBullet(nullptr);
        }
    } else if (const TiXmlElement* single = document.FirstChildElement("projectile")) {
        // The root goes straight to its class reader, so a file attribute on it is not followed.
        // The current record stays set, which lets loadProjectileFile find it and amend it.
        loadProjectileByClass(loader, single, weapon);
    } else {
        log("CHECK: projectile element not found");
        fatalError();
    }
}

void loadProjectileByClass(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon) {
    const std::string className = getAttribute(element, "class");
    if (className == "bullet" || className == "0" || className == "line") {
        loadBulletProjectile(loader, element, weapon);
    } else if (className == "grenade" || className == "1" || className == "sphere" || className.empty()) {
        // An empty class lands here too, which makes the grenade the default kind.
        loadGrenadeProjectile(loader, element, weapon);
    } else {
        log("ERROR, unknown projectile class " + className);
        fatalError();
    }
}

void loadBulletProjectile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon) {
    logVerbose("loading bullet projectile");
    GameServices* game = loader->getGame();
    // A local copy, because chooseRecord changes its argument through a reference. It has to be
    // written back below, or an amending element would not find the record and would create a
    // second one.
    BulletSpec* current = loader->getCurrentBullet();
    BulletSpec* bullet = chooseRecord(current, weapon ? &weapon->bullet : nullptr, game->getContent().getBulletSpecs());
    loader->setCurrentBullet(current);
    game->readTranslatedText(element, "name", bullet->name);
    logVerbose("  name: " + bullet->name);
    loadProjectileCommon(loader, element, bullet->projectile, false);
    logVerbose("  index: " + std::to_string(bullet->getIndex()));
}

void loadGrenadeProjectile(ProjectileLoader* loader, const TiXmlElement* element, WeaponSpec* weapon) {
    logVerbose("loading grenade projectile, associated with weapon: " + (weapon ? weapon->name : std::string("n/a")));
    GameServices* game = loader->getGame();
    // Same copy and write-back as for the bullet. Grenades live in a list of their own, so their
    // indices are counted apart from those of bullets.
    GrenadeSpec* current = loader->getCurrentGrenade();
    GrenadeSpec* grenade =
        chooseRecord(current, weapon ? &weapon->grenade : nullptr, game->getContent().getProjectileSpecs());
    loader->setCurrentGrenade(current);

    readIntAttribute(element, "slot", grenade->slot);
    logVerbose("  slot: " + std::to_string(grenade->slot));
    readItemDropParameters(game, element, grenade->dropParameters);
    game->readTranslatedText(element, "name", grenade->name, &grenade->nameKey);
    logVerbose("  name: " + grenade->name);
    loadProjectileCommon(loader, element, grenade->projectile, true);

    // Needs the slot read above, since the predecessor is looked up among the grenades of the same
    // slot. Its commonness is offered to the stock reader as the earlier definition, or null when
    // there is none.
    const GrenadeSpec* previous =
        previousDefinitionItem(game->getContent().findProjectileSpecsBySlot(grenade->slot), grenade);
    readStockParameters(element->FirstChildElement("commonness"), grenade->commonness,
                        previous ? &previous->commonness : nullptr);
    readItemParameters(game, element, *grenade, ContentTables::getSessionResourceGroup());
    readKeyAttribute(element, grenade->key);
    // Comes after the key has been read, because the progress text names it.
    reportLoadingProgress(game ? game->application() : nullptr, "grenade, " + grenade->key, -1.0f);
    readTagList(element, grenade->tags);
    if (const TiXmlElement* throwable = element->FirstChildElement("throwable"))
        readThrowParameters(throwable, grenade->throwParameters);
    queryBoolAttribute(element, "can_be_disarmed", grenade->can_be_disarmed);
    queryBoolAttribute(element, "can_be_detected_by_driver", grenade->can_be_detected_by_driver);
    queryBoolAttribute(element, "can_be_detected_by_footmen", grenade->can_be_detected_by_footmen);
    logVerbose("  index: " + std::to_string(grenade->getIndex()));
}

// May run twice on one record, first for a file's definition and then for the element that names
// the file. The children tested for presence below therefore leave the earlier values alone when
// they are missing.
void loadProjectileCommon(ProjectileLoader* loader, const TiXmlElement* element, ProjectileSpec& projectile,
                          bool isGrenade) {
    GameServices* game = loader->getGame();
    // A trigger of class "time" can carry the same attribute and is read later, so it wins: 4 here
    // and 2 on the trigger gives 2. The value is logged after the trigger for that reason.
    readFloatAttribute(element, "time_to_live", projectile.time_to_live);

    if (const TiXmlElement* collision = element->FirstChildElement("collision")) {
        // A class other than these two keeps the present behaviour.
        const std::string className = getAttribute(collision, "class");
        if (className == "sticky")
            projectile.collision = 1;
        else if (className == "bounce")
            projectile.collision = 0;
    }

    if (const TiXmlElement* result = element->FirstChildElement("result")) {
        readBlastOrHitResult(result, projectile, isGrenade ? 1 : 0);
        // readBlastOrHitResult sets nothing for a class it does not handle, so a projectile still
        // without a result gets the remaining classes tried. That may yield null as well, and the
        // projectile then stays without one.
        if (!projectile.getResult()) {
            Result* other = nullptr;
            readOtherResult(result, other);
            projectile.setResult(other);
        }
    }

    if (const TiXmlElement* trigger = element->FirstChildElement("trigger"))
        readTrigger(trigger, projectile);
    logVerbose("  time_to_live: " + printed(projectile.time_to_live));

    if (const TiXmlElement* rotation = element->FirstChildElement("rotation")) {
        const std::string className = getAttribute(rotation, "class");
        // The test comes first so that an unknown class keeps the earlier rotation instead of
        // falling to 0.
        if (className == "random" || className == "motion") {
            projectile.rotation = className == "random" ? 1 : 0;
            logVerbose("  rotation: " + std::to_string(projectile.rotation));
        }
    }

    // Files give the pull as a positive number and the record stores it as a downward
    // acceleration: 10 becomes -10. Without the attribute the stored value stays, and the log
    // negates it again to show the file's form.
    float pulldown = 0.0f;
    if (readFloatAttribute(element, "pulldown_in_air", pulldown))
        projectile.pulldown_in_air = -pulldown;
    logVerbose("  pulldown_in_air: " + printed(-projectile.pulldown_in_air));

    readModel(element->FirstChildElement("model"), projectile.meshName, projectile.textureName, projectile.textureRect,
              ContentTables::getSessionResourceGroup());

    if (const TiXmlElement* sound = element->FirstChildElement("sound"))
        readResultSounds(&game->getContent(), sound, projectile.sounds, game->getAuralManager());

    Visual::EffectSystemInterface* effectSystem = game->getEffectSystem();
    for (const TiXmlElement* effect = element->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
        const std::string className = getAttribute(effect, "class");
        // Effects of class "result" go to the table of impact effects and those of class
        // "activated" to a separate list; other classes are ignored.
        if (className == "result") {
            readTerrainSplat(&game->getContent(), effect, projectile.resultEffects, effectSystem);
        } else if (className == "activated") {
            projectile.activatedEffects.add(readEffectEntry(effect, effectSystem));
        }
    }

    if (const TiXmlElement* trail = element->FirstChildElement("trail")) {
        readFloatAttribute(trail, "probability", projectile.trailProbability);
        // The word stands in when the trail names no key. An explicitly empty key gives the id -1,
        // as does running without a visual manager.
        std::string key = "default";
        queryStringAttribute(trail, "key", key);
        Visual::ManagerInterface* visuals = game->getVisualManager();
        projectile.trailId = key.empty() || !visuals ? -1 : visuals->particleEffectIndex(key);
        logVerbose("  trail probability: " + printed(projectile.trailProbability));
    }
}
