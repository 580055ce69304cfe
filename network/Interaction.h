#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class Character;
class Game;
class GovernArea;
class Grenade;
class PickupId;
class Person;
class Vehicle;
class WeaponSpec;
struct RewardPair;

// Performs the world changes that clients must see and records each one as
// an event for them. Every operation ends with the replaying flag: true when
// a received event is applied again, which records nothing.
class Interaction {
public:
    Interaction() = default;
    // Opens one event stream per world block of the game.
    explicit Interaction(Game* game);
    virtual ~Interaction() = default;
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    Game* getGame() const { return mGame; }

    // Events about one world block; an index outside the grid gives the
    // fallback stream, which is emptied with the others and never sent.
    std::ostringstream& getBlockStream(int32_t index);
    // Events for one client; made empty on first use.
    std::ostringstream& getPeerStream(int32_t machineId);
    // Events for every client.
    std::ostringstream& getGlobalStream() { return mGlobalStream; }
    // Empties every stream and keeps them.
    void clearStreams();
    // Starts or stops a soundtrack and keeps the playing file in the game.
    void setSoundtrack(const std::string& fileName, bool enabled, bool replaying);
    // Pays a reward's XP and RP to the character (two events).
    virtual void giveReward(Character* character, const RewardPair& reward, bool replaying);

    // Clients reload with the server's map and overlays, then reconnect.
    void changeMap(const std::string& mapId, const std::vector<std::string>& overlays, const std::string& contentId,
                   const std::vector<uint64_t>& contentItemIds, bool replaying);
    // Loss type 0: last base lost, 1: time ran out, 2: the metagame's word.
    virtual void factionLost(int32_t factionId, int32_t lossType, bool replaying);
    // Win type 0: map conquered, 1: defence timer, 2: the metagame's word.
    virtual void factionWon(int32_t factionId, int32_t winType, bool replaying);
    // Only a game's first campaign status counts.
    void setCampaignStatus(const std::string& key, bool showStats, bool replaying);
    // The timer runs unless paused.
    void setGameTimer(float seconds, int32_t factionId, bool paused, bool replaying);
    // Faction -1 shows the text to everyone; a negative x means no position.
    virtual void showMessage(bool translate, const std::string& textKey, int32_t factionId,
                             const Ogre::Vector3& position, float priority,
                             const std::vector<std::pair<std::string, std::string>>& replacements,
                             Character* speaker, bool replaying);
    // A negative sync id takes the next free id; an empty name reserves the
    // item for nobody.
    virtual void spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                             int32_t weaponSyncId, bool loaded, const std::string& reservedFor, bool replaying);
    virtual void spawnGrenade(int32_t projectileIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                              bool armed, Character* holder, int32_t grenadeSyncId, const std::string& reservedFor,
                              bool replaying);
    virtual void spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                                const std::string& key, int32_t carryItemSyncId, bool replaying);
    // Moves the named item out of its container into the given kind of
    // container of the character.
    virtual void transferItems(Character* character, const PickupId& item, int32_t targetContainer, int32_t flag,
                               bool replaying);

    // Hits that definitions' results deal, and the faction changes their
    // events make. The recorded events come with the combat operations; until
    // then they change nothing.
    // A killing hit on the body part; a null shooter and weapon -1: no killer.
    virtual void shootCharacter(Character*, int32_t /*bodyPart*/, const Ogre::Vector3& /*direction*/,
                                Person* /*shooter*/, int32_t /*weaponIndex*/, bool /*inCombat*/, bool /*replaying*/) {}
    // A melee kill at the position; a null attacker and weapon -1: no killer.
    virtual void stabCharacter(Character*, const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*direction*/,
                               Character* /*attacker*/, int32_t /*weaponIndex*/, bool /*inCombat*/,
                               bool /*replaying*/) {}
    virtual void stunCharacter(Character*, const Ogre::Vector3& /*direction*/, Person*, bool /*replaying*/) {}
    virtual void woundCharacter(Character*, const Ogre::Vector3& /*direction*/, Person*, bool /*replaying*/) {}
    virtual void unwoundCharacter(Character*, Person* /*helper*/, bool /*replaying*/) {}
    // The base goes to the faction (-1: nobody), with its messages and
    // rewards.
    virtual void setBaseOwner(GovernArea* base, int32_t factionId, bool replaying);
    // Starts (seconds), shortens (0) or cancels (-1) the base's capture.
    virtual void setBaseCountdown(GovernArea* base, float seconds, bool replaying);
    // Switches the faction's map and comms.
    virtual void setComms(int32_t /*factionId*/, bool /*enabled*/, bool /*report*/, bool /*replaying*/) {}
    // The group's resource lists to one machine; a negative id: every machine.
    virtual void sendFactionResources(int32_t /*factionIndex*/, int32_t /*soldierGroupId*/, int32_t /*machineId*/,
                                      bool /*replaying*/) {}

    // Tells the faction's soldiers about the vehicle.
    virtual void spotVehicle(Vehicle* vehicle, Character* spotter, int32_t factionId, bool replaying);
    virtual void detonateGrenade(Grenade* grenade, bool replaying);
    // The run-over kill of a soldier by a vehicle.
    virtual void runOverCharacter(Character* character, const Ogre::Vector3& push, Vehicle* vehicle, bool replaying);
    // Refills the soldier at a supply crate.
    virtual void resupplyCharacter(Character* character, bool replaying);
    // The soldier says the line of the dialogue key on every machine.
    virtual void characterSay(Character* /*character*/, const std::string& /*key*/,
                              const std::vector<std::pair<std::string, std::string>>& /*replacements*/,
                              bool /*replaying*/) {}
    // The taker gets the occupant's seat; friendly when both are of one
    // faction.
    virtual void takeOverVehicle(Character* /*occupant*/, Character* /*taker*/, bool /*friendly*/,
                                 bool /*replaying*/) {}

    // What soldiers do with their hands. The recorded events and their
    // effects come with the item and combat operations; until then they
    // change nothing.
    // A stab or swing at the position; answers how many it struck. Never
    // recorded.
    virtual int32_t performMelee(Character* character, const Ogre::Vector3& position, int32_t weaponIndex,
                                 bool replaying);
    // The thrower lets go of the grenade at the position with the velocity.
    virtual void throwGrenade(Grenade* grenade, Character* thrower, const Ogre::Vector3& position,
                              const Ogre::Vector3& velocity, bool replaying);
    // Takes the requested items into the character's slot.
    virtual void equipItem(Character* character, const PickupId& item, int32_t slot, int32_t weaponSyncId,
                           bool replaying);
    virtual void pickUpToBackpack(Character* character, const PickupId& item, bool replaying);
    // A radio call for the caller's faction.
    virtual void requestCall(const Ogre::Vector3& target, int32_t callIndex, Character* caller, bool replaying);
    // One use of the tool in hand at the point.
    virtual void useItem(Character* character, const Ogre::Vector3& point, int32_t weaponIndex, bool replaying);
    // Where a deployed item would stand in front of the soldier; false with a
    // push out of the obstruction when the spot is taken.
    virtual bool checkItemPlacement(Character* character, const WeaponSpec* spec, Ogre::Vector3& position,
                                    Ogre::Quaternion& orientation, Ogre::Vector3& pushOut);

private:
    Game* mGame = nullptr;
    std::ostringstream mGlobalStream;
    std::vector<std::unique_ptr<std::ostringstream>> mBlockStreams;
    std::map<int32_t, std::unique_ptr<std::ostringstream>> mPeerStreams;
    std::ostringstream mFallbackStream;
};
