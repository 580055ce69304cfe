/*
 * Restores a battle from a save folder, or reads just its header for display or selection.
 * loadGame resets the game, checks the document, then rebuilds the battle in steps: persons,
 * bases, general state, the local user, faction and match settings, metagame, statistics and
 * vehicles. Later steps rely on earlier ones, as persons need a world block before they are placed
 * and HUD, sound and commander AI are told once the data is in. A bad element is normally logged
 * and skipped, while a missing document or required section ends the load.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/AppData.h"
#include "app/Application.h"
#include "app/commands/Command.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/CommanderAi.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/SaveGameHeader.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "metagame/MetaGameInterface.h"
#include "progression/ProfileManager.h"
#include "soldiers/Person.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>

// Reading a saved battle. The server never writes save games; it resumes
// those another program wrote, so every element is checked as outside
// input before the battle takes it.

namespace {

// Loading this save does not load the user's profile, though his person is still looked up.
const char* const DEFAULT_SAVE = "_default.save";
// Versions at which the format changed.
const int32_t SAVE_VERSION_RANK_AS_XP = 50;
// This and the next version are the last ones without the feature: game_over and the vehicles
// section are read only from higher versions.
const int32_t SAVE_VERSION_GAME_OVER = 58;
const int32_t SAVE_VERSION_VEHICLES = 60;
// Saves up to and including this version may have a win timer without a running flag.
const int32_t SAVE_VERSION_TIMER_FLAG = 115;
// The loader follows these children of the root without testing them for null, so a section must
// be listed here before it is used that way.
const char* const REQUIRED_ELEMENTS[] = {"soldiers", "bases", "general", "factions", "match"};

// A save name is a folder name within the savegames folder.
bool isRefusedSaveName(const std::string& name) {
    // Single dots inside a name are fine, as in "a.save", but "a..save" and ".save" are refused.
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
           name.find("..") != std::string::npos || (!name.empty() && name[0] == '.');
}

bool refuseSaveName(const std::string& name) {
    if (!isRefusedSaveName(name))
        return false;
    log("WARNING, load game, refusing save name " + name);
    return true;
}

// A virtual character for the person at a random land position of its block.
void placeVirtually(Game* game, Person* person) {
    // The person must already have a world block, since it is used untested. Persons without one
    // are removed while loading for this reason.
    WorldBlock* block = person->getWorldBlock();
    VirtualCharacter* character = new VirtualCharacter();
    character->bind(&game->getBlockGrid(), game);
    character->setPerson(person);
    character->setPosition(block->getRandomLandPosition());
    // The block receives the raw pointer; nothing here keeps or frees it afterwards.
    block->addVirtualCharacter(character);
}

int32_t findVehicleSpecIndex(const std::vector<VehicleSpec*>& specs, const std::string& key) {
    // Without this test an empty key would match a specification whose own key is empty.
    if (key.empty())
        return -1;
    for (size_t i = 0; i < specs.size(); ++i) {
        if (specs[i] && specs[i]->key == key)
            return int32_t(i);
    }
    return -1;
}

// A turret weapon of a vehicle in play carries the sync uid.
bool isTurretSyncUid(const std::vector<Vehicle*>& vehicles, int32_t uid) {
    for (const Vehicle* vehicle : vehicles) {
        for (int32_t turret = 0; turret < int32_t(vehicle->getTurrets().size()); ++turret) {
            const Weapon* weapon = vehicle->getTurretWeapon(turret);
            if (weapon && weapon->getId() == uid)
                return true;
        }
    }
    return false;
}

bool hasRequiredElements(const TiXmlElement* root, int32_t version, const std::string& path) {
    std::vector<const char*> required(std::begin(REQUIRED_ELEMENTS), std::end(REQUIRED_ELEMENTS));
    // This bound must stay the same as the one in loadGame, which opens the vehicles section
    // untested for these versions.
    if (version > SAVE_VERSION_VEHICLES)
        required.push_back("vehicles");
    for (const char* name : required) {
        if (!root->FirstChildElement(name)) {
            log("WARNING, load game, " + path + " element " + name + " not found");
            return false;
        }
    }
    return true;
}

// Persons without a world block are dropped.
void loadSavedPersons(Game& game, const TiXmlElement* soldiers) {
    for (const TiXmlElement* element = soldiers->FirstChildElement("person"); element;
         element = element->NextSiblingElement("person")) {
        // The person has to exist in the registry before its XML can be read, so a rejected one is
        // deleted again. The loop walks the XML, not the registry, and is not disturbed by that.
        Person* person = game.getRegistry().createPerson();
        person->loadXml(element, false);
        if (!person->getWorldBlock()) {
            log("WARNING, load game, person " + person->getName() + " without world block skipped");
            game.getRegistry().deletePerson(person);
        }
    }
}

// A faction element without an id follows the one before it.
void readSavedFactionSettings(Game& game, const TiXmlElement* factions) {
    int32_t factionId = -1;
    for (const TiXmlElement* element = factions->FirstChildElement("faction"); element;
         element = element->NextSiblingElement("faction")) {
        // A missing attribute leaves the counted value standing. Three elements with no id, id 5
        // and no id become factions 0, 5 and 6.
        ++factionId;
        readIntAttribute(element, "id", factionId);
        if (Faction* faction = game.getRegistry().getFaction(factionId))
            faction->readSettings(element);
        else
            log("WARNING, load game, faction " + std::to_string(factionId) + " not in the map, skipped");
    }
}

void resumeSavedMetagame(Game& game, const TiXmlElement* root, const std::string& folder) {
    if (const TiXmlElement* metagame = root->FirstChildElement("metagame")) {
        log("metagame tag found");
        std::string mode = "campaign";
        queryStringAttribute(metagame, "mode", mode);
        const std::string script = getAttribute(metagame, "script");
        const std::string package = getAttribute(metagame, "package");
        // Both paths must stay contained, or no script is resumed at all. The fallback below does
        // not apply then, as it is only for saves without a metagame element.
        if (isContainedPath(script) && isContainedPath(package))
            game.resumeMetagame(mode, script, package);
        else
            log("WARNING, load game, metagame script refused");
    } else {
        log("metagame tag not found");
        if (fileExists(folder + "metagame_invasion.xml")) {
            log("WARNING, metagame tag was not found in save, but metagame_invasion.xml exists; will start script "
                "as a failsafe mechanism now");
            game.resumeMetagame("campaign", "start_campaign.as", "media/packages/vanilla");
        }
    }
}

}  // namespace

// On a refused name or an unreadable file the caller's header keeps the values it came with, and
// only the log tells of the failure.
void Game::readSaveGameHeader(const std::string& saveName, SaveGameHeader& header) {
    if (refuseSaveName(saveName))
        return;
    std::string path = application()->appData()->savegamesFolder() + saveName + "/" + AppData::SAVE_GAME_FILE;
    TiXmlDocument document;
    const TiXmlElement* root = loadDocument(document, path) ? document.FirstChildElement("savegame") : nullptr;
    if (!root) {
        log("WARNING, load game, " + path + " load failed");
        return;
    }
    header.read(root->FirstChildElement("header"));
}

void Game::loadGame(const std::string& saveName) {
    // The reset comes before any check, so a load that stops early leaves a reset game behind, not
    // the former battle.
    reset();
    commanderMessageLevel = 1.0f;
    if (application())
        application()->setGameKind(Application::GAME_KIND_QUICK_MATCH);
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->sendUserQuitEvent(true);
    if (refuseSaveName(saveName))
        return;

    AppData* appData = application() ? application()->appData() : nullptr;
    const std::string folder = (appData ? appData->savegamesFolder() : std::string()) + saveName + "/";
    const std::string path = folder + AppData::SAVE_GAME_FILE;
    log("loading game, file=" + path);
    TiXmlDocument document;
    if (!loadDocument(document, path)) {
        log("WARNING, load game, " + path + " load failed");
        return;
    }
    const TiXmlElement* root = document.FirstChildElement("savegame");
    if (!root) {
        log("WARNING, load game, " + path + " root element not found");
        return;
    }
    int32_t version = 0;
    readIntAttribute(root, "version", version);
    // Nothing of the save has entered the game up to here. Past this point the required sections
    // are known to exist and are opened without further tests.
    if (!hasRequiredElements(root, version, path))
        return;
    saveGameVersion = version;

    loadSavedPersons(*this, root->FirstChildElement("soldiers"));
    for (const TiXmlElement* element = root->FirstChildElement("bases")->FirstChildElement("base"); element;
         element = element->NextSiblingElement("base")) {
        // A base without an id is taken as base 0.
        int32_t id = 0;
        readIntAttribute(element, "id", id);
        GovernArea* base = id >= 0 && size_t(id) < objectRegistry->getGovernAreas().size()
                               ? objectRegistry->getGovernAreas()[size_t(id)]
                               : nullptr;
        if (!base) {
            log("WARNING, load game, base " + std::to_string(id) + " not in the map, skipped");
            continue;
        }
        int32_t owner = -1;
        // An owner of -1 is accepted as no owner. Any other value must name a faction of this map,
        // and this is checked before the base reads its element because the base would otherwise
        // take the bad id.
        if (readIntAttribute(element, "owner_id", owner) && owner != -1 && !objectRegistry->getFaction(owner)) {
            log("WARNING, load game, base " + std::to_string(id) + " owner " + std::to_string(owner) +
                " names no faction, skipped");
            continue;
        }
        base->readXml(element);
    }
    const TiXmlElement* general = root->FirstChildElement("general");
    // Attributes missing from the file leave these members as they were after the reset.
    readFloatAttribute(general, "day_phase", dayAngle);
    readIntAttribute(general, "game_winner", winnerFactionId);
    readFloatAttribute(general, "game_win_timer", winTimer);
    if (version > SAVE_VERSION_GAME_OVER)
        queryBoolAttribute(general, "game_over", gameOver);
    queryBoolAttribute(general, "game_win_timer_running", winTimerRunning);
    // The old saves imply the flag: a version 115 save with 30 left on the timer resumes it, while
    // version 116 goes by the stored flag alone.
    if (version <= SAVE_VERSION_TIMER_FLAG && winTimer > 0.0f)
        winTimerRunning = true;
    queryBoolAttribute(general, "campaign_complete", campaignComplete);
    queryStringAttribute(general, "campaign_completion_key", campaignCompletionKey);

    // This must run before the local user's person is created below, which is placed on its own;
    // otherwise he would be placed twice.
    for (Person* person : objectRegistry->getPersons())
        placeVirtually(this, person);
    if (noSimulation)
        activateBlocksAround(nullptr, nullptr);

    if (!userInitData.empty())
        userInitData[0].setActive(true);
    if (visualManager)
        visualManager->localPlayerCreated();
    saveGameName = saveName;
    if (appData)
        log("profiles at " + appData->profilesFolder());

    float initialUserRank = 0.0f;
    readFloatAttribute(root, "initial_user_rank", initialUserRank);
    if (!userInitData.empty()) {
        readIntAttribute(root, "initial_user_faction", userInitData[0].faction_id);
        userInitData[0].name = getAttribute(root, "local_username");
    }
    const std::string username = userInitData.empty() ? std::string() : userInitData[0].name;
    log("username: " + username);
    if (saveName != DEFAULT_SAVE && profileManager)
        profileManager->loadProfile(ProfileKey(username, 0));

    // loadPerson needs an object to fill, so it is created first and deleted if no usable user
    // comes out of it. A loaded person without a world block also fails, since placeVirtually
    // could not place him.
    Person* user = objectRegistry->createPerson();
    if (profileManager && profileManager->loadPerson(ProfileKey(username, 0), user) && user->getWorldBlock()) {
        placeVirtually(this, user);
        finalizeUserCharacter(user, 0);
    } else {
        // The battle can go on without the local soldier.
        log("CHECK: load game, no user player");
        objectRegistry->deletePerson(user);
    }

    readSavedFactionSettings(*this, root->FirstChildElement("factions"));
    // Emptied so that no faction entries of the previous match can remain beside the saved ones.
    matchSettings.factions.clear();
    MatchSettings::readXml(*root->FirstChildElement("match"), matchSettings, this);
    // Applies to this one version exactly, not to older ones; it runs after the match settings are
    // read so that they cannot overwrite it.
    if (version == SAVE_VERSION_RANK_AS_XP)
        matchSettings.initial_xp = initialUserRank;

    resumeSavedMetagame(*this, root, folder);
    copyMetaGameNames();

    // Statistics carry no id here: the first element goes to the first entry, and so on. Surplus
    // elements are ignored and entries without an element stay as they are.
    size_t statsIndex = 0;
    for (const TiXmlElement* element = root->FirstChildElement("faction_stats");
         element && statsIndex < factionStats.size(); element = element->NextSiblingElement("faction_stats"))
        factionStats[statsIndex++].readXml(element, version);

    if (version > SAVE_VERSION_VEHICLES) {
        for (const TiXmlElement* element = root->FirstChildElement("vehicles")->FirstChildElement("vehicle");
             element; element = element->NextSiblingElement("vehicle"))
            loadSavedVehicle(element);
    }

    if (hud)
        hud->setFactionColour(getFactionColour(getPlayerFactionId()));
    if (auralManager)
        auralManager->dayTimeChanged(dayAngle, dayAngle, true);
    // The position in the settings list serves as the faction id; positions without a faction in
    // the registry are passed over.
    for (size_t i = 0; i < matchSettings.factions.size(); ++i) {
        if (Faction* faction = objectRegistry->getFaction(int32_t(i))) {
            faction->setAiAccuracy(matchSettings.factions[i].ai_accuracy);
            faction->setDisableEnemySpawnpointsOffset(
                matchSettings.factions[i].disable_enemy_spawnpoints_soldier_count_offset);
        }
    }
    // Commanders are told only now, when bases, settings and vehicles have been restored.
    if (objectRegistry->getAiSystem()) {
        for (CommanderAi* commander : objectRegistry->getAiSystem()->getCommanderAis())
            commander->onGameLoaded();
    }
    if (hud)
        hud->refresh();
    if (visualManager)
        visualManager->gameLoaded();
    if (auralManager)
        auralManager->dayTimeChanged(dayAngle, dayAngle, true);
}

// Works in two stages: first it settles the specification, spawn point and ids, then it spawns the
// vehicle and lets it read the rest of its state. Nothing is spawned unless the first stage
// succeeds.
void Game::loadSavedVehicle(const TiXmlElement* element) {
    const std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->getVehicleSpawnPoints();
    bool broken = false;
    float removeTimer = -1.0f;
    int32_t owner = -1;
    queryBoolAttribute(element, "broken", broken);
    readFloatAttribute(element, "remove_timer", removeTimer);
    readIntAttribute(element, "owner_id", owner);
    // A wreck is restored only if it still has a removal time: broken with 12 left comes back,
    // broken with -1 does not.
    if (broken && removeTimer < 0.0f)
        return;
    const std::string key = getAttribute(element, "specification_key");
    // Matching by key rather than by a stored index keeps the save usable when the order of the
    // specifications changes.
    const int32_t specIndex = findVehicleSpecIndex(contentTables->getVehicleSpecs(), key);
    if (specIndex < 0) {
        log("WARNING, loading vehicle, can't find specification index for key " + key);
        return;
    }
    Ogre::Vector3 position(512.0f, 0.0f, 512.0f);
    readVector3Attribute(element, "position", position);
    int32_t pointIndex = -1;
    readIntAttribute(element, "spawn_point_bind", pointIndex);
    std::string pointName;
    // The name takes precedence over the number. With bind 3 and a key found at position 5, point
    // 5 is used; if the key is not found, 3 stands.
    if (queryStringAttribute(element, "spawn_point_bind_key", pointName)) {
        for (size_t i = 0; i < vehicleSpawnPoints.size(); ++i) {
            if (vehicleSpawnPoints[i].name == pointName) {
                pointIndex = int32_t(i);
                break;
            }
        }
    }
    // A negative index means no spawn point, and the vehicle is spawned without these checks.
    if (pointIndex >= 0) {
        bool usable = true;
        if (size_t(pointIndex) >= vehicleSpawnPoints.size()) {
            log("WARNING, loading vehicle, spawn point bind out of range, " + std::to_string(pointIndex));
            usable = false;
        } else {
            const std::vector<int32_t>& offered = vehicleSpawnPoints[size_t(pointIndex)].ids;
            // The point must still offer this type of vehicle, as the map's list may differ from
            // the one in use at saving.
            if (std::find(offered.begin(), offered.end(), specIndex) == offered.end()) {
                log("WARNING, loading vehicle, spawn point type not matching");
                usable = false;
            }
        }
        // The vehicle itself is given up, but the results of its specification are still applied
        // for the owner.
        if (!usable) {
            applyVehicleSpecResults(specIndex, owner);
            return;
        }
    }
    bool dynamic = false;
    int32_t id = -1;
    int32_t weaponSyncUid = -1;
    queryBoolAttribute(element, "dynamic", dynamic);
    readIntAttribute(element, "id", id);
    readIntAttribute(element, "weapon_sync_uid", weaponSyncUid);
    // Ids past the range are numbered afresh: the counters must not be moved
    // to the end of their range.
    if (id > LARGEST_SYNC_ID) {
        log("WARNING, loading vehicle, id out of range, " + std::to_string(id));
        id = -1;
    }
    if (weaponSyncUid > LARGEST_SYNC_ID) {
        log("WARNING, loading vehicle, weapon sync uid out of range, " + std::to_string(weaponSyncUid));
        weaponSyncUid = -1;
    }
    // Takes the next free id upwards: with 7 and 8 in use, a saved 7 becomes 9. A negative id
    // skips the search and is passed on as it is.
    if (id >= 0) {
        while (objectRegistry->findVehicle(id) && id < INT32_MAX)
            ++id;
    }
    if (weaponSyncUid >= 0) {
        // The vehicle's turrets take consecutive uids from the first: none
        // of them may be a loose weapon's or another turret's.
        const int32_t turrets =
            std::max(int32_t(contentTables->getVehicleSpecs()[size_t(specIndex)]->turrets.size()), 1);
        // Tests the whole run of uids, not just the first. With three turrets and only uid 12 in
        // use, starts 10, 11 and 12 all fail and 13 is chosen, covering 13 to 15.
        auto taken = [&](int32_t first) {
            for (int32_t uid = first; uid < first + turrets; ++uid) {
                if (objectRegistry->findWeaponBySyncUid(uid) || isTurretSyncUid(objectRegistry->getVehicles(), uid))
                    return true;
            }
            return false;
        };
        // The limit is tested before the search, so that first + turrets inside the lambda cannot
        // overflow.
        while (weaponSyncUid < INT32_MAX - turrets && taken(weaponSyncUid))
            ++weaponSyncUid;
    }
    Vehicle* vehicle = spawnVehicle(specIndex, position, pointIndex, owner, dynamic, id, weaponSyncUid, true);
    if (!vehicle)
        return;
    // The saved state needs the spawned vehicle to read into, so it comes after the spawn and
    // before the vehicle is bound to its point.
    vehicle->readSaveElement(element);
    bindVehicleToSpawnPoint(pointIndex, vehicle, true);
}
