#pragma once

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class Character;
class EventReader;
class GameServices;
class GovernArea;
class Grenade;
class ObjectRegistry;
class PickupId;
class Person;
class StaticObject;
class UserStats;
class Vehicle;
class WeaponSpec;
class WorldBlock;
struct RewardPair;
struct ServerSettings;
struct UserInitData;

// Performs the world changes that clients must see and records each one as
// an event for them: a one-byte code, then its fields. Every operation ends
// with the replaying flag: true when a received event is applied again,
// which always applies and never records. A live call records while
// recording is on and applies while applying is on.
class Interaction {
public:
    // The event codes on the wire.
    enum Code : uint8_t {
        FIRE_BULLET = 0,
        LAUNCH_PROJECTILE,
        THROW_GRENADE,
        REQUEST_CALL,
        UNUSED_4,
        STAB_CHARACTER,
        SHOOT_CHARACTER,
        BLAST_CHARACTER,
        RUN_OVER_CHARACTER,
        DESTROY_STATIC_OBJECT,
        VEHICLE_IMPACT,
        REFILL_GRENADES,
        REMOVE_CHARACTER,
        CREATE_PERSON,
        PLACE_CHARACTER,
        SPAWN_WEAPON,
        SPAWN_VEHICLE,
        SPAWN_GRENADE,
        SET_BASE_OWNER,
        NOTIFY_BASE_COMBAT,
        ANNOUNCE,
        SET_USER_CHARACTER,
        CHAT,
        SET_BASE_COUNTDOWN,
        CHANGE_MAP,
        SHOW_MESSAGE,
        NOTIFY,
        SET_COMMS,
        REPLACE_PRIMARY_WEAPON,
        AWARD_XP,
        STUN_CHARACTER,
        SPEND_WEAPON_SHIELD,
        PICK_UP_TO_BACKPACK,
        TRANSFER_ITEMS,
        EQUIP_ITEM,
        AWARD_RP,
        SPAWN_CARRY_ITEM,
        UPDATE_PLAYER_DATA,
        WOUND_CHARACTER,
        UNWOUND_CHARACTER,
        CONSUME_ITEMS,
        REMOVE_VEHICLE,
        SET_VEHICLE_LOCKED,
        SPOT_VEHICLE,
        SEND_SERVER_SETTINGS,
        SEND_USER_STATS,
        SEND_FACTION_RESOURCES,
        FACTION_LOST,
        FACTION_WON,
        CREATE_VEHICLE,
        SEND_MAP_MARKERS,
        SPAWN_PROJECTILE,
        DETONATE_GRENADE,
        DEFUSE_GRENADE,
        TAKE_OVER_VEHICLE,
        KILL_CHARACTER,
        SEND_WORLD_SITUATION,
        ADD_CUSTOM_STAT,
        SEND_USERS,
        SET_VEHICLE_HEALTH,
        SET_MAP_VIEW_OVERLAY,
        SET_SCORE_ENTRY,
        SET_SCORE_MAX_TEXT,
        SET_GAME_TIMER,
        CREATE_CALL,
        CHARACTER_SAY_PLAIN,
        SET_CAMPAIGN_STATUS,
        SET_SOUNDTRACK,
        PLAY_SOUND,
        CHARACTER_SAY,
        CODE_COUNT
    };
    using Replacements = std::vector<std::pair<std::string, std::string>>;

    Interaction() = default;
    // Opens one event stream per world block of the game.
    explicit Interaction(GameServices* game);
    virtual ~Interaction() = default;
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    GameServices* getGame() const { return mGame; }
    void setApplying(bool on) { mApplying = on; }
    void setRecording(bool on) { mRecording = on; }
    bool isApplying() const { return mApplying; }
    bool isRecording() const { return mRecording; }

    // Events about one world block; an index outside the grid gives the
    // fallback stream, which is emptied with the others and never sent.
    std::ostringstream& getBlockStream(int32_t index);
    // Events for one client; made empty on first use.
    std::ostringstream& getPeerStream(int32_t machineId);
    // What the client's stream holds, found only when some client's stream
    // was handed out since the last clear.
    std::string getPeerStreamText(int32_t machineId) const;
    // Events for every client.
    std::ostringstream& getGlobalStream() { return mGlobalStream; }
    // Empties every stream and keeps them.
    void clearStreams();
    // Applies every event of a received stream in order, as its operations
    // with the replaying flag. False when the stream cannot be read: the
    // caller ends that connection.
    bool applyEvents(std::istream& in);

    // Combat and characters.
    // A client's own shot appears at once and is not recorded.
    virtual void fireBullet(const Ogre::Vector3& position, const Ogre::Vector3& direction, Character* shooter,
                            int32_t weaponIndex, bool replaying);
    virtual void launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                                  int32_t weaponIndex, int32_t grenadeSyncId, bool replaying);
    // The thrower lets go of the grenade at the position with the velocity.
    virtual void throwGrenade(Grenade* grenade, Character* thrower, const Ogre::Vector3& position,
                              const Ogre::Vector3& velocity, bool replaying);
    // The kills below answer what their game handler answers; 0 when nothing
    // was applied.
    // A melee kill at the position; a null attacker and weapon -1: no killer.
    virtual uint8_t stabCharacter(Character* victim, const Ogre::Vector3& position, const Ogre::Vector3& direction,
                                  Character* attacker, int32_t weaponIndex, bool inCombat, bool replaying);
    // A killing hit on the body part; a null shooter and weapon -1: no killer.
    virtual uint8_t shootCharacter(Character* character, int32_t bodyPart, const Ogre::Vector3& direction,
                                   Person* shooter, int32_t weaponIndex, bool inCombat, bool replaying);
    // Source kind and specification name what blew up.
    virtual uint8_t blastCharacter(Character* character, const Ogre::Vector3& direction, float distance,
                                   float radius, Person* cause, int32_t sourceKind, int32_t specIndex, bool replaying);
    // The run-over kill of a soldier by a vehicle.
    virtual void runOverCharacter(Character* character, const Ogre::Vector3& push, Vehicle* vehicle, bool replaying);
    virtual void destroyStaticObject(StaticObject* object, float distance, float radius,
                                     const Ogre::Vector3& direction, bool replaying);
    virtual void vehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float range, float distance, float damage,
                       float impulse, Person* cause, bool flag, bool replaying);
    // Refills the soldier at a supply crate.
    virtual void resupplyCharacter(Character* character, bool replaying);
    // Also applied while applying is off: a client drops a removed soldier.
    virtual void removeCharacter(Character* character, bool replaying);
    // The person's soldier in the block; its weapons are numbered from the
    // sync id.
    virtual void createPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position, int32_t weaponSyncId,
                              bool replaying);
    // Moves the character into the block and to the position, seated in the
    // first free seat of the bound vehicle when it lives.
    virtual void placeCharacter(Character* character, WorldBlock* block, const Ogre::Vector3& position,
                                Vehicle* boundVehicle, bool replaying);
    void replacePrimaryWeapon(Character* character, int32_t weaponIndex, int32_t weaponSyncId, bool replaying);
    // Nothing at all without a character or for an amount within 1e-6 of 0.
    void awardXp(Character* character, float amount, bool replaying);
    // Records the change of the person's job points.
    virtual void awardRp(Character* character, float amount, bool replaying);
    virtual void stunCharacter(Character* character, const Ogre::Vector3& direction, Person* cause, bool replaying);
    void spendWeaponShield(Character* character, int32_t shieldIndex, bool replaying);
    virtual void woundCharacter(Character* character, const Ogre::Vector3& direction, Person* cause, bool replaying);
    virtual void unwoundCharacter(Character* character, Person* healer, bool replaying);
    virtual void killCharacter(Character* character, bool forced, bool replaying);
    void addCustomStat(Character* character, const std::string& tag, bool replaying);
    // Pays a reward's XP and RP (base + bonus x factor; RP times the match's
    // RP multiplier when positive) to the character through awardXp and
    // awardRp; records nothing itself. Without a factor: the base.
    virtual void giveReward(Character* character, const RewardPair& reward, bool replaying);
    void giveReward(Character* character, const RewardPair& reward, float factor, bool replaying);
    // A stab or swing at the position; answers how many it struck. Never
    // recorded.
    virtual int32_t performMelee(Character* character, const Ogre::Vector3& position, int32_t weaponIndex,
                                 bool replaying);
    // A soldier of the faction's group; never recorded. None when neither
    // replaying nor applying.
    Character* spawnSoldier(int32_t factionId, Person* person, const Ogre::Vector3& position, int32_t soldierGroupId,
                            bool replaying);

    // Items and vehicles. A negative sync id takes the next free id of its
    // kind first; an empty name reserves the item for nobody.
    // Nothing at all for weapon -1.
    virtual void spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                             int32_t weaponSyncId, bool loaded, const std::string& reservedFor, bool replaying);
    void spawnVehicle(int32_t vehicleIndex, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                      int32_t spawnPointIndex, int32_t ownerFactionId, int32_t vehicleSyncId, int32_t weaponSyncId,
                      bool replaying);
    virtual void spawnGrenade(int32_t projectileIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                              bool armed, Character* holder, int32_t grenadeSyncId, const std::string& reservedFor,
                              bool replaying);
    virtual void spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                                const std::string& reservedFor, int32_t carryItemSyncId, bool replaying);
    void spawnProjectile(int32_t projectileIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                         Person* thrower, int32_t grenadeSyncId, bool replaying);
    // Reuses a removable vehicle of the kind or spawns one.
    void createVehicle(int32_t vehicleIndex, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                       int32_t ownerFactionId, int32_t vehicleSyncId, int32_t weaponSyncId, bool preventAiPick,
                       bool replaying);
    virtual void pickUpToBackpack(Character* character, const PickupId& item, bool replaying);
    // Moves the named item out of its container into the given kind of
    // container of the character (5: none).
    virtual void transferItems(Character* character, const PickupId& item, int32_t targetContainer, int32_t flag,
                               bool replaying);
    // Takes the requested items into the character's slot.
    virtual void equipItem(Character* character, const PickupId& item, int32_t slot, int32_t weaponSyncId,
                           bool replaying);
    // Records the use of the items the character holds.
    virtual void consumeItems(Character* character, const PickupId& item, bool replaying);
    void removeVehicle(Vehicle* vehicle, bool replaying);
    void setVehicleLocked(Vehicle* vehicle, bool locked, bool replaying);
    virtual void setVehicleHealth(Vehicle* vehicle, float health, bool replaying);
    // Tells the faction's soldiers about the vehicle.
    virtual void spotVehicle(Vehicle* vehicle, Character* spotter, int32_t factionId, bool replaying);
    // Nothing at all without a grenade.
    virtual void detonateGrenade(Grenade* grenade, bool replaying);
    virtual void defuseGrenade(Grenade* grenade, Character* defuser, bool replaying);
    // The taker gets the occupant's seat; friendly when both are of one
    // faction.
    virtual void takeOverVehicle(Character* occupant, Character* taker, bool friendly, bool replaying);
    // One use of the tool in hand at the point.
    virtual void useItem(Character* character, const Ogre::Vector3& point, int32_t weaponIndex, bool replaying);
    // Where a deployed item would stand in front of the soldier; false with a
    // push out of the obstruction when the spot is taken.
    virtual bool checkItemPlacement(Character* character, const WeaponSpec* spec, Ogre::Vector3& position,
                                    Ogre::Quaternion& orientation, Ogre::Vector3& pushOut);

    // Bases, factions and the match.
    // A radio call for the caller's faction.
    virtual void requestCall(const Ogre::Vector3& target, int32_t callIndex, Character* caller, bool replaying);
    void createCall(const Ogre::Vector3& target, int32_t callIndex, int32_t factionId, bool replaying);
    // Owner -1: nobody.
    virtual void setBaseOwner(GovernArea* base, int32_t ownerFactionId, bool replaying);
    virtual void setBaseCountdown(GovernArea* base, float countdown, bool replaying);
    virtual void notifyBaseCombat(WorldBlock* block, bool replaying);
    // Switches the faction's map and comms.
    virtual void setComms(int32_t factionId, bool enabled, bool report, bool replaying);
    // Loss type 0: last base lost, 1: time ran out, 2: the metagame's word.
    virtual void factionLost(int32_t factionId, int32_t lossType, bool replaying);
    // Win type 0: map conquered, 1: defence timer, 2: the metagame's word.
    virtual void factionWon(int32_t factionId, int32_t winType, bool replaying);
    // The timer runs unless paused.
    void setGameTimer(float seconds, int32_t factionId, bool paused, bool replaying);
    // Only a game's first campaign status counts.
    void setCampaignStatus(const std::string& key, bool showStats, bool replaying);

    // Messages, sound and display.
    // Nothing at all for an empty text.
    void announce(const std::string& text, bool replaying);
    // The sender's character travels along but is not used.
    void chat(int32_t machineId, Character* sender, const std::string& text, int32_t chatKind, bool replaying);
    // Faction -1 shows the text to everyone; a negative x means no position.
    // Nothing at all for an empty key.
    virtual void showMessage(bool translate, const std::string& textKey, int32_t factionId,
                             const Ogre::Vector3& position, float priority, const Replacements& replacements, Character* speaker, bool replaying);
    // The same event on one machine's stream, for everyone's faction with
    // priority 1.0 and no speaker.
    void showMessageToPlayer(bool translate, const std::string& textKey, int32_t machineId,
                             const Ogre::Vector3& position, const Replacements& replacements, bool replaying);
    void notify(bool translate, const std::string& textKey, const Replacements& replacements,
                const std::string& category, bool replaying);
    void setMapViewOverlay(const std::string& texture, bool replaying);
    void setScoreEntry(int32_t lineId, const std::pair<std::string, Ogre::ColourValue>& entry, bool replaying);
    void setScoreMaxText(const std::string& text, bool replaying);
    void characterSayPlain(Character* character, const std::string& text, bool replaying);
    // The soldier says the line of the dialogue key on every machine.
    virtual void characterSay(Character* character, const std::string& key, const Replacements& replacements,
                              bool replaying);
    // Starts or stops a soundtrack and keeps the playing file in the game.
    void setSoundtrack(const std::string& fileName, bool enabled, bool replaying);
    // Machine -1 (any negative id): everyone; faction -1: every faction.
    void playSound(const std::string& fileName, int32_t machineId, int32_t factionId, bool replaying);

    // Players, statistics, settings and the map.
    virtual void setUserCharacter(int32_t machineId, Character* character, bool firstSpawn, bool replaying);
    // Clients reload with the server's map and overlays, then reconnect.
    void changeMap(const std::string& mapId, const std::vector<std::string>& overlays, const std::string& contentId,
                   const std::vector<uint64_t>& contentItemIds, bool replaying);
    // Records the faction id and colour of the record.
    void updatePlayerData(int32_t machineId, const UserInitData& data, bool replaying);
    void sendServerSettings(int32_t machineId, const ServerSettings& settings, bool replaying);
    void sendUserStats(int32_t machineId, const UserStats& stats, const UserStats& matchStats, bool flag,
                       bool replaying);
    // The senders below only record. The group's resource lists to one
    // machine; a negative id: every machine whose user record is in use.
    virtual void sendFactionResources(int32_t factionIndex, int32_t soldierGroupId, int32_t machineId,
                                      bool replaying);
    // Machine -1: everyone.
    void sendMapMarkers(int32_t factionId, int32_t machineId, bool replaying);
    void sendWorldSituation(int32_t machineId, bool replaying);
    // Only for a machine of the game's user list.
    void sendUsers(int32_t machineId, bool replaying);

    // Logged when an event names no base; a replay that gets one refuses
    // the stream.
    static const char* const BASE_OWNER_FAILED;
    static const char* const BASE_COUNTDOWN_FAILED;

private:
    // One event of the replay after its code; false when the stream cannot
    // be read on.
    bool applyEvent(int32_t code, EventReader& read);
    // Reads the event's fields and applies it as its operation does.
    template <typename Event>
    bool replayAs(EventReader& read);
    // Writes the event into the stream when the call records.
    template <typename Event>
    void record(std::ostream& stream, bool replaying, const Event& event);
    bool replayCreatePerson(EventReader& read);
    bool replayServerSettings(EventReader& read);
    bool replayUserStats(EventReader& read);
    bool replayFactionResources(EventReader& read);
    bool replayMapMarkers(EventReader& read);

    // A faction's text for the key; empty without the faction.
    static std::string factionText(const ObjectRegistry& registry, int32_t factionId, const std::string& key);
    // The colour of the commander's lines.
    static const Ogre::ColourValue COMMANDER_COLOUR;

    // The stream to record into, or null when the call records nothing.
    std::ostream* recordInto(std::ostream& stream, bool replaying) {
        return !replaying && mRecording ? &stream : nullptr;
    }
    // A live call on a game that does not apply ends after recording.
    bool skipsApply(bool replaying) const { return !replaying && !mApplying; }
    std::ostream& characterBlockStream(const Character* character);
    std::ostream& characterPositionStream(const Character* character);
    std::ostream& positionStream(const Ogre::Vector3& position);
    std::ostream& globalOrPeerStream(int32_t machineId);
    void writeFactionResources(std::ostream& out, int32_t factionIndex, int32_t soldierGroupId);
    // One unit of the weapon in the user's equipment is used up.
    void consumeUsedItem(Character* user, int32_t weaponIndex);
    void useOnCharacters(Character* user, const Ogre::Vector3& point, int32_t weaponIndex, const WeaponSpec& spec);
    // The first vehicle within reach is damaged or repaired.
    void useOnVehicles(Character* user, const Ogre::Vector3& point, int32_t weaponIndex, const WeaponSpec& spec);

    GameServices* mGame = nullptr;
    bool mApplying = true;
    bool mRecording = false;
    std::ostringstream mGlobalStream;
    std::vector<std::unique_ptr<std::ostringstream>> mBlockStreams;
    // Only a block stream handed out since the last clear can hold events:
    // an idle battle's clear touches none of them.
    std::vector<bool> mBlockStreamHandedOut;
    std::vector<int32_t> mHandedOutBlockStreams;
    std::map<int32_t, std::unique_ptr<std::ostringstream>> mPeerStreams;
    bool mPeerStreamHandedOut = false;
    std::ostringstream mFallbackStream;
};
