/*
 * Turns a set of match rules into a running match and clears the previous one. The start paths
 * lead into startMatch, which copies what it still needs, calls reset to empty the world and the
 * per-machine lists, then stores the new rules and rebuilds from them. Bases are divided first,
 * soldiers are created next, and then each is placed at a base its faction owns, so these steps
 * depend on their order. Player characters, day phase, faction AI values and init commands follow
 * once the world is populated.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/AppData.h"
#include "app/Application.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/XmlUtil.h"
#include "factions/CommanderAi.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "metagame/MetaGameInterface.h"
#include "progression/ProfileManager.h"
#include "soldiers/Bullet.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreString.h>
#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <algorithm>
#include <ctime>

// Starting, restarting and emptying the match. The rules that run during a
// match (capacity, reinforcements, victory) live beside this file.

namespace {

// Doubles as a marker: startMatch compares the chosen name with this one to decide whether to load
// the local player's profile.
const char* const DEFAULT_SAVE_NAME = "_default.save";
// A fixed seed gives each default start the same random sequence, while other starts are seeded
// from the clock.
const uint32_t DEFAULT_SAVE_SEED = 1021;
// Persons at the start of a match: this share of the capacity.
const float INITIAL_CAPACITY_SHARE = 0.8f;
const float MATCH_START_MESSAGE_SUPPRESSION = 0.1f;
// Persistency "match" clears the stored profiles at every match start.
const int32_t PERSISTENCY_MATCH = 0;
// Multiplied by the number of govern areas for the initial match, so 10 areas give 130 soldiers.
const int32_t BASE_SOLDIERS_PER_BASE = 13;

// Keeps a grid index off the outermost rows and columns: with a count of 10, 0 becomes 1 and 9
// becomes 8. The lower bound is applied last, so a count below 3 yields 1 whatever the value.
int32_t clampToInner(int32_t value, int32_t count) {
    return std::max(1, std::min(value, count - 2));
}

}  // namespace

// The local player's entry is copied because startMatch takes it by reference and reset overwrites
// userInitData on the way. The empty save name makes startMatch ask for the next battle name.
void Game::restartMatch(const MatchSettings& settings) {
    UserInitData user = userInitData.empty() ? UserInitData() : userInitData[0];
    startMatch(settings, user, false, std::string(), true);
}

void Game::startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                      const std::string& saveName, bool runInitCommands) {
    // The record may be the game's own (a restart with the current rules),
    // which the reset below clears.
    const MatchSettings requested = settings;
    setPaused(false);

    // Stays empty unless this machine hosts, so the loop that brings the clients back has nothing
    // to do in other modes.
    std::vector<UserInitData> users;
    if (networkHost) {
        log("restarting server at match start");
        if (hud)
            hud->addMessage("Restarting server", -1.0f, 0, Ogre::ColourValue::White);
        // A value of -1 leaves the choice to the server's persistency setting, 0 keeps the
        // profiles and anything else clears them. Profiles that are kept are saved here, before
        // reset replaces the user data and statistics.
        const int32_t mode = requested.clear_profiles_at_start;
        const bool clear = mode == -1 ? serverSettings.persistency == PERSISTENCY_MATCH : mode != 0;
        if (clear)
            clearUserProfiles();
        else
            saveUserProfiles();
        // Reset shrinks userInitData to one entry, so the clients' entries must be copied now to
        // be restored later. Slot 0 takes the player passed in, which may differ from the stored
        // one.
        users = userInitData;
        if (!users.empty())
            users[0] = localPlayer;
    }

    reset();

    // Settings and factions are paired by index from here on, so both lists need the same length.
    if (objectRegistry->getFactions().size() != requested.factions.size()) {
        log("ERROR, match settings faction count mismatch, " + std::to_string(objectRegistry->getFactions().size()) +
            " loaded in game, match has " + std::to_string(requested.factions.size()));
        fatalError();
    }
    messageSuppressionTimer = MATCH_START_MESSAGE_SUPPRESSION;
    for (int32_t i = 0; i < int32_t(objectRegistry->getFactions().size()); ++i) {
        const Faction* faction = objectRegistry->getFaction(i);
        const Ogre::ColourValue colour = faction ? faction->getColour() : Ogre::ColourValue::White;
        log("1: ");
        log("ColourValue(" + Ogre::StringConverter::toString(colour.r) + ", " +
            Ogre::StringConverter::toString(colour.g) + ", " + Ogre::StringConverter::toString(colour.b) + ", 1)");
        log(", " + (faction ? faction->getName() : std::string()));
    }

    // Must come after reset, which puts default rules here, and before the soldiers are created,
    // since their number is read from this record.
    matchSettings = requested;
    logVerbose("start new match");
    for (const std::string& line : describeMatchSettings(matchSettings))
        logVerbose(line);

    AppData* appData = application() ? application()->appData() : nullptr;
    // An explicit name wins, so "alpha" becomes "alpha.save". Without one, the next battle name is
    // used, and if that is empty or there is no app data, the default name remains and the later
    // checks treat the match as a default save.
    std::string name = DEFAULT_SAVE_NAME;
    if (!useDefaultSave) {
        if (visualManager)
            visualManager->gameStateChanged();
        if (!saveName.empty())
            name = saveName + ".save";
        else if (appData) {
            const std::string next = appData->nextSaveName("battle");
            if (!next.empty())
                name = next;
        }
    }
    if (appData) {
        appData->makeSavegameFolder(name);
        log("profiles at " + appData->profilesFolder());
    }
    saveGameName = name;
    log("savename " + name);

    if (matchSettings.clear_profiles_at_start == 1)
        clearUserProfiles();
    // Reset left an inactive entry for this machine, so the player is registered again before the
    // respawn below.
    setUserInitData(getLocalMachineId(), localPlayer);
    seedRandom(useDefaultSave ? DEFAULT_SAVE_SEED : uint32_t(std::time(nullptr)));

    // Placement looks bases up by owner and walks the list of persons, so the bases have to be
    // divided and the persons created beforehand. The random generator is seeded ahead of all
    // three.
    divideBases();
    createInitialPersons();
    placePersonsAtBases();
    // Without the virtual simulation no player is needed to make the
    // soldiers real: every block is active from the start.
    if (noSimulation)
        activateBlocksAround(nullptr, nullptr);

    if (saveGameName != DEFAULT_SAVE_NAME && localPlayer.isActive() && profileManager) {
        log("starting game, attempt to load profile for player 0 from disk");
        profileManager->loadProfile(ProfileKey(localPlayer.name, 0));
    }
    const Ogre::Vector3 noPosition(-1.0f, -1.0f, -1.0f);
    if (localPlayer.isActive())
        respawnUserCharacter(0, noPosition, saveGameName != DEFAULT_SAVE_NAME);
    if (networkHost) {
        messageSuppressionTimer = -1.0f;
        showHudMessage("Syncing clients");
        // Starts at 1 because machine 0 is the local player, handled above. Inactive entries are
        // registered too but get no character, which keeps each machine's id equal to its index.
        for (size_t id = 1; id < users.size(); ++id) {
            setUserInitData(int32_t(id), users[id]);
            if (users[id].isActive())
                respawnUserCharacter(int32_t(id), noPosition, false);
        }
        showHudMessage("Server restarted");
    }

    const float previousAngle = dayAngle;
    dayAngle = startingDayPhase;
    if (auralManager)
        auralManager->dayTimeChanged(previousAngle, dayAngle, true);
    // Applied after reset, because reset also resets every faction.
    for (size_t i = 0; i < requested.factions.size(); ++i) {
        if (Faction* faction = objectRegistry->getFaction(int32_t(i))) {
            faction->setAiAccuracy(requested.factions[i].ai_accuracy);
            faction->setDisableEnemySpawnpointsOffset(
                requested.factions[i].disable_enemy_spawnpoints_soldier_count_offset);
        }
    }
    if (hud) {
        hud->setFactionColour(getFactionColour(localPlayer.faction_id));
        hud->refresh();
    }
    reinforcementLongTimer = 0.0f;
    registerInServerList();
    if (!slaveMode)
        checkWinConditions();

    if (runInitCommands) {
        TiXmlDocument document;
        // The commands element points into the document, so the document has to live until
        // startQuickMatch returns. If the file or the element is absent, startQuickMatch still
        // runs, with a null pointer.
        const std::string path = findSessionResource("init_match.xml");
        const TiXmlElement* commands = nullptr;
        if (!path.empty() && loadDocument(document, path))
            commands = document.FirstChildElement("commands");
        if (!commands)
            logVerbose("init_match.xml not found at " + path);
        startQuickMatch(commands);
    }

    copyMetaGameNames();
    if (visualManager)
        visualManager->gameLoaded();
    // Commanders are told last, when soldiers, bases and init commands are already in place.
    if (objectRegistry->getAiSystem()) {
        for (CommanderAi* commander : objectRegistry->getAiSystem()->getCommanderAis())
            commander->onMatchStart();
    }
    log("new game created");
    if (!useDefaultSave && auralManager)
        auralManager->dayTimeChanged(dayAngle, dayAngle, true);
}

// Creates persons in the registry only; they have no place in the world until placePersonsAtBases
// gives each a virtual character or deletes it.
void Game::createInitialPersons() {
    for (int32_t i = 0; i < int32_t(objectRegistry->getFactions().size()); ++i) {
        // The second test also guards the index into the settings list used below.
        if (hasZeroCapacity(i) || size_t(i) >= matchSettings.factions.size())
            continue;
        const Faction* faction = objectRegistry->getFaction(i);
        if (!faction)
            continue;
        // The share is truncated before the extra is added: a capacity of 33 gives 26.4, so 26,
        // and an over capacity of 5 makes it 31. A negative total creates nobody.
        const int32_t count = int32_t(float(getSoldierCapacity(i)) * INITIAL_CAPACITY_SHARE) +
                              matchSettings.factions[size_t(i)].initial_over_capacity;
        for (int32_t n = 0; n < count; ++n) {
            // A faction without soldier groups has nobody to field.
            SoldierGroup* group = faction->pickSoldierGroup();
            if (!group)
                break;
            Person* person = objectRegistry->createPerson();
            person->setFactionId(i);
            person->setSoldierGroup(group->getId());
            person->setAuthority(group->getXpDistribution().pick());
            person->setJobPoints(group->getRpDistribution().pick());
            person->setName(group->pickRandomName());
            // Equipping receives nothing but the person, so faction, group and authority are set
            // first.
            equipPerson(person);
            addBackpackItem(person);
        }
    }
}

// Picks a random owned base for each person, then a block at or next to it, and puts a virtual
// character there. Persons whose faction has no usable base are deleted.
void Game::placePersonsAtBases() {
    std::vector<int32_t> warned;
    for (size_t i = 0; i < objectRegistry->getPersons().size();) {
        Person* person = objectRegistry->getPersons()[i];
        const int32_t factionId = person->getFactionId();
        const std::vector<GovernArea*> bases = getBasesOwnedBy(factionId);
        GovernArea* base = bases.empty() ? nullptr : bases[size_t(randomInt()) % bases.size()];
        WorldBlock* baseBlock = base ? base->getWorldBlock() : nullptr;
        if (!baseBlock) {
            // A faction that got no base has nowhere to stand.
            if (std::find(warned.begin(), warned.end(), factionId) == warned.end()) {
                log("WARNING, no base for the soldiers of faction " + std::to_string(factionId) +
                    ", removing them");
                warned.push_back(factionId);
            }
            objectRegistry->deletePerson(person);
            // The index is not advanced, because deletion shortens the list and another person may
            // now stand at this position.
            continue;
        }
        int32_t column = 0;
        int32_t row = 0;
        baseBlock->getGridIndex(column, row);
        // Gives a step of -1, 0 or 1 from a non-negative draw; 5, for example, leaves 2 and
        // becomes 1. This spreads soldiers over the blocks around the base.
        const int32_t columnOffset = randomInt() % 3 - 1;
        const int32_t rowOffset = randomInt() % 3 - 1;
        WorldBlock* block = blockGrid->getBlock(clampToInner(column + columnOffset, blockGrid->getColumnCount()),
                                                clampToInner(row + rowOffset, blockGrid->getRowCount()));
        // A neighbouring block counts only if it lies in an area of the same faction, so nobody
        // starts on foreign ground. Otherwise the base's own position is used, again clamped to
        // the inner grid, with the unclamped base block as last resort.
        if (!block || !block->getGovernArea() || block->getGovernArea()->getOwnerId() != factionId)
            block = blockGrid->getBlock(clampToInner(column, blockGrid->getColumnCount()),
                                        clampToInner(row, blockGrid->getRowCount()));
        if (!block)
            block = baseBlock;
        VirtualCharacter* character = new VirtualCharacter();
        character->bind(blockGrid.get(), this);
        character->setPerson(person);
        character->setPosition(block->getRandomLandPosition());
        block->addVirtualCharacter(character);
        ++i;
    }
}

// Builds the rules for the first match after loading, from built-in defaults and init_match.xml,
// and starts it under the default save name with an inactive local player.
void Game::startInitialMatch() {
    MatchSettings settings;
    const int32_t factionCount = int32_t(objectRegistry->getFactions().size());
    // A campaign starts with no soldiers or vehicles and skips the init commands. It still needs
    // one settings entry per faction to pass the count check in startMatch.
    if (application() && application()->gameKind() == Application::GAME_KIND_CAMPAIGN) {
        settings.max_soldiers = 0;
        settings.vehicles = false;
        settings.factions.assign(size_t(factionCount), FactionMatchSettings());
        startMatch(settings, UserInitData(false), true, std::string(), false);
        return;
    }
    // Set before the file is read, so that a start_game command is applied on top of these
    // defaults.
    settings.initial_xp = 0.4f;
    settings.initial_rp = 400.0f;
    settings.max_soldiers = BASE_SOLDIERS_PER_BASE * int32_t(objectRegistry->getGovernAreas().size());
    bool hadStartGame = false;
    const std::string path = findSessionResource("init_match.xml");
    TiXmlDocument document;
    if (!path.empty() && loadDocument(document, path)) {
        if (const TiXmlElement* commands = document.FirstChildElement("commands")) {
            for (const TiXmlElement* command = commands->FirstChildElement("command"); command;
                 command = command->NextSiblingElement("command")) {
                if (getAttribute(command, "class") == "start_game") {
                    MatchSettings::readXml(*command, settings, this);
                    hadStartGame = true;
                    // Only the first start_game command supplies the rules; later ones are ignored
                    // here.
                    break;
                }
            }
        }
    } else {
        logVerbose("init_match.xml not found at " + path);
    }
    // Trimming here and padding below make the list match the loaded factions, as startMatch
    // demands. With 4 factions and 2 listed, entries 2 and 3 are added.
    if (int32_t(settings.factions.size()) > factionCount)
        settings.factions.resize(size_t(factionCount));
    const int32_t listed = int32_t(settings.factions.size());
    for (int32_t i = listed; i < factionCount; ++i) {
        if (hadStartGame)
            logVerbose("WARNING, factions in game " + std::to_string(factionCount) + ", init_match.xml only had " +
                       std::to_string(listed) + ", adding a default now");
        FactionMatchSettings added;
        const Faction* faction = objectRegistry->getFaction(i);
        std::string secondName = faction ? faction->getSecondName() : std::string();
        Ogre::StringUtil::toLowerCase(secondName);
        // The name was lowered first, so the comparison ignores case. A zero multiplier keeps an
        // unlisted neutral faction from fielding soldiers.
        if (secondName == "neutral")
            added.capacity_multiplier = 0.0f;
        settings.factions.push_back(added);
    }
    // Comes after the file is read, so the argument overrides whatever the file set.
    if (application() && application()->hasArgument("no_ai")) {
        settings.max_soldiers = -1;
        settings.player_ai_compensation = 0.0f;
        settings.player_ai_reduction = 0.0f;
    }
    startMatch(settings, UserInitData(false), true, std::string(), true);
}

void Game::resetForFullSync() {
    reset();
}

// Empties the world but keeps its fixed parts, such as blocks, bases, factions and static objects,
// which are reset in place. Things that refer to others go first: fighter AIs before characters,
// and blocks before persons.
void Game::reset() {
    log("game reset");
    if (objectRegistry->getAiSystem())
        objectRegistry->getAiSystem()->deleteFighterAis();
    // Relies on removeCharacter shortening the list; the loop ends only when it is empty.
    while (!objectRegistry->getCharacters().empty())
        removeCharacter(objectRegistry->getCharacters().back());
    if (getPlayerCharacter()) {
        if (inputHandler)
            inputHandler->setControlled(nullptr, nullptr);
        if (visualManager)
            visualManager->setPlayerCharacter(nullptr, false);
    }
    userPositions.clear();
    if (hud)
        hud->reset();
    updateCharacterBlocks();

    // Virtual characters in the blocks point to persons, so the blocks are reset before the
    // persons are deleted.
    for (WorldBlock* block : blockGrid->getWorldBlocks())
        block->reset();
    for (GovernArea* base : objectRegistry->getGovernAreas())
        base->reset();

    objectRegistry->deletePersons();
    objectRegistry->deleteVehicles();
    objectRegistry->mutableMobileSpawnPoints().clear();
    std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->mutableVehicleSpawnPoints();
    // Vehicle spawn records outlive the match, unlike the mobile ones, so their pointers to the
    // vehicles just deleted must be dropped.
    for (VehicleSpawnRecord& point : vehicleSpawnPoints) {
        point.boundVehicle = nullptr;
        point.boundVehicles.clear();
    }

    objectRegistry->deleteTeamInfos();
    // This is a reference to the live list, so its size falls with each removal. Taking from the
    // back, 3 bullets go at indices 2, 1 and 0.
    const std::vector<Bullet*>& bullets = objectRegistry->getBullets();
    while (!bullets.empty())
        objectRegistry->removeBulletAt(bullets.back(), int32_t(bullets.size()) - 1);
    objectRegistry->deleteGrenades();
    objectRegistry->deleteCarryItems();
    objectRegistry->deleteFreeWeapons();

    for (auto& entry : objectRegistry->getFactions())
        entry.second->reset();
    for (StaticObject* object : objectRegistry->getStaticObjects()) {
        if (object->isDestructible() && !object->isIntact())
            object->setDestroyed(false, 0.0f, Ogre::Vector3::ZERO, false);
    }

    // The resizing further down keeps entry 0 as it is, so existing entries are overwritten first
    // rather than relying on the resize to clear them.
    for (Character*& character : userCharacters)
        character = nullptr;
    for (UserInitData& data : userInitData)
        data = UserInitData(false);
    for (size_t i = 0; i < userStats.size(); ++i)
        userStats[i] = UserStats(int32_t(i), true, this);
    for (size_t i = 0; i < userMatchStats.size(); ++i)
        userMatchStats[i] = UserStats(int32_t(i), false, this);
    for (UserStats& stats : factionStats)
        stats = UserStats(-1, false, this);

    matchSettings = MatchSettings();
    // The per-machine lists keep one length: machine 0's entry each.
    userCharacters.resize(1, nullptr);
    // Resizing drops the other machines' entries and also creates the first one if the list was
    // empty.
    userInitData.resize(1, UserInitData(false));
    userStats.resize(1, UserStats(0, true, this));
    userMatchStats.resize(1, UserStats(0, false, this));

    nextMatchCountdown = -1.0f;
    gameOver = false;
    // Faction ids start at 0, so -1 stands for no winner.
    winnerFactionId = -1;
    winTimer = -1.0f;
    winTimerRunning = false;
    stayingAliveTimer = 60.0f;
}

MetaGameInterface* Game::getMetaGameInterface() const {
    return MetaGameInterface::of(application());
}
