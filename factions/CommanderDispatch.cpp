// The commander sends what the defense does not need into the attack and
// moves the attack from its start area to the target.
#include "factions/CommanderAi.h"

#include "ai/BaseProximity.h"
#include "core/RandomGenerator.h"
#include "factions/CommanderSettings.h"
#include "factions/DefensePlan.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>

namespace {

// Below this share of its soldiers a faction does not attack.
const float LEAST_ATTACK_SHARE = 0.01f;
// Seconds between two regroups of idle attackers.
const float REGROUP_INTERVAL = 10.0f;
// With this few attackers wanted every squad goes to the start.
const int32_t SMALL_ATTACK = 9;

}  // namespace

void CommanderAi::dispatchAttack(const std::vector<GovernArea*>& ownBases, const std::vector<GovernArea*>& enemyBases,
                                 const std::vector<Person*>& crewLeaders, std::vector<BlockAssignment>& leftovers,
                                 TeamSizes& teamSizes) {
    if (getAttackShare() < LEAST_ATTACK_SHARE)
        return;
    const int32_t index = getFactionIndex();
    WorldBlock* start = faction->getAttackStartBlock();
    WorldBlock* target = faction->getAttackTargetBlock();
    if (!start) {
        // Without an ordered attack the squads gather at the one base that
        // can be lost, or at the last base taken, and face the nearest enemy.
        GovernArea* single = nullptr;
        int32_t capturable = 0;
        for (GovernArea* base : ownBases) {
            if (base->isCapturable()) {
                ++capturable;
                single = base;
            }
        }
        const GovernArea* lastBase = lastTarget ? lastTarget->getGovernArea() : nullptr;
        if (capturable == 1 && single->getWorldBlock())
            start = single->getWorldBlock();
        else if (lastBase && lastBase->getOwnerId() == index)
            start = lastTarget;
        else
            return;
        float distance = 0.0f;
        findNearestBaseBlock(start, enemyBases, target, distance, false);
    }
    if (!target)
        return;

    const CommanderSettings& settings = getCommanderSettings();
    for (Person* crew : crewLeaders) {
        if (crew->getOrderClass() != 3)
            crew->orderMove(getRandomBlockAround(start, settings.attack_start_spread)->getRandomOpenPosition(), 2);
    }

    const int32_t amount = getAttackersWanted();
    int32_t total = 0, near = 0, wanted = 0;
    for (BlockAssignment& leftover : leftovers) {
        leftover.sortSquadsByDistance();
        for (const SquadEntry& squad : leftover.squads) {
            if (leftover.balance <= 0)
                continue;
            const int32_t size = teamSizes[squad.leader];
            const int32_t left = leftover.balance - size;
            // A squad a little larger than the surplus may go from a block
            // that keeps several.
            bool eligible = left >= 0 || (left == -1 && size > 2);
            if (!eligible && left >= -5)
                eligible = leftover.squads.size() > 2;
            if (!eligible)
                continue;
            // Squads still on their way to the block do not make up for the
            // shortfall the squad may leave: the block's soldiers on the
            // spot must cover it as far as its counted soldiers do.
            leftover.sumSquads(teamSizes, total, near, wanted);
            if (near - size - wanted < std::min(left, 0))
                continue;
            WorldBlock* destination = chooseDispatchDestination(size, amount, start, target, enemyBases);
            if (Person* leader = registry->getValidPerson(squad.leader))
                leader->orderMove(destination->getRandomOpenPosition(), 2);
            leftover.balance -= size;
        }
    }
}

WorldBlock* CommanderAi::chooseDispatchDestination(int32_t size, int32_t amount, WorldBlock* start,
                                                   WorldBlock* target,
                                                   const std::vector<GovernArea*>& enemyBases) const {
    const CommanderSettings& settings = getCommanderSettings();
    if (size >= settings.minimum_squad_size_to_send_to_side_base_attack) {
        const float draw = randomRange(0.0f, 1.0f);
        if (settings.side_base_attack_probability > draw) {
            if (WorldBlock* side = pickSideBase(enemyBases, target))
                return side;
        }
    }
    if (amount <= SMALL_ATTACK)
        return start;
    const float draw = randomUnit();
    if (draw < 0.5f)
        return start;
    WorldBlock* flank = draw < 0.75f ? findLeftFlankBlock(start, target) : findRightFlankBlock(start, target);
    const GovernArea* base = flank ? flank->getGovernArea() : nullptr;
    return base && base->getOwnerId() == getFactionIndex() ? flank : start;
}

void CommanderAi::updateAttackAdvance(float dt) {
    WorldBlock* start = faction->getAttackStartBlock();
    WorldBlock* target = faction->getAttackTargetBlock();
    if (!start || !target || getAttackShare() < LEAST_ATTACK_SHARE)
        return;
    const int32_t index = getFactionIndex();
    const CommanderSettings& settings = getCommanderSettings();

    regroupTimer -= dt;
    if (regroupTimer < 0.0f) {
        // Attackers idle away from both areas go back to the start.
        std::vector<Person*> attackers;
        for (const WorldBlock* block : grid->getWorldBlocks())
            block->collectSquadPersons(index, 2, attackers, attackers);
        for (Person* person : attackers) {
            const WorldBlock* at = person->getWorldBlock();
            if (person->hasMoveOrder() || !at || at->isWithinGridDistance(start, settings.attack_start_spread) ||
                at->isWithinGridDistance(target, settings.attack_target_spread))
                continue;
            person->orderMove(getRandomBlockAround(start, settings.attack_start_spread)->getRandomOpenPosition(), 2);
        }
        regroupTimer = REGROUP_INTERVAL;
    }

    int32_t column = 0, row = 0;
    start->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    grid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, settings.attack_start_spread);
    std::vector<Person*> leaders;
    std::vector<Person*> members;
    for (int32_t c = firstColumn; c <= lastColumn; ++c)
        for (int32_t r = firstRow; r <= lastRow; ++r)
            if (const WorldBlock* block = grid->getBlock(c, r))
                block->collectSquadPersons(index, 2, leaders, members);
    const int32_t count = int32_t(leaders.size() + members.size());
    if (float(count) >= 0.55f * float(getAttackersWanted()) || count > 16 || hasAttackBoost()) {
        for (const std::vector<Person*>* group : {&leaders, &members}) {
            for (Person* person : *group) {
                if (!person->hasMoveOrder())
                    person->orderMove(
                        getRandomBlockAround(target, settings.attack_target_spread)->getRandomOpenPosition(), 2);
            }
        }
    }

    // Attackers and players standing idle around the target go into its zone.
    const GovernArea* zone = target->getGovernArea();
    if (!zone)
        return;
    target->getGridIndex(column, row);
    grid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, settings.attack_target_spread);
    auto sendIntoZone = [&](Person* person) {
        if (person && !person->hasMoveOrder() && isAttackerOrPlayer(person))
            person->orderMove(zone->getRandomPointInZone(), 2);
    };
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            const WorldBlock* block = grid->getBlock(c, r);
            if (!block || block == target)
                continue;
            for (Character* character : block->getCharacters())
                if (character->getFactionId() == index && !character->isDead())
                    sendIntoZone(character->getPerson());
            for (VirtualCharacter* character : block->getVirtualCharacters())
                if (character->getFactionId() == index && !character->isDead())
                    sendIntoZone(character->getPerson());
        }
    }
}
