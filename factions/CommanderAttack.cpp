// The commander's attack blocks and the breaks after a capture.
#include "factions/CommanderAi.h"

#include "ai/AiSystem.h"
#include "ai/BaseProximity.h"
#include "factions/CommanderSettings.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "game/facets/MatchFacet.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

namespace {

// The match setting under which no base can be taken.
const int32_t NO_BASE_CAPTURE = 2;

}  // namespace

// Acts on the change, not the state: the break ends once when an active rival with capacity loses
// its comms, and again only after all had comms in between. update calls this for faction 0 alone
// and before the target is chosen, so the attack can resume in the same step.
void CommanderAi::checkRivals() {
    bool all = true;
    const int32_t count = int32_t(registry->getFactions().size());
    for (int32_t j = 0; j < count; ++j) {
        if (j == getFactionIndex() || match->hasZeroCapacity(j))
            continue;
        const Faction* other = registry->getFaction(j);
        if (!other || !other->isActive())
            continue;
        if (!other->isCommsEnabled()) {
            all = false;
            break;
        }
    }
    if (rivalsCommanded && !all)
        setAttackBreak(false, true);
    rivalsCommanded = all;
}

// Does nothing for a commander whose break time is zero or less. Ending a break sets the count to
// 2, so the next target choice can't start the extension.
void CommanderAi::setAttackBreak(bool start, bool propagate) {
    const CommanderSettings& settings = getCommanderSettings();
    if (settings.attack_break_time <= 0.0f)
        return;
    if (start) {
        controller->setAttackTarget(nullptr);
        controller->setAttackStart(nullptr);
        // A count of 0 means an attack was chosen since the last break. The decisions are thus
        // dropped at the first break after an attack and kept when that break is extended.
        if (breakCount == 0)
            vehicleDecisions.clear();
        breakTimer = settings.attack_break_time;
    } else {
        breakTimer = -1.0f;
        breakCount = 2;
    }
    // Only faction 0 passes a break on, so a capture by faction 1 pauses faction 1 alone. The
    // others are called with propagate false, which keeps the calls from going round, and each
    // uses its own break time.
    if (propagate && getFactionIndex() == 0) {
        for (CommanderAi* other : aiSystem->getCommanderAis())
            if (other != this)
                other->setAttackBreak(start, false);
    }
}

// Finds the closest pair of start and target, then decides whether a break holds it back. The
// result tells whether the target set before this call now belongs to the faction, and it is
// returned even when a break prevents a new choice. Without base capture both blocks stay null,
// which clears the attack.
bool CommanderAi::chooseAttackTarget() {
    const int32_t index = getFactionIndex();
    WorldBlock* start = nullptr;
    WorldBlock* target = nullptr;
    if (match->getMatchSettings().base_capture_system != NO_BASE_CAPTURE) {
        const std::vector<GovernArea*> candidates = match->getBasesByRelation(1, index);
        float bestDistance = 100000.0f;
        // The candidate seen from a block: the preferred target, else the
        // nearest capturable base not standing in the block itself.
        auto measure = [&](WorldBlock* from, WorldBlock*& candidate, float& distance) {
            if (preferredTarget) {
                candidate = preferredTarget;
                distance = from->getCenter().distance(preferredTarget->getCenter());
            } else {
                findNearestBaseBlock(from, candidates, candidate, distance, true);
            }
        };
        for (WorldBlock* block : grid->getFactionBorderBlocks(index)) {
            if (block->hasWater() && block->getPlatforms().empty())
                continue;
            WorldBlock* candidate = nullptr;
            float distance = 0.0f;
            measure(block, candidate, distance);
            // The strict comparison lets the first of equally near blocks win. The water test is
            // made only for a border block that would improve on the best so far.
            if (candidate && distance < bestDistance &&
                !grid->lineCrossesWater(block->getCenter(), candidate->getCenter(), false)) {
                bestDistance = distance;
                start = block;
                target = candidate;
            }
        }
        // Own bases compete with the border blocks for the same best distance, but without the
        // water test, so a base can be the start where every border line crosses water.
        for (GovernArea* base : match->getBasesOwnedBy(index)) {
            WorldBlock* block = base->getWorldBlock();
            if (!block)
                continue;
            WorldBlock* candidate = nullptr;
            float distance = 0.0f;
            measure(block, candidate, distance);
            if (candidate && distance < bestDistance) {
                bestDistance = distance;
                start = block;
                target = candidate;
            }
        }
    }

    WorldBlock* currentTarget = faction->getAttackTargetBlock();
    const GovernArea* currentBase = currentTarget ? currentTarget->getGovernArea() : nullptr;
    const bool captured = currentBase && currentBase->getOwnerId() == index;
    if (captured)
        setAttackBreak(true, true);
    // With breaks turned off, setAttackBreak leaves the timer negative, and a capture goes
    // straight on to the next target.
    if (breakTimer >= 0.0f)
        return captured;

    const bool changed = start != faction->getAttackStartBlock() || target != faction->getAttackTargetBlock();
    const GovernArea* lastBase = lastTarget ? lastTarget->getGovernArea() : nullptr;
    // Extends the pause while the captured base is held by less than 95 percent. After a capture
    // the first break ends with a count of 1, so a share of 0.8 starts another; that one ends with
    // 2, and the attack goes on whatever the share.
    if (changed && lastBase && lastBase->getOwnerId() == index && breakCount <= 1 &&
        lastBase->getShare(index) < 0.95f)
        setAttackBreak(true, true);
    if (breakTimer >= 0.0f)
        return captured;

    breakCount = 0;
    if (start != faction->getAttackStartBlock())
        controller->setAttackStart(start);
    if (target != faction->getAttackTargetBlock()) {
        controller->setAttackTarget(target);
        // Null is not remembered, so the last real target outlasts the clearing at a break and can
        // still be checked for its share.
        if (target)
            lastTarget = target;
    }
    return captured;
}

// Counts the faction's squad persons in fighting blocks around the target that share its govern
// area. It takes at least eight: two squads of four are enough, seven persons are not.
bool CommanderAi::isAttackEngaged() const {
    WorldBlock* target = faction->getAttackTargetBlock();
    if (!target)
        return false;
    int32_t column = 0, row = 0;
    target->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    grid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow,
                        getCommanderSettings().attack_target_spread);
    std::vector<Person*> leaders;
    std::vector<Person*> members;
    size_t sum = 0;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            const WorldBlock* block = grid->getBlock(c, r);
            if (!block || block->getGovernArea() != target->getGovernArea() || !block->hasCombat())
                continue;
            // The sizes are added block by block, so both lists must start empty for each one.
            leaders.clear();
            members.clear();
            block->collectSquadPersons(getFactionIndex(), 2, leaders, members);
            sum += leaders.size() + members.size();
        }
    }
    return sum > 7;
}

// Without a target there is no boost, even in the final attack. The base's own flags come first,
// which spares the scan over the blocks when they already decide.
bool CommanderAi::hasAttackBoost() const {
    WorldBlock* target = faction->getAttackTargetBlock();
    if (!target)
        return false;
    const GovernArea* base = target->getGovernArea();
    if (base && (base->isUnderAttack() || base->isOwnerOutnumbered()))
        return true;
    return isAttackEngaged() || finalAttack;
}
