#pragma once

#include "app/MatchSettings.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class Character;
class GovernArea;
class Person;
class SoldierGroup;
class SpawnPoint;
struct UserInitData;
class Vehicle;
class WorldBlock;

// The match: its settings and flow, capacities, spawning, bases and the
// win state.
class MatchFacet : public BaseKeys {
public:
    virtual const MatchSettings& getMatchSettings() const = 0;
    virtual MatchSettings& getMatchSettings() = 0;
    virtual void startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                            const std::string& saveName, bool runInitCommands) = 0;
    virtual void setMaxSoldiers(int32_t count) = 0;
    virtual void setAiCompensationFactor(float factor) = 0;
    // Match flow.
    // Looks whether a faction has won or lost after bases changed hands.
    virtual void checkWinConditions() = 0;
    // The soldiers the faction may field now; never negative.
    virtual int32_t getSoldierCapacity(int32_t factionIndex) const = 0;
    // The faction's persons that are alive.
    virtual int32_t countLivingSoldiers(int32_t factionIndex) const = 0;
    // Whether the point may spawn a soldier of the faction now.
    virtual bool isSpawnPointUsable(const SpawnPoint& point, int32_t factionId, bool requireMapFaction) const = 0;
    // Appends where the faction's soldiers may appear.
    virtual void getSpawnPositions(int32_t factionId, std::vector<Ogre::Vector3>& out, bool preferMapFactionBases,
                                   bool includeDisabled) const = 0;
    // An AI soldier near the position; false when none could be made or the
    // metagame was not told.
    virtual bool spawnSoldier(int32_t factionId, SoldierGroup* group, Person* oldPerson,
                              const Ogre::Vector3& position) = 0;
    // A new vehicle; none for an index without a definition or a spawn
    // record outside the world. A negative owner faction leaves an explicit
    // owner unset; negative sync ids take the next free ones.
    virtual Vehicle* spawnVehicle(int32_t specIndex, const Ogre::Vector3& position, int32_t spawnPointIndex,
                                  int32_t ownerFactionId, bool explicitOwner, int32_t vehicleSyncId,
                                  int32_t weaponSyncId, bool loading) = 0;
    // Empties the battle down to the map, its static world and the
    // factions; the match settings go back to their defaults.
    virtual void reset() = 0;
    // Ends the match with the winner (a negative id: nobody).
    virtual void declareWinner(int32_t factionId) = 0;
    // Materialises the person in the block at the position; a person that
    // finds no room (or no body) is deleted. A weapon sync uid of -1 takes
    // the next free ones.
    virtual void createCharacterForPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position,
                                          int32_t weaponSyncUid) = 0;
    // Takes a character out of play into its faction's pool of characters.
    virtual void removeCharacter(Character* character) = 0;
    // Replaces the per-faction entries of the match settings.
    virtual void setFactionMatchSettings(const std::vector<FactionMatchSettings>& list) = 0;
    // The bases whose owner is in the relation (0 same, 1 other, 2 any) to
    // the faction, in list order; the owner -1 is of no faction.
    virtual std::vector<GovernArea*> getBasesByRelation(int32_t relationMode, int32_t factionId) const = 0;
    virtual std::vector<GovernArea*> getBasesOwnedBy(int32_t factionId) const = 0;
    // Nearest by block centres; the earlier base wins a tie. None when no
    // base qualifies.
    virtual GovernArea* findNearestForeignBase(const WorldBlock* block, int32_t factionId) const = 0;
    // The centre of the nearest foreign base's block.
    virtual bool findNearestForeignBasePosition(const WorldBlock* block, int32_t factionId,
                                                Ogre::Vector3& position) const = 0;
    virtual bool isSlaveMode() const = 0;
    virtual bool isPaused() const = 0;
    virtual bool isMapFlipped() const = 0;
    virtual bool isGameOver() const = 0;
    virtual int32_t getWinnerFactionId() const = 0;
    virtual bool isNoSimulation() const = 0;
    // Win state, campaign and match rules.
    virtual float getGameWinTimer() const = 0;
    virtual void setGameTimer(float seconds, int32_t faction, bool stopped) = 0;
    virtual bool isMatchEndCountdownRunning() const = 0;
    virtual void completeCampaign(const std::string& key, bool notify) = 0;
    virtual bool hasZeroCapacity(int32_t factionIndex) const = 0;
    virtual void setAiReduction(float reduction) = 0;
    virtual void setBaseCaptureSystem(int32_t system) = 0;

protected:
    ~MatchFacet() = default;
};
