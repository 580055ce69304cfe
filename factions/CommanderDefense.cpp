// How many soldiers the commander wants in each block for defense, and how
// it moves its squads to meet that.
#include "factions/CommanderAi.h"

#include "ai/BaseProximity.h"
#include "core/Log.h"
#include "factions/CommanderSettings.h"
#include "factions/DefensePlan.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/facets/MatchFacet.h"
#include "items/ItemRules.h"
#include "soldiers/Person.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds a base that saw combat keeps ranking as the most threatened.
const float CONTESTED_MEMORY = 60.0f;
// How much nearer to the enemy a contested base ranks.
const float CONTESTED_BONUS = 1000.0f;
// Border blocks this far from every other own base get no soldiers.
const float BORDER_REACH = 700.0f;
// Shares of a base's soldiers by place: the base block, its front, flanks
// and rear, as far as they were listed.
const float BASE_BLOCK_WEIGHTS[] = {1.0f, 0.4f, 0.2f, 0.2f, 0.2f};

}  // namespace

// Fills plan with what the blocks lack: a negative balance is the number of soldiers wanted there,
// so the placing steps subtract. Bases come first, then the border, then the shift towards fights,
// then the protectors. enemyBases is rebuilt here for the caller too, while plan is added to
// without being cleared.
void CommanderAi::planDefense(const std::vector<GovernArea*>& ownBases, const BlockCounts& protectorBlocks, float dt,
                              std::vector<GovernArea*>& enemyBases, DefensePlan& plan) {
    const int32_t index = getFactionIndex();
    // The last other faction's bases come first.
    enemyBases.clear();
    const int32_t others = countOtherFactions(registry);
    for (int32_t i = 0; i < others; ++i) {
        const std::vector<GovernArea*> bases = match->getBasesOwnedBy(otherFactionIndex(index, i, registry));
        enemyBases.insert(enemyBases.begin(), bases.begin(), bases.end());
    }

    const int32_t capacity = match->getSoldierCapacity(index);
    const int32_t living = match->countLivingSoldiers(index);
    // At least 1, so that a faction without bases does not divide by zero below.
    const int32_t count = std::max<int32_t>(int32_t(ownBases.size()), 1);
    const int32_t freeSoldiers = capacity - protectorCount;
    const float share = getBaseDefenseShare();
    float scale = share;
    int32_t perBase = freeSoldiers < 0 ? 0 : freeSoldiers / count;
    // With 180 free places, 4 bases and a share of 0.64 the bases should hold 115. At 150 living
    // each base gets 45 * 0.64 = 28.8; at 100 living each gets 100 / 4 = 25, not scaled down
    // again.
    if (float(freeSoldiers) * share > float(living)) {
        // Fewer soldiers alive than the bases should hold: all of them defend.
        scale = 1.0f;
        perBase = living / count;
    }
    placeBaseDefense(ownBases, enemyBases, float(perBase) * scale, dt, plan);

    finalAttack = false;
    if (getAttackShare() >= 0.01f) {
        const auto capturable = std::count_if(enemyBases.begin(), enemyBases.end(),
                                              [](const GovernArea* base) { return base->isCapturable(); });
        // True when exactly one enemy base can be captured, or when a single enemy base is left
        // and an attack target is set.
        finalAttack = capturable == 1 || (enemyBases.size() == 1 && faction->getAttackTargetBlock());
    }

    placeBorderDefense(ownBases, freeSoldiers, plan);
    // Shifts what both placements wanted, so it follows them; it precedes the protectors' counts
    // so that none of those are pulled away.
    pullTowardsCombat(plan);
    for (const auto& entry : protectorBlocks)
        plan[entry.first].balance -= entry.second;

    // Keeps the wants as positive numbers, -12 becoming 12, before assignDefenseSquads uses up the
    // plan it is given.
    defensePlan.clear();
    for (const auto& entry : plan)
        defensePlan[entry.first] = -entry.second.balance;
}

// Ranks the bases by threat, scales the amount by rank and spreads each base's part over its own
// block and some neighbours. The shares are subtracted, so a block that serves two bases collects
// both.
void CommanderAi::placeBaseDefense(const std::vector<GovernArea*>& ownBases,
                                   const std::vector<GovernArea*>& enemyBases, float baseAmount, float dt,
                                   DefensePlan& plan) {
    // A base stays contested for a minute after its last fight was noticed.
    for (auto& entry : contestedBases)
        entry.second -= dt;

    struct RankedBase {
        float score;
        WorldBlock* block;
        WorldBlock* nearestEnemy;
    };
    std::vector<RankedBase> ranked;
    ranked.reserve(ownBases.size());
    for (GovernArea* base : ownBases) {
        WorldBlock* block = base->getWorldBlock();
        if (!block)
            continue;
        WorldBlock* nearest = nullptr;
        float distance = 0.0f;
        findNearestBaseBlock(block, enemyBases, nearest, distance, false);
        const bool combat = block->hasCombat();
        if (combat && contestedBases.find(base) == contestedBases.end())
            contestedBases[base] = CONTESTED_MEMORY;
        float score = distance;
        // The bonus is a head start, not an absolute priority: a contested base at 1500 scores 500
        // and passes a quiet one at 600, but at 1800 it scores 800 and stays behind it.
        if (combat || contestedBases.find(base) != contestedBases.end())
            score -= CONTESTED_BONUS;
        ranked.push_back({score, block, nearest});
    }
    // The lowest score is the most threatened. Equal scores keep the order of ownBases.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedBase& a, const RankedBase& b) { return a.score < b.score; });

    // The most threatened base gets 1.2 times the amount, the least 0.8.
    float step = 0.0f;
    float bonus = 0.0f;
    // Three bases get a step of 0.2 and the factors 1.2, 1.0 and 0.8, which average 1. A single
    // base keeps the factor 1.0, and the test also avoids dividing by zero.
    if (ranked.size() >= 2) {
        step = 0.4f / float(ranked.size() - 1);
        bonus = 0.2f;
    }
    for (size_t i = 0; i < ranked.size(); ++i) {
        const RankedBase& entry = ranked[i];
        const int32_t want = int32_t((1.0f + bonus - float(i) * step) * baseAmount);
        // Without an enemy base there is no front or flank to work out, so the whole amount stays
        // on the base block.
        if (!entry.nearestEnemy) {
            plan[entry.block].balance = -want;
            continue;
        }
        // Up to 15 soldiers hold the base and its front, up to 30 the flanks as well, and more
        // also the rear. A missing neighbour leaves its place, and so its weight, to the next one
        // appended.
        const size_t limit = want <= 15 ? 2 : want <= 30 ? 4 : 5;
        // Five places are enough: the base, one front, two flanks and one rear at most.
        WorldBlock* blocks[5] = {entry.block};
        size_t listed = 1;
        auto append = [&](WorldBlock* block) {
            if (block)
                blocks[listed++] = block;
        };
        if (listed < limit)
            append(findFrontBlock(entry.block, entry.nearestEnemy));
        if (listed < limit) {
            append(findLeftFlankBlock(entry.block, entry.nearestEnemy));
            append(findRightFlankBlock(entry.block, entry.nearestEnemy));
        }
        if (listed < limit)
            append(findRearBlock(entry.block, entry.nearestEnemy));
        float sum = 0.0f;
        for (size_t k = 0; k < listed; ++k)
            sum += BASE_BLOCK_WEIGHTS[k];
        // A want of 20 over four blocks has a weight sum of 1.8 and gives 11, 4, 2 and 2; the
        // fraction cut off each share is not handed out again. At the grid's edge one block can be
        // listed twice, and then its shares add up.
        for (size_t k = 0; k < listed; ++k)
            plan[blocks[k]].balance -= int32_t(BASE_BLOCK_WEIGHTS[k] / sum * float(want));
    }

    // The body moves the iterator itself, because erasing an entry invalidates the iterator to it.
    for (auto entry = contestedBases.begin(); entry != contestedBases.end();)
        entry = entry->second < 0.0f ? contestedBases.erase(entry) : std::next(entry);
}

void CommanderAi::placeBorderDefense(const std::vector<GovernArea*>& ownBases, int32_t freeSoldiers,
                                     DefensePlan& plan) {
    const CommanderSettings& settings = getCommanderSettings();
    int32_t amount = int32_t(float(freeSoldiers) * settings.border_defense);
    // With 180 free soldiers and a border share of 0.14 the amount is 25, or 15 during an attack
    // boost at the default reduction of 10.
    if (hasAttackBoost())
        amount = std::max(0, amount - settings.reduce_border_soldier_count_for_attack_boost);
    // Border blocks near an own base matter most.
    std::vector<std::pair<WorldBlock*, float>> weighted;
    float sum = 0.0f;
    for (WorldBlock* block : grid->getFactionBorderBlocks(getFactionIndex())) {
        if (block->hasWater())
            continue;
        WorldBlock* nearest = nullptr;
        float distance = 0.0f;
        findNearestBaseBlock(block, ownBases, nearest, distance, false);
        // Falls evenly from 1 at a base to 0.5 at 350 and 0 from 700 on; the min keeps it from
        // going negative.
        const float weight = (BORDER_REACH - std::min(distance, BORDER_REACH)) / BORDER_REACH;
        weighted.emplace_back(block, weight);
        sum += weight;
    }
    // Also covers a border that is all water or out of reach, where the division below would be by
    // zero.
    if (sum <= 0.0f)
        return;
    for (const auto& entry : weighted)
        plan[entry.first].balance -= int32_t(entry.second / sum * float(amount));
}

// Moves wants, not soldiers, from quiet blocks to a fight close by. What the quiet blocks give up
// is added to the fighting block, so the total stays the same.
void CommanderAi::pullTowardsCombat(DefensePlan& plan) const {
    for (WorldBlock* fight : grid->getWorldBlocks()) {
        if (!fight->hasCombat())
            continue;
        int32_t column = 0, row = 0;
        fight->getGridIndex(column, row);
        int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
        grid->getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 2);
        int32_t moved = 0;
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            for (int32_t r = firstRow; r <= lastRow; ++r) {
                WorldBlock* quiet = grid->getBlock(c, r);
                if (!quiet || quiet == fight || quiet->hasCombat())
                    continue;
                const GovernArea* area = quiet->getGovernArea();
                // The block a base stands on keeps its full want even next to a fight.
                if (area && area->getWorldBlock() == quiet)
                    continue;
                auto found = plan.find(quiet);
                // Looked up with find, so blocks without a want gain no entry. A block near two
                // fights gives to both, the second time from what is left.
                if (found == plan.end() || found->second.balance >= 0)
                    continue;
                const float factor = quiet->isWithinGridDistance(fight, 2) ? 0.4f : 0.2f;
                // Rounding the negative product up makes the take round down: -7 at 0.4 is -2.8,
                // so 2 move and -5 stays. A want of 2 gives nothing.
                const int32_t take = -int32_t(std::ceil(float(found->second.balance) * factor));
                found->second.balance += take;
                moved += take;
            }
        }
        plan[fight].balance -= moved;
    }
}

// Matches the squads to the wants in three steps: count them in, let neighbours help each other,
// then level out the whole plan. Blocks left with too many go to leftovers, which dispatchAttack
// draws on. The plan is empty on return.
void CommanderAi::assignDefenseSquads(const std::vector<Person*>& defenseLeaders, DefensePlan& plan,
                                      TeamSizes& teamSizes, std::vector<BlockAssignment>& leftovers) {
    // Each squad counts where it is heading.
    for (Person* leader : defenseLeaders) {
        WorldBlock* own = leader->getWorldBlock();
        if (!own)
            continue;
        const int32_t size = own->getTeamSize(leader);
        WorldBlock* target = own;
        float distance = 0.0f;
        if (leader->hasMoveOrder()) {
            WorldBlock* ordered = grid->getBlockAt(leader->getOrderTarget());
            // An order set from outside may lead off the grid: reported, and
            // the squad counts where it stands.
            if (!ordered) {
                log("CHECK: commander AI, bad block");
            } else if (ordered != own) {
                target = ordered;
                distance = own->getCenter().distance(ordered->getCenter());
            }
        }
        teamSizes[leader] = size;
        // Creates an entry if nobody is wanted there, so that such a squad shows up as surplus.
        BlockAssignment& assignment = plan[target];
        assignment.balance += size;
        assignment.squads.push_back({leader, distance});
    }

    // A block with soldiers to spare on the spot helps its neediest
    // neighbour with one squad.
    int32_t total = 0, near = 0, wanted = 0;
    for (auto& entry : plan) {
        WorldBlock* block = entry.first;
        BlockAssignment& from = entry.second;
        from.sumSquads(teamSizes, total, near, wanted);
        // Kept apart because the neighbour scan below overwrites near and wanted.
        const int32_t surplus = near - wanted;
        if (surplus <= 0)
            continue;
        int32_t column = 0, row = 0;
        block->getGridIndex(column, row);
        int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
        grid->getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
        WorldBlock* best = nullptr;
        int32_t bestValue = 0;
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            for (int32_t r = firstRow; r <= lastRow; ++r) {
                WorldBlock* neighbour = grid->getBlock(c, r);
                auto found = neighbour && neighbour != block ? plan.find(neighbour) : plan.end();
                if (found == plan.end())
                    continue;
                found->second.sumSquads(teamSizes, total, near, wanted);
                const int32_t value = near - wanted;
                if (value < 0 && (value < bestValue || bestValue == 0)) {
                    best = neighbour;
                    bestValue = value;
                }
            }
        }
        if (!best)
            continue;
        for (int32_t i = 0; i < int32_t(from.squads.size()); ++i) {
            const SquadEntry squad = from.squads[size_t(i)];
            const int32_t size = teamSizes[squad.leader];
            // Only a squad already close may go, and only if the surplus covers it whole: of a
            // surplus of 5, a squad of 4 can leave but one of 6 cannot.
            if (squad.distance < SQUAD_NEAR_DISTANCE && surplus - size >= 0) {
                moveDefenseSquad(*registry, block, best, squad.leader, i, size, plan);
                break;
            }
        }
    }

    // The largest surplus feeds the largest deficit, farthest squads first,
    // until no squad fits.
    while (!plan.empty()) {
        WorldBlock* deficit = nullptr;
        WorldBlock* surplus = nullptr;
        findPlanExtremes(plan, deficit, surplus);
        // Nothing is left to trade. Wants that are still open are dropped with the plan.
        if (!deficit || !surplus || deficit == surplus) {
            for (const auto& entry : plan)
                if (entry.second.balance > 0)
                    leftovers.push_back(entry.second);
            plan.clear();
            break;
        }
        BlockAssignment& from = plan[surplus];
        BlockAssignment& to = plan[deficit];
        from.sortSquadsByDistance();
        bool moved = false;
        for (int32_t i = 0; i < int32_t(from.squads.size()); ++i) {
            Person* leader = from.squads[size_t(i)].leader;
            const int32_t size = teamSizes[leader];
            // Neither side may overshoot: with 6 to spare and 4 wanted, a squad of 5 stays and one
            // of 3 goes.
            if (size <= from.balance && size <= -to.balance) {
                moveDefenseSquad(*registry, surplus, deficit, leader, i, size, plan);
                moved = true;
            }
        }
        if (!moved) {
            // Copied before the erase, which destroys the entry that from refers to. Taking the
            // stuck block out also keeps the loop from choosing it again forever.
            leftovers.push_back(from);
            plan.erase(surplus);
            continue;
        }
        // A block that comes out even leaves the plan without entering leftovers, so its squads
        // remain on defense.
        if (from.balance == 0)
            plan.erase(surplus);
        if (to.balance == 0)
            plan.erase(deficit);
    }
}
