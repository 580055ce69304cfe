#pragma once

#include "ai/VehicleTask.h"
#include "core/Handle.h"

#include <cstdint>
#include <map>
#include <vector>

class AiSystem;
class BlockGrid;
class Faction;
class FactionController;
class GameServices;
class GovernArea;
class MatchFacet;
class ObjectRegistry;
class Person;
class Vehicle;
class WorldBlock;
struct BlockAssignment;
struct CommanderSettings;
struct DefensePlan;
struct TeamSizes;

// The soldier AI's last judgement of a vehicle, kept for soldiers in
// inactive blocks.
struct VehicleDecision {
    uint8_t result = 0;
    VehicleTask task;
};

// Orders keyed objects by grid index or id, so a seeded run repeats.
struct BlockOrder {
    bool operator()(const WorldBlock* a, const WorldBlock* b) const;
};
struct BaseOrder {
    bool operator()(const GovernArea* a, const GovernArea* b) const;
};
struct VehicleOrder {
    bool operator()(const Vehicle* a, const Vehicle* b) const;
};

// The automatic commander of one faction, stepped by the AI scheduler every
// 2.0 s of game time. It only orders attack blocks through the faction's
// controller and gives move and hold orders to persons.
class CommanderAi {
public:
    CommanderAi() = default;
    virtual ~CommanderAi() = default;
    CommanderAi(const CommanderAi&) = delete;
    CommanderAi& operator=(const CommanderAi&) = delete;

    void init(GameServices* game, AiSystem* aiSystem);
    void setController(FactionController* value) { controller = value; }
    void setFaction(Faction* value) { faction = value; }
    void update(float dt);
    // A new match starts, or a save game was loaded: the commander starts
    // its planning afresh.
    void onMatchStart();
    void onGameLoaded();
    // The metagame names a base to attack; none lets the commander choose.
    void setPreferredTarget(GovernArea* base);
    WorldBlock* getPreferredTarget() const { return preferredTarget; }

    // Vehicle judgements for soldiers in inactive blocks.
    bool findVehicleDecision(const Vehicle* vehicle, uint8_t& result) const;
    void storeVehicleDecision(Vehicle* vehicle, const VehicleDecision& decision);

    // Block choices.
    WorldBlock* getRandomBlockAround(WorldBlock* block, int32_t spread) const;
    WorldBlock* findFrontBlock(WorldBlock* block, WorldBlock* towards) const;
    WorldBlock* findRearBlock(WorldBlock* block, WorldBlock* towards) const;
    WorldBlock* findAlignedBlock(WorldBlock* block, WorldBlock* towards, float alignment) const;
    WorldBlock* findRightFlankBlock(WorldBlock* block, WorldBlock* towards) const;
    WorldBlock* findLeftFlankBlock(WorldBlock* block, WorldBlock* towards) const;
    WorldBlock* findSideBlock(WorldBlock* block, WorldBlock* towards, float along, float across) const;
    WorldBlock* pickSideBase(const std::vector<GovernArea*>& enemyBases, WorldBlock* target) const;

    // Attack target and breaks.
    bool chooseAttackTarget();
    void setAttackBreak(bool start, bool propagate);
    bool isAttackEngaged() const;
    bool hasAttackBoost() const;

    // Regroups idle attackers, launches those gathered at the start towards
    // the target and sends those near the target into its capture zone.
    void updateAttackAdvance(float dt);

    GameServices* getGame() const { return game; }
    AiSystem* getAiSystem() const { return aiSystem; }
    FactionController* getController() const { return controller; }
    Faction* getFaction() const { return faction; }
    int32_t getFactionIndex() const;
    const CommanderSettings& getCommanderSettings() const;
    float getAttackShare() const;
    float getBaseDefenseShare() const;
    int32_t getAttackersWanted() const;
    bool isFinalAttack() const { return finalAttack; }
    bool isOnBreak() const { return breakTimer >= 0.0f; }
    float getBreakTimer() const { return breakTimer; }
    int32_t getBreakCount() const { return breakCount; }
    int32_t getProtectorCount() const { return protectorCount; }
    WorldBlock* getAttackStartBlock() const;
    WorldBlock* getAttackTargetBlock() const;
    int32_t getDefensePlanCount(const WorldBlock* block) const;
    // The person sent to drive the vehicle, if any.
    Person* getVehicleDriver(const Vehicle* vehicle) const;
    size_t getVehicleDecisionCount() const { return vehicleDecisions.size(); }
    // Updates since construction.
    int32_t getUpdateCount() const { return updateCount; }

private:
    using BlockCounts = std::map<WorldBlock*, int32_t, BlockOrder>;

    void pruneVehicleDecisions();
    void checkRivals();
    void assignDrivers(BlockCounts& protectorBlocks);
    void releaseVehicle(Vehicle* vehicle);
    Person* findDriverFor(const Vehicle* vehicle, WorldBlock* block) const;
    void holdAfterCapture();
    void sortLeaders(std::vector<Person*>& crewLeaders, std::vector<Person*>& defenseLeaders);
    bool isAttackerOrPlayer(const Person* person) const;
    bool isAvailableForDefense(const Person* person) const;
    bool isArmedCrew(const Person* person, const Vehicle* vehicle) const;
    // Soldiers wanted per block for defense; also lists the enemy bases.
    void planDefense(const std::vector<GovernArea*>& ownBases, const BlockCounts& protectorBlocks, float dt,
                     std::vector<GovernArea*>& enemyBases, DefensePlan& plan);
    void placeBaseDefense(const std::vector<GovernArea*>& ownBases, const std::vector<GovernArea*>& enemyBases,
                          float baseAmount, float dt, DefensePlan& plan);
    void placeBorderDefense(const std::vector<GovernArea*>& ownBases, int32_t freeSoldiers, DefensePlan& plan);
    void pullTowardsCombat(DefensePlan& plan) const;
    // Places the defense squads on the plan, which it empties; the blocks
    // left with a surplus go to the leftovers.
    void assignDefenseSquads(const std::vector<Person*>& defenseLeaders, DefensePlan& plan, TeamSizes& teamSizes,
                             std::vector<BlockAssignment>& leftovers);
    void dispatchAttack(const std::vector<GovernArea*>& ownBases, const std::vector<GovernArea*>& enemyBases,
                        const std::vector<Person*>& crewLeaders, std::vector<BlockAssignment>& leftovers,
                        TeamSizes& teamSizes);
    WorldBlock* chooseDispatchDestination(int32_t size, int32_t amount, WorldBlock* start, WorldBlock* target,
                                          const std::vector<GovernArea*>& enemyBases) const;

    GameServices* game = nullptr;
    // The game's grid, registry and match, for the block choices, the
    // attack, the defense and the dispatch; null without a game.
    BlockGrid* grid = nullptr;
    ObjectRegistry* registry = nullptr;
    MatchFacet* match = nullptr;
    AiSystem* aiSystem = nullptr;
    Faction* faction = nullptr;
    FactionController* controller = nullptr;
    bool finalAttack = false;
    std::map<WorldBlock*, int32_t, BlockOrder> defensePlan;
    std::map<GovernArea*, float, BaseOrder> contestedBases;
    std::map<Vehicle*, ZKT::Handle<Person>, VehicleOrder> vehicleDrivers;
    float regroupTimer = 10.0f;
    int32_t protectorCount = 0;
    WorldBlock* preferredTarget = nullptr;
    WorldBlock* lastTarget = nullptr;
    float breakTimer = -1.0f;
    int32_t breakCount = 0;
    bool rivalsCommanded = true;
    std::map<Vehicle*, VehicleDecision, VehicleOrder> vehicleDecisions;
    int32_t updateCount = 0;
};
