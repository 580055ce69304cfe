#pragma once

#include "app/GameMode.h"
#include "app/ClientSettings.h"
#include "app/MatchSettings.h"
#include "app/ProfilingTimer.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "app/headless/PlatformService.h"
#include "config/ChatHotkey.h"
#include "config/RewardConfig.h"
#include "config/TextTable.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "metagame/MetaGameInterface.h"
#include "progression/UserStats.h"
#include "soldiers/CharacterOrder.h"
#include "world/GenericNode.h"
#include "world/MobileSpawnPoint.h"
#include "world/NetworkResolver.h"
#include "world/ObjectRegistry.h"
#include "world/StaticSpawnPoint.h"
#include "world/TerrainLayer.h"
#include "world/VehicleSpawnRecord.h"

#include <OgreAxisAlignedBox.h>
#include <OgreColourValue.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Bullet;
class ChatLog;
class FreeItem;
class ProjectileSpec;
class ServerListClient;
struct SaveGameHeader;
class VirtualCharacter;

namespace Commands {
class GameControl;
}
namespace Network {
class Client;
}
namespace Visual {
class GeneratorInterface;
class Object;
}  // namespace Visual

// The application mode that holds one battle: everything in the battle
// hangs off it, and the other subsystems reach the battle through it.
class Game final : public GameMode, public GameServices {
public:
    // The sections whose CPU time the game measures.
    enum Section { SECTION_TICK = 0, SECTION_UPDATE_START, SECTION_VEHICLES, SECTION_PARTICLES, SECTION_ITEMS,
                   SECTION_COUNT };

    static const Ogre::ColourValue DEFAULT_DAY_COLOUR;
    static const Ogre::ColourValue DEFAULT_NIGHT_COLOUR;
    // The loading bar's phases: initialisation, the world, the final steps.
    struct LoadPhase {
        float start;
        float span;
    };
    static const LoadPhase GAME_LOAD_PROGRESS[3];

    explicit Game(Application* application);
    ~Game() override;
    Application* application() const override { return GameMode::application(); }

    bool keyPressed(const KeyEvent& event) override;
    bool keyReleased(const KeyEvent& event) override;
    void preInit() override;
    void init(const std::vector<std::string>& arguments) override;
    void activate() override;
    void beforeExit() override;
    void uninit() override;
    // Tears down a game whose init stopped part way: nothing it half read
    // is kept (no settings or profile written), and its pending call is
    // handed back, not run.
    Call* discardFailedLoad() override;
    void preTick() override;
    void tick(float dt) override;
    void frameUpdate(float frameTime) override;
    void update(float dt) override;
    void renderUpdate(float time) override;
    bool mousePressed(const MouseEvent& event) override;
    bool mouseReleased(const MouseEvent& event) override;
    void executeCommand(const std::string& line) override;
    void requestQuit() override;
    std::unique_ptr<Commands::GameControl> makeGameControl() override;
    void runCommand(const TiXmlElement& command) override;

    void setPackages(const std::vector<std::string>& packages) override;
    const std::vector<std::string>& getPackages() const override;
    void setWorkshopItems(const std::vector<uint64_t>& ids) override;
    const std::vector<uint64_t>& getWorkshopItems() const override;
    void setPendingCall(Call* call) override;
    void setMapResourceLocation(const std::string& location) override;
    const std::string& getMapResourceLocation() const override;
    bool isDefaultMapStandIn() const override { return defaultMapStandIn; }
    void setCustomMapConfig(const std::string& text) override;
    const std::string& getCustomMapConfig() const override;

    void stopOnline(bool sendStop) override;
    bool isOnline() const override { return networkHost != nullptr; }
    void startServer(const ServerSettings& settings, bool wait, bool skipNatServer) override;
    // Why the last start could not open its port; empty when it could.
    const std::string& getServerStartFault() const { return serverStartFault; }
    void onServerCreated() override;
    void writeCompleteSync(std::ostream& out) override;
    bool writeObjectUpdate(std::ostream& out, int32_t machineId, int32_t kind) override;
    bool readCompleteSync(std::istream& in) override;
    bool readObjectUpdate(std::istream& in, int32_t kind, bool requested) override;
    // The per-object forms of the snapshot. Each reader makes the object it
    // reads; false (logged, the rest unread) for bytes it cannot apply.
    void writeCharacter(std::ostream& out, Character* character);
    bool readCharacter(std::istream& in);
    // Leaves the vehicle with its transform rebuilt and no display offset.
    void writeVehicle(std::ostream& out, Vehicle* vehicle);
    bool readVehicle(std::istream& in);
    void writeGrenade(std::ostream& out, const Grenade* grenade);
    bool readGrenade(std::istream& in);
    void writeCarryItem(std::ostream& out, const CarryItem* item);
    bool readCarryItem(std::istream& in);
    void writeFreeWeapon(std::ostream& out, const Weapon* weapon);
    bool readFreeWeapon(std::istream& in);
    void writeStaticObjectState(std::ostream& out, const StaticObject* object);
    // An unknown id consumes its byte and changes nothing.
    bool readStaticObjectState(std::istream& in);
    // The destructible objects of the active blocks, in block order; near a
    // block only those of the 3 by 3 blocks around it.
    void gatherDestructibleStaticObjects(std::vector<StaticObject*>& out) const;
    void gatherDestructibleStaticObjectsNearBlock(const WorldBlock* block, std::vector<StaticObject*>& out) const;
    // The update forms: the id, then the full form (a dead character only
    // its ids and the dead byte). A reader creates what it does not know and
    // hands back what it read.
    void writeCharacterUpdate(std::ostream& out, Character* character);
    bool readCharacterUpdate(std::istream& in, bool requested, Character*& character);
    void writeVehicleUpdate(std::ostream& out, Vehicle* vehicle);
    bool readVehicleUpdate(std::istream& in, Vehicle*& vehicle);
    void writeGrenadeUpdate(std::ostream& out, const Grenade* grenade);
    bool readGrenadeUpdate(std::istream& in, Grenade*& grenade);
    void writeCarryItemUpdate(std::ostream& out, const CarryItem* item);
    bool readCarryItemUpdate(std::istream& in, CarryItem*& item);
    void writeFreeWeaponUpdate(std::ostream& out, const Weapon* weapon);
    bool readFreeWeaponUpdate(std::istream& in, Weapon*& weapon);
    // One weapon slot of a character's update; with skip an empty slot
    // reported stays as it is.
    bool readWeaponSlot(std::istream& in, Character* character, bool primary, bool skip, bool& newWeapon);
    // What a user's updates list around its soldier (see the update kinds).
    void gatherUpdateCharacters(const Character* soldier, std::vector<Character*>& out) const;
    void gatherUpdateVehicles(const WorldBlock* block, std::vector<Vehicle*>& out) const;
    void startClient(const ClientSettings& settings, bool wait, bool delay) override;
    void onClientReady() override;
    float getClientReconnectDelay() const { return clientReconnectDelay; }
    void kickClient(int32_t machineId, const std::string& message) override;
    // Sends a complete world sync to every client of a running host.
    void resyncAll();
    void flushInteractionEvents() override;
    const ServerSettings& getServerSettings() const override { return serverSettings; }

    const MatchSettings& getMatchSettings() const override { return matchSettings; }
    // A new match with the user record of machine 0.
    void restartMatch(const MatchSettings& settings);
    void startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                    const std::string& saveName, bool runInitCommands) override;
    void setMaxSoldiers(int32_t count) override { matchSettings.max_soldiers = count; }
    void setAiCompensationFactor(float factor) override { matchSettings.player_ai_compensation = factor; }
    void saveUserProfiles() override;
    MetaGameInterface* getMetaGameInterface() const override;
    // Runs the start commands (all but start_game) and, for game kinds 0 and
    // 1, launches the quick match entry script of the overlay, package or map
    // configuration. commands may be none.
    void startQuickMatch(const TiXmlElement* commands);
    // Launches the metagame a save game recorded (mode word "campaign" or
    // another) and waits up to five seconds for it to connect.
    void resumeMetagame(const std::string& mode, const std::string& scriptName, const std::string& packagePath);
    std::string findScriptFolder(const std::string& scriptName) const override;
    // Takes over the metagame's current script and package names.
    void copyMetaGameNames();
    const std::string& getMetagameTextA() const { return metagameTextA; }
    const std::string& getMetagameTextB() const { return metagameTextB; }

    // Reads only the header of a saved game; a save that cannot be read
    // leaves the header as it was, with a warning.
    void readSaveGameHeader(const std::string& saveName, SaveGameHeader& header);
    void loadGame(const std::string& saveName) override;
    // One vehicle element of a save: created at its spawn point, or only
    // its destroy results applied when the point does not fit.
    void loadSavedVehicle(const TiXmlElement* element);

    void setLagMode(int32_t mode) override;
    void passArgumentsToHud();
    void refreshPresentation();
    // The five built-in terrain layers and their seven surfaces, for a map
    // that brings no terrain layers of its own.
    void addDefaultTerrainLayers();

    // Helpers of the frame.
    void latchControls();
    void updateTeams(float dt);
    void updateDayCycle(float dt);
    void cleanUpBodies(float dt);
    void leaveUserBody(Character& body);
    void updateProfileSaving(float dt);
    void addPlatformToBlocks(Platform* platform) override;
    void assignStaticsToBlocks(const std::vector<StaticObject*>& objects, const std::vector<TrenchLine*>& lines,
                               const std::vector<Platform*>& platforms) override;
    void attachLadder(const Ogre::Vector3& position, bool addVisual, const std::string& name) override;

    std::vector<TrenchLine*> createWallLine(const std::vector<std::vector<Ogre::Vector3>>& paths, float height,
                                            float separatorHeight, bool closed, const WallConfig& config,
                                            TrenchLine* line, bool separatorAtStart, bool separatorAtEnd,
                                            const std::string& id) override;
    StaticObject* createFenceSegment(float length, float height, const Ogre::Vector3& centre,
                                     const Ogre::Quaternion& orientation, const std::string& textureName,
                                     bool standsOnObject, TrenchLine* line, const WallConfig& config);
    // Ground mode 1 reads the ground with objects, any other the terrain.
    StaticObject* createWallSegment(float length, float height, float depth, const Ogre::Vector3& centre,
                                    const Ogre::Quaternion& orientation, const std::string& textureName,
                                    int32_t groundMode, TrenchLine* line, const WallConfig& config);
    // Only a post with collision becomes an object; the position is the
    // post's centre height.
    StaticObject* createWallSeparator(float width, float height, float depth, const Ogre::Vector3& position,
                                      const Ogre::Quaternion& orientation, const WallConfig& config,
                                      TrenchLine* line, bool withCollision);
    StaticObject* createBoundary(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                 const Ogre::Quaternion& orientation) override;
    StaticObject* createSign(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                             const std::string& texture, const std::string& mode,
                             const Ogre::Vector4& textureRect) override;
    StaticObject* createTree(const Ogre::Vector3& size, const Ogre::Vector3& position,
                             const TreeConfig& config) override;
    TrenchLine* createFallenTree(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                 const Ogre::Quaternion& orientation, const TreeConfig& config) override;
    Platform* createPlatform(const std::vector<Ogre::Vector3>& starts, const std::vector<Ogre::Vector3>& ends,
                             bool bridge, const std::string& topMaterial, const std::string& id, float height,
                             const std::string& endMaterial, bool noCollisionSide1, bool noCollisionSide2,
                             bool noCollisionStart, bool noCollisionEnd, const WallConfig* wallTemplate,
                             bool aiSeparation) override;
    // A box of the size standing on the ground under the position.
    StaticObject* createGenericBox(const std::string& meshName, const Ogre::Vector3& position,
                                   const Ogre::Quaternion& orientation, const Ogre::Vector3& size);
    StaticObject* createCrate(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                              const std::string& id) override;
    StaticObject* createMeshStaticObject(const MeshTemplate& config, const Ogre::Vector3& position,
                                         const Ogre::Quaternion& orientation,
                                         const std::vector<std::string>& meshParts) override;
    StaticObject* createBuilding(int32_t floors, int32_t width, int32_t depth, const Ogre::Vector3& position,
                                 const Ogre::Vector3& offset, const Ogre::Quaternion& orientation,
                                 const BuildingMaterial& material, const std::string& name) override;
    StaticObject* createChairSet(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) override;
    void addStaticSpawnPoint(const Placement& placement, bool flag, int32_t id) override;
    void addVehicleSpawnPoint(const std::string& name, const Ogre::Vector3& position,
                              const Ogre::Quaternion& orientation, const std::vector<int32_t>& ids) override;
    void addNetworkResolver(const NetworkResolver& resolver) override;
    void addGenericNode(const GenericNode& node) override;
    // Appends the index when the name is one of the names, compared exactly.
    static void appendIndexIfListed(const std::vector<std::string>& names, const std::string& name, int32_t index,
                                    std::vector<int32_t>& out);
    // Empties the static world and loads objects.svg again: mode 1 only
    // around the local player's character, mode 0 only the map's reload
    // region. The route networks stay.
    void reloadMap(int32_t mode);
    // The common end of every death; no killer is a null person.
    void killCharacter(Character* victim, Person* killer);
    // Tells the presentation whether water is near the local player.
    void updateWaterPresence();

    // Content loaders, in the order init runs them.
    void loadMapConfigFactions();
    void loadVisualItems();
    void loadMapConfigResources();
    void loadItemMeshes();
    void loadMapConfigSoldiers();
    // The custom map configuration when there is one, else the map
    // configuration file; a document that does not parse is left empty.
    void loadMapConfigDocument(TiXmlDocument& document);
    // The map configuration's scene, else the one of scene.xml (loaded into
    // the document); without either the program stops. A null map
    // configuration loads the document first.
    const TiXmlElement* getSceneElement(const TiXmlElement* mapConfig, TiXmlDocument& document);
    // The map's objects.svg; reports progress from 0.25 to 0.75.
    void loadMapObjects(const std::string& path);

    void checkWinConditions() override;
    int32_t getSoldierCapacity(int32_t factionIndex) const override;
    int32_t countLivingSoldiers(int32_t factionIndex) const override;
    bool isSpawnPointUsable(const SpawnPoint& point, int32_t factionId, bool requireMapFaction) const override;
    void getSpawnPositions(int32_t factionId, std::vector<Ogre::Vector3>& out, bool preferMapFactionBases,
                           bool includeDisabled) const override;
    // Static points first, then mobile ones (only enabled ones unless asked).
    void collectSpawnPositions(int32_t factionId, std::vector<Ogre::Vector3>& out, bool requireMapFaction,
                               bool includeDisabled) const;
    // One AI soldier of a drawn group at a random usable point, if any.
    void spawnReinforcement(int32_t factionId);
    bool spawnSoldier(int32_t factionId, SoldierGroup* group, Person* oldPerson,
                      const Ogre::Vector3& position) override;
    // A new person with its virtual character near the position (kept 10
    // inside the world), taking over what it may of the old person; none
    // when the position lies in no block.
    Person* createSpawnedPerson(int32_t factionId, SoldierGroup* group, float authority, float jobPoints,
                                Person* oldPerson, const Ogre::Vector3& position, bool keepItems);
    Vehicle* spawnVehicle(int32_t specIndex, const Ogre::Vector3& position, int32_t spawnPointIndex,
                          int32_t ownerFactionId, bool explicitOwner, int32_t vehicleSyncId, int32_t weaponSyncId,
                          bool loading) override;
    // Puts a new vehicle (none: through the interaction) or the given one,
    // repaired, onto the point.
    void respawnVehicleAt(Vehicle* vehicle, int32_t specIndex, const VehicleSpawnRecord& point,
                          Interaction* interaction, int32_t bindingIndex, int32_t ownerFactionId);
    // The faction holding the point's base may field the vehicle; never at a
    // base without owner.
    bool isVehicleEnabledAt(const VehicleSpawnRecord& point, const VehicleSpec* spec) const;
    // Remembers the vehicle as the point's for its definition (and as its
    // current one when asked); answers makeCurrent.
    bool bindVehicleToSpawnPoint(int32_t pointIndex, Vehicle* vehicle, bool makeCurrent);
    // Every point whose vehicle is gone gets one; vehicles one per faction
    // stay at one per faction.
    void respawnVehicles();
    // Parked named vehicles go to the faction whose soldiers stand by them.
    void updateVehicleHolders();
    void startInitialMatch();
    void reset() override;
    // Before a client reads a full snapshot.
    void resetForFullSync();
    // Gives every world block to the base whose block is nearest; once per
    // map. A map without bases stops the program.
    void assignBlocksToBases();
    // The bases among the factions at a match start, by the map's indices
    // or the match settings.
    void divideBases();
    // Rebuilds every faction's blocks that touch a block of another owner.
    void updateBorders();
    // The first soldiers of each faction at a match start, and every
    // person into the virtual simulation near a base of its faction.
    void createInitialPersons();
    void placePersonsAtBases();
    // User characters (alive or dead) per playable faction: active, with
    // capacity and open to clients; playable factions without any count 0.
    void countUserCharactersByFaction(std::map<int32_t, int32_t>& counts) const;
    void updateReinforcements(float dt);
    void updateFactionsAndWinTimer(float dt);
    void declareWinner(int32_t factionId) override;

    // Objects in motion.
    void updateItems(float dt);
    // A plain item named "FreeItem" + n (one count over the program's life)
    // that shows the model with the texture; the caller owns it.
    FreeItem* createFreeItemObject(const std::string& modelName, const std::string& texture);
    Weapon* createWeapon(int32_t weaponIndex, int32_t syncUid) override;
    // The loose items around the block's centre, 3 block widths wide, at any
    // height (see gatherLooseItems).
    void gatherFreeWeaponsNearBlock(const WorldBlock* block, std::vector<Weapon*>& out) const;
    void gatherCarryItemsNearBlock(const WorldBlock* block, std::vector<CarryItem*>& out) const;
    bool untransformCarryItem(int32_t steps, Character* character) override;
    // One-part ids of the loose items at rest near the character that he
    // may pick up: those that fit his slots, and the others.
    void collectNearbyItems(Character* character, std::vector<PickupId>& fitting,
                            std::vector<PickupId>& others);
    // Items the game lists: a grenade or carry item named "Grenade" + n or
    // "CarryItem" + n (one count each over the program's life), not listed;
    // none, after an ERROR line, without a definition.
    Grenade* createGrenade(GrenadeSpec* spec);
    CarryItem* createCarryItem(CarryItemSpec* spec);
    // Short-lived debris of the visual item, listed and in the world; none
    // for an index without a record.
    FreeItem* createVisualItem(int32_t visualItemIndex);
    Grenade* spawnGrenade(int32_t grenadeIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                          bool armed, Character* holder, const std::string& reservedFor, int32_t syncId) override;
    CarryItem* spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                              const std::string& reservedFor, int32_t syncId) override;
    Weapon* spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                        const std::string& reservedFor, int32_t syncId) override;
    void addWeapon(Weapon* weapon) override;
    // Out of the world and the list, then deleted (listed or not); a null
    // one stops the program.
    void removeGrenade(Grenade* grenade);
    void removeCarryItem(CarryItem* item);
    void removeWeapon(Weapon* weapon) override;
    bool hasWeapon(const Weapon* weapon) const override;
    void launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                          int32_t weaponIndex, int32_t syncId) override;
    void collideItems();
    void collideItem(FreeItem* item, bool ignoreCharacters, bool forced, Vehicle* ignoredVehicle);
    void playImpactSound(const Ogre::Vector3& position, int32_t surfaceIndex);

    void fireBullet(const Ogre::Vector3& muzzle, const Ogre::Vector3& velocity, Character* shooter,
                    int32_t weaponIndex) override;
    void updateBullets(float dt);
    // The nearest of body, static object, ground, vehicle, shield and
    // vehicle shield hit along the segment goes to the bullet.
    void sweepBullet(Bullet* bullet, const Ogre::Vector3& from, const Ogre::Vector3& to);
    // The nearest body (part and distance) or nearer shield on the ray; -1
    // for what was not hit.
    Character* raycastCharactersForBullet(const Ogre::Ray& ray, float length, WorldBlock* block,
                                          const Person* shooter, int32_t& bodyPart, float& bodyDistance,
                                          int32_t& shieldIndex, float& shieldDistance);
    StaticObject* raycastStaticObjects(const Ogre::Ray& ray, float length, WorldBlock* block, float& distance);
    void addBullet(Bullet* bullet, const Ogre::Vector3& position, const Ogre::Vector3& velocity);
    // A bullet of a received record, listed where it flies; a record cut
    // short makes none.
    void readBullet(std::istream& in);

    // Explosions, blasts and stabs; every change clients see goes through
    // the interaction.
    void blastVehicles(const Ogre::Vector3& position, const std::vector<Vehicle*>& list, float radius, float damage,
                       float push, Person* cause, bool makeHitSound);
    void handleVehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float radius, float distance,
                             float damage, float push, Person* cause, bool makeHitSound) override;
    void blastCharacters(const Ogre::Vector3& position, const std::vector<Character*>& list, float radius,
                         const std::vector<StaticObject*>& statics, const ProjectileSpec& blast, int32_t kind,
                         int32_t index, Person* cause);
    bool blastBlockedByStaticObjects(const std::vector<StaticObject*>& list, const Ogre::Vector3& origin,
                                     const Ogre::Vector3& direction, float distance,
                                     const StaticObject* excluded) const;
    // The first character in list order whose shield takes the ray.
    Character* blastBlockedByShield(const std::vector<Character*>& list, const Ogre::Vector3& origin,
                                    const Ogre::Vector3& direction, float distance, int32_t& shieldIndex) const;
    bool blastBlockedByTurretShield(const Weapon* weapon, const Ogre::Vector3& origin,
                                    const Ogre::Vector3& direction, float distance, int32_t characterState) const;
    void destroyStaticObjectsInRange(const Ogre::Vector3& origin, const std::vector<StaticObject*>& list, float radius,
                                     float damage, bool lineOfSight, bool needsBlast, bool needsStab) override;
    void destroyStaticObject(StaticObject* object, float distance, float radius,
                             const Ogre::Vector3& direction) override;
    int32_t stab(Character* attacker, const Ogre::Vector3& point, int32_t weaponIndex) override;

    // Deaths and the kill feed. Method hints: 1 shot, 2 blast, 3 stab,
    // 4 drive over.
    using KillTextBuilder = std::string (Game::*)(const std::string& killer, const std::string& victim,
                                                  const std::string& itemName);
    std::string driveKillText(const std::string& killer, const std::string& victim, const std::string& itemName);
    std::string shotKillText(const std::string& killer, const std::string& victim, const std::string& itemName);
    std::string blastKillText(const std::string& killer, const std::string& victim, const std::string& itemName);
    std::string stabKillText(const std::string& killer, const std::string& victim, const std::string& itemName);
    void notifyPlayerKill(Character* victim, Person* killer, const std::string& itemName, KillTextBuilder text,
                          const RewardPair& pair, int32_t method, const std::string& itemKey);
    void notifyKill(Character* victim, Person* killer, const std::string& itemName, KillTextBuilder text,
                    const RewardPair& pair, int32_t method, const std::string& itemKey);
    uint8_t shootKillCharacter(Character* victim, int32_t bone, const Ogre::Vector3& impulse, Person* shooter,
                               int32_t weaponIndex, uint8_t flag) override;
    void blastKillCharacter(Character* victim, const Ogre::Vector3& direction, float distance, float radius,
                            Person* cause, int32_t kind, int32_t index) override;
    void stabKillCharacter(Character* victim, const Ogre::Vector3& point, const Ogre::Vector3& impulse,
                           Character* attacker, int32_t weaponIndex, uint8_t flag) override;
    void runOverCharacter(Character* victim, const Ogre::Vector3& impulse, Vehicle* vehicle) override;
    void killCharacterForced(Character* character, uint8_t flag) override;

    void updateVehicles(float dt);
    // Vehicles against statics, each other and the ground.
    void collideVehicles();
    void expireGrenadesAtVehicle(Vehicle* vehicle) override;

    // Characters, squads and block activation.
    // True when a user's character changed block.
    bool updateCharacterBlocks();
    // Notes the character (and, for a squad leader entering an inactive
    // block, the squad it takes along) when its block changed.
    void collectBlockChanges(Character* character, std::vector<Character*>& changes);
    void handleBlockChange(Character* character);
    // Null block and person: around every user's character. The person's
    // own soldier materialises where it stands.
    void activateBlocksAround(WorldBlock* block, Person* person);
    // Switches from the old centre's neighbourhood (none: nothing was
    // active) to the new centre's; no new centre stops the program.
    void moveActiveArea(WorldBlock* newCentre, WorldBlock* oldCentre);
    // False when the leader stayed in its block.
    bool changeVirtualCharacterBlock(VirtualCharacter* leader);
    // A body for the person from its faction's pool, or a new one; none
    // when the person's soldier group has no soldier model.
    Character* takePooledCharacter(Person* person);
    void createCharacterForPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position,
                                  int32_t weaponSyncUid) override;
    void setUserControl(int32_t machineId, Character* character, bool firstSpawn) override;

    void respawnUserCharacter(int32_t machineId, const Ogre::Vector3& position, bool attemptLoad) override;
    // The new person's block becomes active and its character the user's;
    // none when no soldier could be made for the person.
    Character* finalizeUserCharacter(Person* person, int32_t machineId);

    void setUserInitData(int32_t machineId, const UserInitData& data) override;
    const UserInitData& getUserInitData(int32_t machineId) const override;
    // The leave of an active user on a server.
    void onUserDisconnected(int32_t machineId);
    void updateUserData(int32_t machineId, const UserInitData& data) override;
    void resetUserData(int32_t machineId) override;
    void setSquadTag(int32_t machineId, const std::string& tag, bool apply) override;
    bool isFriendUser(int32_t machineId) const;
    // A squad tag no active user has; empty when all 256 are taken.
    std::string makeFreeSquadTag() const;
    // Two letters for 0..255: aa to kf.
    static std::string squadTagCode(int32_t number);
    // The k-th lower-case letter; empty outside 0..25.
    static std::string squadTagLetter(int32_t k);
    void writeUsers(std::ostream& out, int32_t factionFilter) override;
    bool readUsers(std::istream& in) override;
    float getCommanderRadioReports() const override { return commanderRadioReports; }
    void setCommanderRadioReports(float value) override { commanderRadioReports = value; }
    // The slot positions the users sections told ((-1, -1, -1): unknown).
    const std::vector<Ogre::Vector3>& getUserPositions() const { return userPositions; }
    // The user's stored profile, on a server.
    void loadUserProfile(int32_t machineId);
    bool isServer() const override;
    bool isClient() const override;
    void setServerSettings(const ServerSettings& settings) override { serverSettings = settings; }
    const ClientSettings& getClientSettings() const override { return clientSettings; }
    // The modes of every event-sourced part for a server (true) or offline.
    void switchOnlineModes(bool server);
    // A client records its player's requests and mirrors the rest.
    void switchClientModes();
    // A client of the game's client settings, stored as the host; none when
    // ENet has no host for it.
    Network::Client* createClient();
    // Every controller of the kind, and those made later, take the modes.
    void setCharacterControllerModes(bool applying, bool recording);
    bool isApplyingCharacterControls() const override { return applyCharacterControls; }
    bool isRecordingCharacterControls() const override { return recordCharacterControls; }
    void setVehicleControllerModes(bool applying, bool recording);
    bool isApplyingVehicleControls() const { return applyVehicleControls; }
    bool isRecordingVehicleControls() const { return recordVehicleControls; }
    void setFactionControllerModes(bool applying, bool recording);
    float getPing() const;
    float getPeerPing(int32_t machineId) const;
    uint32_t getLastDisconnectReason() const;
    std::string getHostStatusText(int32_t machineId) const;
    void getPeerAddress(int32_t machineId, std::string& address, int32_t& port) const override;
    const TextTable& getTextTable() const { return texts; }

    // The server list entry of a running server: registered when the server
    // is ready (if its settings ask for it), reported on changes and every
    // 300 s, withdrawn when the client goes.
    void registerInServerList();
    void updateServerListEntry() override;
    void updateServerListReport(float dt);
    void createServerListClient();
    void destroyServerListClient();
    // Player records whose active flag is set.
    int32_t countActiveUsers() const;

    // The start-up's world: terrain layers, world, blocks, interaction and
    // effects, visual items and static objects.
    void initWorld();
    // World construction: the terrain and the fog, then the block grid.
    void createWorld();
    void createWorldBlocks();
    // A base's capture zone spans fewer columns and rows than this.
    static int32_t getMaxBaseBlockSpan() { return 5; }

    void createExplosion(int32_t projectileKind, int32_t projectileIndex, const Ogre::Vector3& position,
                         Person* person) override;
    int32_t chooseWeapon(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                         bool includeAll) override;
    int32_t chooseGrenade(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                          bool includeAll) override;
    int32_t chooseCarryItem(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                            bool includeAll);
    // Among all carry items, as a soldier of authority 1 may carry them.
    int32_t chooseBackpackCarryItem(int32_t slot);
    // A new soldier's items from his group, their amounts rolled from the
    // group's item class chances.
    void equipPerson(Person* person);
    // The group's chance of one carry item in the backpack.
    void addBackpackItem(Person* person);
    // Spends the person's job points on amounts of his slots' items, up to
    // half of each capacity.
    void buyItemsWithJobPoints(Person* person);

    void createInstance(int32_t instanceClass, int32_t index, const Ogre::Vector3& position,
                        const Ogre::Vector3& velocity, const Ogre::Quaternion& orientation, int32_t factionId,
                        Person* person, bool activated, const std::string& key) override;
    void consumeModifierItems(Character* character, int32_t weaponFlag,
                              std::vector<CharacterStateModifier> ItemModifiers::*kind, int32_t& state) override;
    const HotkeyTable& getHotkeys() const { return hotkeys; }

    void setFactionMatchSettings(const std::vector<FactionMatchSettings>& list) override;

    void removeCharacter(Character* character) override;
    // A soldier of a loaded model ("soldierEntity" + n, one count over the
    // program's life) with the model's skeleton, animations and knife,
    // standing at a drawn start place; the model index is the model's place
    // in its soldier group, the colour the faction's. The caller owns him
    // and puts him into play.
    Character* createCharacter(const std::string& modelName, int32_t modelIndex, int32_t soldierGroupId,
                               const Ogre::ColourValue& colour);
    int32_t chooseUserFaction(int32_t requestedFactionId) override;

    const std::vector<Character*>& getUserCharacters() const override { return userCharacters; }
    int32_t getPlayerSoldierRoom() const override;
    GovernArea* createBase(const Ogre::Vector3& centre, const Ogre::Vector3& size, const std::string& name,
                           const std::string& key, int32_t mapFactionIndex, bool capturable) override;
    std::vector<GovernArea*> getBasesByRelation(int32_t relationMode, int32_t factionId) const override;
    std::vector<GovernArea*> getBasesOwnedBy(int32_t factionId) const override;
    // Owned bases that the map gave to a faction.
    std::vector<GovernArea*> getMapBasesOwnedBy(int32_t factionId) const;
    GovernArea* findNearestForeignBase(const WorldBlock* block, int32_t factionId) const override;
    // Owner -1 finds the unowned bases.
    GovernArea* findNearestBaseOwnedBy(const WorldBlock* block, int32_t ownerId) const;
    bool findBaseIdByKey(const std::string& key, int32_t& id) const override;
    bool findNearestForeignBasePosition(const WorldBlock* block, int32_t factionId,
                                        Ogre::Vector3& position) const override;

    float getDayAngle() const { return dayAngle; }
    float getStartingDayPhase() const { return startingDayPhase; }
    float getDayDuration() const { return dayDuration; }
    const std::string& getSaveGameName() const override { return saveGameName; }
    int32_t getSaveGameVersion() const { return saveGameVersion; }
    bool isSlaveMode() const override { return slaveMode; }
    bool isMapMode() const { return mapMode; }
    bool isDebugMode() const { return debugMode; }
    void setDebugMode(bool on) { debugMode = on; }
    bool isPaused() const override { return paused; }
    // Refused (stays unpaused) while a network host exists; a change is
    // reported to the metagame.
    void setPaused(bool on);
    bool isMapFlipped() const override { return mapFlipped; }
    bool isGameOver() const override { return gameOver; }
    int32_t getWinnerFactionId() const override { return winnerFactionId; }
    int32_t getLagMode() const override { return lagMode; }
    const Ogre::Vector3& getViewPoint() const { return viewPoint; }
    void setViewPoint(const Ogre::Vector3& point) { viewPoint = point; }
    const std::string& getMapConfigName() const { return mapConfigName; }
    bool isCampaignComplete() const { return campaignComplete; }
    const std::string& getCampaignCompletionKey() const { return campaignCompletionKey; }
    const std::string& getMapName() const { return mapName; }

    const ProfilingTimer& getSectionTimer(Section section) const { return sectionTimers[section]; }
    Verlet::ParticleSystem* getBodyParticleSystem() const override { return bodyParticles; }
    Verlet::ParticleSystem* getItemParticleSystem() const override { return itemParticles; }
    GameInputHandler* getInputHandler() const override { return inputHandler; }
    GameInput* getGameInput() const override { return gameInput; }
    Visual::HudInterface* getHud() const override { return hud; }
    Network::Host* getNetworkHost() const override { return networkHost; }
    // The game owns the host from here on; stopOnline deletes it.
    void setNetworkHost(Network::Host* host);
    float getInactiveBlockTimer() const { return inactiveBlockTimer; }
    float getStatsTimer() const { return statsTimer; }
    float getStayingAliveTimer() const { return stayingAliveTimer; }
    const std::vector<UserInitData>& getUserInitData() const override { return userInitData; }
    bool isNoSimulation() const override { return noSimulation; }
    Crosshair* getCrosshair() const override { return crosshair; }
    ChatLog* getChatLog() const { return chatLog; }
    Visual::EffectSystemInterface* getEffectSystem() const override { return effectSystem; }
    Visual::ManagerInterface* getVisualManager() const override { return visualManager; }
    Aural::ManagerInterface* getAuralManager() const override { return auralManager; }
    Visual::SettingsInterface* getVisualSettings() const override;
    Aural::SettingsInterface* getAuralSettings() const override;
    ControlMap* getControlMap() const override;
    void refreshPlayerMarkers() override;
    const Ogre::ColourValue& getDayColour() const override { return dayColour; }
    void setDayColour(const Ogre::ColourValue& colour) override { dayColour = colour; }
    const Ogre::ColourValue& getNightColour() const override { return nightColour; }
    void setNightColour(const Ogre::ColourValue& colour) override { nightColour = colour; }
    bool getRandomizeFactionIndex() const override { return randomizeFactionIndex; }
    void setRandomizeFactionIndex(bool on) override { randomizeFactionIndex = on; }
    void setMapFlipped(bool on) override { mapFlipped = on; }
    const std::string& getAmbienceDaySound() const { return ambienceDaySound; }
    void setAmbienceDaySound(const std::string& name) override { ambienceDaySound = name; }
    const std::string& getAmbienceAlertDaySound() const { return ambienceAlertDaySound; }
    void setAmbienceAlertDaySound(const std::string& name) override { ambienceAlertDaySound = name; }
    const std::string& getAmbienceNightSound() const { return ambienceNightSound; }
    void setAmbienceNightSound(const std::string& name) override { ambienceNightSound = name; }
    const std::string& getAmbienceAlertNightSound() const { return ambienceAlertNightSound; }
    void setAmbienceAlertNightSound(const std::string& name) override { ambienceAlertNightSound = name; }
    void setDayDuration(float seconds) override { dayDuration = seconds; }
    void setStartingDayPhase(float phase) override { startingDayPhase = phase; }
    void setMapName(const std::string& name) override { mapName = name; }
    Settings* getSettings() const override { return settings; }
    ProfileManager* getProfileManager() const override { return profileManager; }
    Journal* getJournal() const override { return journal; }
    UserStats* getSummaryStats() const { return summaryStats; }

    // Texts and chat.
    // Reads a translation file; files it names are read first, each once.
    void loadTexts(const std::string& path);
    void readTranslation(const TiXmlElement* element);
    std::string getText(const std::string& key, bool warn) override;
    void readTranslatedText(const TiXmlElement* element, const std::string& name, std::string& text,
                            std::string* rawKey = nullptr) override;
    void addCommanderMessage(const std::string& text, const Ogre::ColourValue& colour, float value,
                             float strength) override;
    void addChatLine(int32_t machineId, const std::string& text, int32_t value) override;
    Ogre::ColourValue getChatColour(int32_t machineId, bool useUserColour) const override;
    const TextTable& getTexts() const { return texts; }

    // The summary profile in the base data folder, and the users' stored
    // profiles.
    void readSummaryProfile();
    void writeSummaryProfile();
    void clearUserProfiles();
    std::string getSummaryProfilePath() const;

    bool isRadioJammedFor(const Character* character) const override;

    bool getCharacterMachineId(const Character* character, int32_t* machineId = nullptr) const override;
    bool getMachineIdOfPerson(const Person* person, int32_t* machineId = nullptr) const override;
    bool isLocalUserCharacter(const Character* character) const override;
    int32_t getLocalMachineId() const override;
    std::string getLocalPlayerName() const override;
    Character* getPlayerCharacter() const override;
    int32_t getPlayerFactionId() const override;
    void setUserCharacter(int32_t machineId, Character* character);
    void applyUserFlag(int32_t machineId, bool penalty);
    void getUserStatsOfCharacter(const Character* character, UserStats** user, UserStats** summary, UserStats** faction,
                                 UserStats** match, bool withFaction) override;
    void getUserStatsOfPerson(const Person* person, UserStats** user, UserStats** summary, UserStats** faction,
                              UserStats** match, bool withFaction) override;
    void addUserStatsText(const Character* character, const std::string& text) override;
    const std::vector<UserStats>& getUserStats() const override { return userStats; }
    const std::vector<UserStats>& getUserMatchStats() const override { return userMatchStats; }
    const std::vector<UserStats>& getFactionStats() const { return factionStats; }
    bool copyUserStats(int32_t machineId, UserStats& out) const;
    bool copyUserMatchStats(int32_t machineId, UserStats& out) const;
    bool setUserStats(int32_t machineId, const UserStats& stats) override;
    bool setUserMatchStats(int32_t machineId, const UserStats& stats) override;
    void syncUserAchievements(int32_t machineId) override;
    // With team kills as score every other person counts.
    bool isHostileForScore(const Person* person, const Character* character) const;

    void giveReward(Person* person, const Ogre::Vector3& position, const RewardPair& pair, float factor) override;
    void changeXp(Person* person, const Ogre::Vector3& position, const RewardValue& value, float factor) override;
    void changeRp(Person* person, const Ogre::Vector3& position, float amount) override;
    void rewardKill(Character* victim, Person* killer, const RewardPair& enemyPair, const RewardPair& friendlyPair,
                    uint8_t flag);
    // A hostile kill's pair is shared with a gunner's driver or a shielded
    // teammate close by.
    void rewardKillWithShare(Character* victim, Person* killer, const RewardPair& enemyPair,
                             const RewardPair& friendlyPair);
    void shareKillReward(Person* killer, float& factor, const RewardPair& pair, float victimAuthority);
    void requestCall(const Ogre::Vector3& position, int32_t callIndex, Character* character,
                     int32_t factionId) override;

    Vehicle* chooseVehicleFor(int32_t factionId, WorldBlock* block, int32_t squadSize, const Ogre::Vector3& from,
                              const Ogre::Vector3& to, bool wantGunner, bool ignoreDistance, int32_t range,
                              bool requireDriverSlot) override;
    bool evaluateGunnerVehicle(Person* person, const Ogre::Vector3& position, WorldBlock* block, Vehicle* vehicle,
                               bool checkEnemies, VehicleTask* task) override;
    Vehicle* findVehicleForPerson(Person* person, const Ogre::Vector3& position, WorldBlock* block, bool inBlockOnly,
                                  bool checkEnemies, VehicleTask* task) override;
    WorldBlock* pickOtherOwnBaseBlock(int32_t factionId, GovernArea* avoid) override;
    Ogre::Vector3 getVehicleSpawnPosition(GovernArea* base, int32_t vehicleSpecIndex,
                                          const Ogre::Vector3& fallback) override;

    void findVisibleEnemies(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                            const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                            const SightParams& params) const override;
    // As the visible ones, but never the wounded, and with vehicles only
    // those in vehicles.
    void findTargetableEnemies(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                               const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                               const SightParams& params, bool vehiclesOnly) const;
    // The search of guns over the 3 by 3 blocks, which also sees the virtual
    // soldiers of inactive blocks; a gun that sees fewer than five gets
    // random aim points towards the bases ahead.
    void findVisibleEnemyPositions(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                                   const Ogre::Vector3& viewDirection, std::vector<Ogre::Vector3>& out,
                                   const SightParams& params, VehicleTask* task) const;
    // Up to count bases but the one left out, nearest block centre first on
    // the ground; equal distances keep the game's order.
    std::vector<GovernArea*> findNearestBases(const Ogre::Vector3& point, int32_t count,
                                              const GovernArea* leaveOut) const;
    // Ten random points on the ground around a spot up to 30 ahead; those
    // off the world are dropped.
    void scatterAimPoints(const Ogre::Vector3& origin, const Ogre::Vector3& direction, float distance,
                          std::vector<Ogre::Vector3>& out) const;
    Character* chooseEnemyTarget(const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection, float sightRange,
                                 const StaticObject* ownCover, const CharacterAiSpec& parameters, float rangeFactor,
                                 bool vehiclesOnly, float eyeHeight, const Ogre::Vector3* squadTarget,
                                 const Vehicle* ownVehicle, WorldBlock* block, int32_t factionId, bool strictCover,
                                 float turretCosine, VehicleTask* task) const override;
    // The same choice over positions; NEGATIVE_UNIT_X when there is nothing
    // to aim at.
    Ogre::Vector3 chooseAimPoint(const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection, float sightRange,
                                 const StaticObject* ownCover, const CharacterAiSpec& parameters, float rangeFactor,
                                 bool vehiclesOnly, float eyeHeight, const Ogre::Vector3* squadTarget,
                                 const Vehicle* ownVehicle, WorldBlock* block, int32_t factionId, bool strictCover,
                                 float turretCosine, VehicleTask* task) const;
    Character* chooseTurretTarget(int32_t factionId, WorldBlock* block, const Vehicle* vehicle, int32_t seat,
                                  float sightRange, const CharacterAiSpec& parameters) const override;
    Ogre::Vector3 chooseTurretAimPoint(int32_t factionId, WorldBlock* block, const Vehicle* vehicle, int32_t seat,
                                       float sightRange, const CharacterAiSpec& parameters,
                                       VehicleTask* task) const override;

    bool isNight() const override;
    float getDaylightFactor() const override;
    void setDayAngle(float angle);

    void showHudMessage(const std::string& text) override;
    // "+3 RP" style, only with score notification on; nothing for 0.
    void showFloatingNumber(const Ogre::Vector3& position, const std::string& suffix, float value);
    void notifyHudMatchOver() override;
    void setMapViewOverlay(const std::string& texture) override;
    const std::string& getMapViewOverlay() const { return mapViewOverlay; }
    void setScoreEntry(int32_t index, const std::pair<std::string, Ogre::ColourValue>& entry) override;
    const std::vector<std::pair<std::string, Ogre::ColourValue>>& getScoreEntries() const override {
        return scoreEntries;
    }
    void setScoreMaxText(const std::string& text) override;
    void setSoundtrack(const std::string& fileName) override { soundtrack = fileName; }
    const std::string& getSoundtrack() const { return soundtrack; }
    const std::string& getScoreMaxText() const override { return scoreMaxText; }
    bool tryPlaySound(const SoundTable* table, int32_t soundId, const Ogre::Vector3& position);
    void playSoundVariant(const SoundTable* table, int32_t soundId, const std::vector<int32_t>& offsets,
                          const Ogre::Vector3& position) override;
    void playWeaponEffects(int32_t weaponSpecIndex, const Ogre::Vector3& position, const Ogre::Vector3& direction);

    float getGameWinTimer() const override { return winTimer; }
    void setGameTimer(float seconds, int32_t faction, bool stopped) override;
    bool isMatchEndCountdownRunning() const override { return matchEndCountdown >= 0.0f; }
    void completeCampaign(const std::string& key, bool notify) override;
    Ogre::ColourValue getFactionColour(int32_t factionId) const;
    bool hasZeroCapacity(int32_t factionIndex) const override;
    bool hasMapFactionBase() const;
    void applyVehicleSpecResults(int32_t vehicleSpecIndex, int32_t factionId);
    void addVehicleCapacityBonus(int32_t& count, int32_t faction) const;
    // The last offset whose list under base + offset is not empty wins.
    static void findLastListedVariant(const std::map<int32_t, std::vector<int32_t>>& lists, int32_t base,
                                      const std::vector<int32_t>& offsets, int32_t& id);
    MatchSettings& getMatchSettings() override { return matchSettings; }
    // The entry, or (-1, -1, -1) past the list's end.
    static Ogre::Vector3 getVectorAt(const std::vector<Ogre::Vector3>& list, int32_t index);
    static int32_t getGridIndex(int32_t column, int32_t row, int32_t rowLength) { return column + row * rowLength; }

    void setAiReduction(float reduction) override { matchSettings.player_ai_reduction = reduction; }
    void setBaseCaptureSystem(int32_t system) override { matchSettings.base_capture_system = system; }
    bool isFovEnabled() const override { return matchSettings.fov; }
    void setFovEnabled(bool on) { matchSettings.fov = on; }
    // The full path of a file of the session's resources; empty when absent.
    std::string findSessionResource(const std::string& name) const;

    // The heights of one cross-section of a platform being built: on the
    // ground (0.1 above it) when following the ground, at both ends or only
    // at the start; else both at the given height.
    void setPlatformPointHeights(Ogre::Vector3& start, Ogre::Vector3& end, bool followGround, bool perPoint,
                                 float& height) const;

    // Counted down by the update; HUD and commander messages wait while it
    // is 0 or more.
    float messageSuppressionTimer = 0.1f;

private:
    friend struct GameTestAccess;

    void loadTextFile(const std::string& path);
    // A client's slots when a users section brings another count: empty
    // slots and default records, new statistics but the local machine's.
    void resizeUserSlots(size_t count);
    // The living soldiers of active hostile factions near the block that
    // pass the sight cone, in block order.
    void collectEnemiesInSight(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                               const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                               const SightParams& params, bool skipWounded, bool vehiclesOnly) const;
    // The loading bar at the share (0..1) of the world-objects stage,
    // computed in double precision.
    static float worldObjectsProgress(double share);
    // The static objects, trench lines, platforms and the visuals the game
    // keeps for them.
    void deleteStaticWorld();
    // The visual object of a static object, from the visual manager (the
    // do-nothing object when there is none); the game keeps it.
    Visual::Object* createStaticObjectVisual(const std::string& meshName, const Ogre::Vector3& position,
                                             const Ogre::Quaternion& orientation);
    // The generator the creators hand their visuals to; made on first use.
    Visual::GeneratorInterface* getVisualGenerator();
    void fillUserStats(int32_t machineId, int32_t factionId, UserStats** user, UserStats** summary,
                       UserStats** faction, UserStats** match, bool withFaction);
    // The parts that own the battle's state; they outlive everything else
    // the game holds.
    std::unique_ptr<ContentTables> contentTables;
    std::unique_ptr<ObjectRegistry> objectRegistry;
    std::unique_ptr<BlockGrid> blockGrid;
    ProfilingTimer sectionTimers[SECTION_COUNT];
    std::vector<Visual::Object*> staticObjectVisuals;
    Visual::GeneratorInterface* visualGenerator = nullptr;
    Verlet::ParticleSystem* bodyParticles = nullptr;
    Verlet::ParticleSystem* itemParticles = nullptr;
    float dayAngle;
    float startingDayPhase;
    float dayDuration = 360.0f;
    float reinforcementTimer = 0.0f;
    float reinforcementLongTimer = 0.0f;
    GameInputHandler* inputHandler = nullptr;
    GameInput* gameInput = nullptr;
    bool mapMode = false;
    bool debugMode = false;
    float inactiveBlockTimer = 0.0f;
    float teamUpdateTimer = 0.0f;
    Visual::HudInterface* hud = nullptr;
    float bodyCleanupTimer = 0.0f;
    int32_t playerBodies = 0;  // marked left by a player, not yet removed
    std::string saveGameName = "_default.save";
    float profileSaveTimer = 0.0f;
    int32_t saveGameVersion = ContentTables::GAME_VERSION;
    bool slaveMode = false;
    Network::Host* networkHost = nullptr;
    ServerListClient* serverListClient = nullptr;
    float serverListTimer = -1.0f;
    ServerSettings serverSettings;
    std::string serverStartFault;
    ClientSettings clientSettings;
    MatchSettings matchSettings;
    std::vector<Character*> userCharacters;
    std::vector<UserInitData> userInitData;
    // The platform friends' user names, for a client's user interface.
    std::set<std::string> friendNames;
    std::vector<UserStats> userStats;
    std::vector<UserStats> userMatchStats;
    std::vector<UserStats> factionStats;
    UserStats* summaryStats = nullptr;
    float winTimerStep = 0.0f;
    float statsTimer = 0.0f;
    Ogre::ColourValue dayColour = DEFAULT_DAY_COLOUR;
    Ogre::ColourValue nightColour = DEFAULT_NIGHT_COLOUR;
    bool defaultMapStandIn = false;
    bool paused = false;
    bool applyCharacterControls = true;
    bool recordCharacterControls = false;
    bool applyVehicleControls = true;
    bool recordVehicleControls = false;
    float reinforcementShortTimer = -1.0f;
    float nextMatchCountdown = -1.0f;
    bool randomizeFactionIndex = true;
    Crosshair* crosshair = nullptr;
    bool mapFlipped = false;
    bool gameOver = false;
    int32_t winnerFactionId = 0;
    float winTimer = -1.0f;
    bool winTimerRunning = false;
    ChatLog* chatLog = nullptr;
    Visual::EffectSystemInterface* effectSystem = nullptr;
    Visual::ManagerInterface* visualManager = nullptr;
    std::vector<Ogre::Vector3> userPositions;
    float commanderRadioReports = 1.0f;
    Aural::ManagerInterface* auralManager = nullptr;
    Ogre::Vector3 viewPoint = Ogre::Vector3(512.0f, 0.0f, 512.0f);
    Settings* settings = nullptr;
    Call* pendingCall = nullptr;
    bool loadDiscarded = false;
    float stayingAliveTimer = 0.0f;
    bool noSimulation = false;
    float matchEndCountdown = -1.0f;
    PlatformService platformService;
    float commanderMessageLevel = 1.0f;
    std::string mapViewOverlay;
    std::vector<std::pair<std::string, Ogre::ColourValue>> scoreEntries;
    std::string scoreMaxText;
    ProfileManager* profileManager = nullptr;
    float clientReconnectDelay = -1.0f;
    bool campaignComplete = false;
    TextTable texts;
    std::string soundtrack;
    int32_t lagMode = 0;
    std::string mapConfigName = "map_config.xml";
    Journal* journal = nullptr;
    int32_t updatesThisFrame = 0;
    // A game's first tick only services the network.
    bool firstTick = true;
    float squadSizeTimer = 0.0f;
    // Translation files read during the current outermost loadTexts.
    std::set<std::string> textFilesRead;
    int32_t textFileDepth = 0;
    // Reused by the neighbourhood queries so they do not allocate.
    mutable std::vector<Character*> sightCharactersScratch;
    std::vector<WorldBlock*> nearBlocksScratch;
    // Reused by the AI's vehicle choice.
    std::vector<Vehicle*> vehicleChoiceScratch;
    std::vector<Character*> vehicleChoiceCharactersScratch;
    // Reused by the per-frame block bookkeeping of the characters.
    std::vector<Character*> blockChangesScratch;
    // Reused by the per-client object updates of the server's step.
    std::vector<Character*> updateCharactersScratch;
    std::vector<Vehicle*> updateVehiclesScratch;
    std::vector<Grenade*> updateGrenadesScratch;
    std::vector<CarryItem*> updateCarryItemsScratch;
    std::vector<Weapon*> updateWeaponsScratch;
    std::vector<StaticObject*> updateStaticsScratch;

    // Values stored for other subsystems and the save-game reader.
    std::string ambienceDaySound = "ambient_daytime.wav";
    std::string ambienceAlertDaySound;
    std::string ambienceNightSound = "ambient_nighttime.wav";
    std::string ambienceAlertNightSound;
    std::string mapName;
    HotkeyTable hotkeys;
    std::string campaignCompletionKey = "default";
    std::string metagameTextA;
    std::string metagameTextB;
};

// The box of a footprint standing on the ground: width along x, depth along
// z, centred on the origin.
Ogre::AxisAlignedBox makeFootprintBox(float width, float height, float depth);
