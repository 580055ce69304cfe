/*
 * Runs one faction's periodic command step: it finds drivers for vehicles, answers a capture and
 * sorts squad leaders into crews and defenders before the defense and attack are planned. Each
 * update passes through these stages in a fixed order, because later ones read the order classes
 * and the protector count that earlier ones set. Soldiers are handled in two ways: those in active
 * blocks are reached through characters and team infos, those in inactive blocks through the
 * virtual characters of the block. The driver and decision maps live across updates and are keyed
 * by vehicle pointers, so they must be emptied when the vehicles are deleted.
 */
#include "factions/CommanderAi.h"

#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "definitions/VehicleSpec.h"
#include "factions/CommanderSettings.h"
#include "factions/DefensePlan.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterOrder.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>

// Compares rows first, then columns, so column 5 of row 1 sorts before column 0 of row 2. The
// pointer only breaks a tie, which keeps two distinct blocks from being taken for one key. Both
// arguments are dereferenced, so null can't be a key.
bool BlockOrder::operator()(const WorldBlock* a, const WorldBlock* b) const {
    int32_t columnA = 0, rowA = 0, columnB = 0, rowB = 0;
    a->getGridIndex(columnA, rowA);
    b->getGridIndex(columnB, rowB);
    if (rowA != rowB)
        return rowA < rowB;
    if (columnA != columnB)
        return columnA < columnB;
    return a < b;
}

bool BaseOrder::operator()(const GovernArea* a, const GovernArea* b) const {
    if (a->getId() != b->getId())
        return a->getId() < b->getId();
    return a < b;
}

// The comparison reads the ids through the pointers, so even a lookup in a map ordered this way
// touches the vehicles already stored. A key must therefore leave the map before its vehicle is
// deleted, or be dropped by clear(), which compares nothing.
bool VehicleOrder::operator()(const Vehicle* a, const Vehicle* b) const {
    if (a->getId() != b->getId())
        return a->getId() < b->getId();
    return a < b;
}

void CommanderAi::init(GameServices* newGame, AiSystem* newAiSystem) {
    game = newGame;
    grid = newGame ? &newGame->getBlockGrid() : nullptr;
    registry = newGame ? &newGame->getRegistry() : nullptr;
    match = newGame;
    aiSystem = newAiSystem;
    lastTarget = nullptr;
    vehicleDecisions.clear();
}

void CommanderAi::onMatchStart() {
    // Zero or more counts as being on a break, so a start time of 0 still holds until an update
    // takes the timer below zero. The count of 2 keeps chooseAttackTarget from adding a second
    // break after this one.
    breakTimer = getCommanderSettings().start_attack_break_time;
    breakCount = 2;
    // The reset before a match or a loaded game deleted every vehicle: the
    // maps keyed by them must not outlive it.
    vehicleDecisions.clear();
    vehicleDrivers.clear();
}

void CommanderAi::onGameLoaded() {
    // A loaded game starts without a break, and the count of 2 also rules out the extension for a
    // base that isn't fully held yet.
    breakTimer = -1.0f;
    breakCount = 2;
    vehicleDecisions.clear();
    vehicleDrivers.clear();
}

void CommanderAi::setPreferredTarget(GovernArea* base) {
    preferredTarget = base ? base->getWorldBlock() : nullptr;
}

bool CommanderAi::findVehicleDecision(const Vehicle* vehicle, uint8_t& result) const {
    auto found = vehicleDecisions.find(const_cast<Vehicle*>(vehicle));
    if (found == vehicleDecisions.end())
        return false;
    result = found->second.result;
    return true;
}

void CommanderAi::storeVehicleDecision(Vehicle* vehicle, const VehicleDecision& decision) {
    vehicleDecisions[vehicle] = decision;
}

int32_t CommanderAi::getFactionIndex() const { return faction->getIndex(); }

const CommanderSettings& CommanderAi::getCommanderSettings() const { return faction->getCommanderSettings(); }

float CommanderAi::getAttackShare() const {
    const CommanderSettings& settings = getCommanderSettings();
    return 1.0f - (settings.base_defense + settings.border_defense);
}

float CommanderAi::getBaseDefenseShare() const {
    const CommanderSettings& settings = getCommanderSettings();
    if (!finalAttack)
        return settings.base_defense;
    return std::max(0.0f, settings.base_defense - settings.reduce_defense_for_final_attack);
}

// The protectors come off the capacity before the share is applied, and the result is cut to a
// whole number. With a base defense of 0.5, a border defense of 0.25, a capacity of 100 and 10
// protectors, 0.25 * 90 = 22.5 gives 22. In the final attack with a reduction of 0.25, the share
// is 0.5 and the result 45. The protector count is the one from the latest assignDrivers.
int32_t CommanderAi::getAttackersWanted() const {
    float share = 1.0f - getBaseDefenseShare() - getCommanderSettings().border_defense;
    return int32_t(share * float(game->getSoldierCapacity(getFactionIndex()) - protectorCount));
}

WorldBlock* CommanderAi::getAttackStartBlock() const { return faction->getAttackStartBlock(); }

WorldBlock* CommanderAi::getAttackTargetBlock() const { return faction->getAttackTargetBlock(); }

int32_t CommanderAi::getDefensePlanCount(const WorldBlock* block) const {
    auto found = defensePlan.find(const_cast<WorldBlock*>(block));
    return found == defensePlan.end() ? 0 : found->second;
}

Person* CommanderAi::getVehicleDriver(const Vehicle* vehicle) const {
    auto found = vehicleDrivers.find(const_cast<Vehicle*>(vehicle));
    return found == vehicleDrivers.end() ? nullptr : found->second.get();
}

void CommanderAi::update(float dt) {
    ++updateCount;
    pruneVehicleDecisions();
    const CommanderSettings& settings = getCommanderSettings();
    // These early returns also stop the break timer: a break doesn't run down while the faction is
    // without comms, has its AI off or owns no base.
    if (!faction->isCommsEnabled() || !settings.ai_active)
        return;
    const std::vector<GovernArea*> ownBases = game->getBasesOwnedBy(getFactionIndex());
    if (ownBases.empty())
        return;
    if (settings.attack_break_time > 0.0f && getFactionIndex() == 0)
        checkRivals();
    if (breakTimer >= 0.0f) {
        // The timer ends only below zero: with steps of 2.0 s, a break of 3 s goes to 1 and then
        // to -1, ending in the second update. The count then rises once, which chooseAttackTarget
        // reads to limit breaks in a row.
        breakTimer -= dt;
        if (breakTimer < 0.0f)
            ++breakCount;
    }
    bool captured = chooseAttackTarget();

    BlockCounts protectorBlocks;
    protectorCount = 0;
    // Drivers are sent before the leaders are sorted, so that a person who has just been given
    // order class 3 is no longer picked for defense in the same update.
    assignDrivers(protectorBlocks);
    // The hold orders must go out before sortLeaders, which reads the order classes to decide who
    // is free for defense.
    if (captured)
        holdAfterCapture();
    std::vector<Person*> crewLeaders;
    std::vector<Person*> defenseLeaders;
    sortLeaders(crewLeaders, defenseLeaders);
    // Without defense distribution the step ends here, so no squads are dispatched and the attack
    // isn't advanced, though the target, drivers and holds above have been handled.
    if (!settings.distribute_defense)
        return;
    DefensePlan plan;
    std::vector<GovernArea*> enemyBases;
    planDefense(ownBases, protectorBlocks, dt, enemyBases, plan);
    TeamSizes teamSizes;
    std::vector<BlockAssignment> leftovers;
    assignDefenseSquads(defenseLeaders, plan, teamSizes, leftovers);
    dispatchAttack(ownBases, enemyBases, crewLeaders, leftovers, teamSizes);
    updateAttackAdvance(dt);
}

// Keeps a judgement only while the vehicle is frozen, active, unbroken and owned by this faction.
// The loop moves on with the iterator erase returns, since the erased one is no longer valid.
void CommanderAi::pruneVehicleDecisions() {
    for (auto entry = vehicleDecisions.begin(); entry != vehicleDecisions.end();) {
        const Vehicle* vehicle = entry->first;
        bool keep = vehicle->isFrozen() && vehicle->isActive() && !vehicle->isBroken() &&
                    vehicle->getOwnerId() == getFactionIndex();
        entry = keep ? std::next(entry) : vehicleDecisions.erase(entry);
    }
}

bool CommanderAi::isAttackerOrPlayer(const Person* person) const {
    return person->getOrderClass() == 2 || game->getMachineIdOfPerson(person);
}

bool CommanderAi::isAvailableForDefense(const Person* person) const {
    return !isAttackerOrPlayer(person) && person->getOrderClass() != 3;
}

bool CommanderAi::isArmedCrew(const Person* person, const Vehicle* vehicle) const {
    return !isAttackerOrPlayer(person) && vehicle && vehicle->getSpec() && vehicle->getSpec()->hasDriverAndGunner();
}

// Gives the driver a hold order and drops the handle, but only for a living person. The lookup
// creates an empty entry for a vehicle that had none, so an entry in the map doesn't mean that a
// driver exists.
void CommanderAi::releaseVehicle(Vehicle* vehicle) {
    ZKT::Handle<Person>& entry = vehicleDrivers[vehicle];
    Person* person = entry.get();
    if (person && !person->isDead()) {
        person->orderHold();
        entry.release();
    }
}

namespace {

bool leaderUsesVehicles(const Person* person) {
    const SoldierGroup* group = person->getSoldierGroup();
    const CharacterAiSpec* spec = group ? group->getCharacterAiSpec() : nullptr;
    return spec && spec->USES_VEHICLES;
}

}  // namespace

// Takes the first suitable leader in list order, without comparing distances. In an active block a
// character counts as a leader when it is a key of the team infos, and persons with a machine id
// are passed over. A leader without a fighter AI is not held back by the vehicle pause.
Person* CommanderAi::findDriverFor(const Vehicle*, WorldBlock* block) const {
    const int32_t index = getFactionIndex();
    if (block->isActive()) {
        const auto& teams = game->getRegistry().getTeamInfos();
        for (Character* character : game->getRegistry().getCharacters()) {
            Person* person = character->getPerson();
            if (!person || character->isDead() || character->getFactionId() != index ||
                character->getWorldBlock() != block || game->getMachineIdOfPerson(person) ||
                teams.find(character) == teams.end())
                continue;
            // One who gave a vehicle up keeps off vehicles for a while.
            const FighterAi* ai = aiSystem ? aiSystem->findFighterAi(character) : nullptr;
            if (leaderUsesVehicles(person) && (!ai || ai->mayUseVehicles()))
                return person;
        }
        return nullptr;
    }
    for (VirtualCharacter* leader : block->getVirtualLeaders()) {
        Person* person = leader->getPerson();
        if (person && !leader->isDead() && leader->getFactionId() == index && leaderUsesVehicles(person))
            return person;
    }
    return nullptr;
}

void CommanderAi::assignDrivers(BlockCounts& protectorBlocks) {
    const int32_t index = getFactionIndex();
    for (Vehicle* vehicle : game->getRegistry().getVehicles()) {
        if (vehicle->getOwnerId() != index || !vehicle->needsProtection())
            continue;
        if (vehicle->isBroken() || vehicle->isLocked()) {
            releaseVehicle(vehicle);
            continue;
        }
        const VehicleSpec* spec = vehicle->getSpec();
        WorldBlock* block = game->getBlockGrid().getBlockAt(vehicle->getPosition());
        if (!block)
            continue;
        const GovernArea* base = block->getGovernArea();
        // A vehicle with a driver slot gets protectors wherever it stands, one without only inside
        // a base of this faction. This comes before the steering test, so a vehicle that can't be
        // steered is still protected though it gets no driver.
        if ((base && base->getOwnerId() == index) || spec->hasDriverSlot) {
            protectorBlocks[block] = spec->protectors;
            protectorCount += spec->protectors;
        }
        if (!vehicle->isSteerable()) {
            releaseVehicle(vehicle);
            continue;
        }
        if (!spec->allow_ai_to_use || !spec->hasDriverSlot)
            continue;
        ZKT::Handle<Person>& entry = vehicleDrivers[vehicle];
        Person* person = entry.get();
        if (person && !person->isDead()) {
            WorldBlock* personBlock = person->getWorldBlock();
            // A driver stays assigned while within one block of the vehicle, with both blocks
            // active or both inactive, and still under the class 3 order. Another order, given by
            // anyone, thus ends the assignment. Whether kept or released, no replacement is sought
            // until a later update.
            bool keep = personBlock && personBlock->isActive() == block->isActive() && personBlock->isNear(block, 1) &&
                        person->getOrderClass() == 3;
            if (!keep) {
                person->setAuthority(0.3f);
                releaseVehicle(vehicle);
            }
            continue;
        }
        Person* driver = findDriverFor(vehicle, block);
        if (driver && game->getRegistry().getValidPerson(driver)) {
            driver->orderMove(vehicle->getPosition(), 3);
            entry.release();
            entry = driver->acquireHandle();
            driver->setAuthority(1.0f);
        }
    }
}

// Active blocks are covered through the team infos and inactive ones through their virtual
// characters, so the second loop skips active blocks. Teams led by a person with a machine id are
// left alone.
void CommanderAi::holdAfterCapture() {
    const int32_t index = getFactionIndex();
    for (const auto& entry : game->getRegistry().getTeamInfos()) {
        const TeamInfo* team = entry.second;
        Character* leader = team->getLeader();
        Person* person = leader ? leader->getPerson() : nullptr;
        if (!person || game->getMachineIdOfPerson(person) || person->getFactionId() != index || person->isDead())
            continue;
        if (isAttackerOrPlayer(person))
            person->orderHold();
        for (Character* member : team->getMembers())
            if (member && member->getPerson())
                member->getPerson()->orderHold();
    }
    for (WorldBlock* block : game->getBlockGrid().getWorldBlocks()) {
        block->checkIntegrity();
        if (block->isActive())
            continue;
        for (VirtualCharacter* character : block->getVirtualCharacters()) {
            Person* person = character->getPerson();
            if (person && character->getFactionId() == index && person->getOrderClass() == 2)
                person->orderHold();
        }
    }
}

// Crew leaders are tested first, so an armed crew never lands among the defenders. A leader who is
// an attacker, has a machine id or is under a class 3 order goes into neither list, unless the
// second loop or the first finds him fit by the same tests.
void CommanderAi::sortLeaders(std::vector<Person*>& crewLeaders, std::vector<Person*>& defenseLeaders) {
    const int32_t index = getFactionIndex();
    for (const auto& entry : game->getRegistry().getTeamInfos()) {
        Character* leader = entry.second->getLeader();
        if (entry.first != leader) {
            log("CHECK: team info key doesn't match the leader");
            fatalError();
        }
        Person* person = leader ? leader->getPerson() : nullptr;
        if (!person || person->getFactionId() != index || person->isDead())
            continue;
        if (isArmedCrew(person, leader->getVehicle())) {
            crewLeaders.push_back(person);
            continue;
        }
        if (!isAvailableForDefense(person))
            continue;
        defenseLeaders.push_back(person);
        WorldBlock* block = person->getWorldBlock();
        // The second loop collects leaders from inactive blocks. A team info leader standing in
        // one could be listed twice, so this state stops the game after logging the pointers.
        if (block && !block->isActive()) {
            log("CHECK: team info with leader exists in a block that is not active, block=" +
                    std::to_string(reinterpret_cast<uintptr_t>(block)));
            log("  person=" + std::to_string(reinterpret_cast<uintptr_t>(person)));
            log("  leader=" + std::to_string(reinterpret_cast<uintptr_t>(leader)));
            block->checkIntegrity();
            fatalError();
        }
    }
    for (WorldBlock* block : game->getBlockGrid().getWorldBlocks()) {
        block->checkIntegrity();
        if (block->isActive())
            continue;
        for (VirtualCharacter* leader : block->getVirtualLeaders()) {
            Person* person = leader->getPerson();
            if (!person || leader->getFactionId() != index || leader->isDead())
                continue;
            if (isArmedCrew(person, leader->getVehicle()))
                crewLeaders.push_back(person);
            else if (isAvailableForDefense(person))
                defenseLeaders.push_back(person);
        }
    }
}
